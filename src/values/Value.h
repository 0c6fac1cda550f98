#pragma once

#include <functional>
#include <map>

class QByteArray;
class ValueGroup;
class ValueView;
class ValueVisitor;

// One device parameter: a field of the parameter block of its group. It writes
// itself into the group's byte image and reads itself back, and tells its view,
// its group and its listeners when it changes. Made only by the create* factories,
// which register it in the mode's ValueRegistry (the owner); others hold raw pointers.
class Value
{
public:
    enum Kind { IntKind = 0, DoubleKind = 1, EQPointModelKind = 2, PointsVectorKind = 3 };
    using Listener = std::function<void(Value*)>;

    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    virtual ~Value();

    // Calls the visitor's operation for this kind with (this, other).
    virtual void accept(ValueVisitor* visitor, Value* other) = 0;
    // Appends the value's encoding.
    virtual void serialize(QByteArray& out) = 0;
    // Decodes the value from data + offset (length = size of the whole buffer);
    // returns the bytes consumed, 0 on failure (the value is then unchanged).
    virtual int parse(const char* data, int length, int offset) = 0;
    // Restores the default.
    virtual void reset() = 0;
    // The bytes parse would consume at offset, or 0 when parse would refuse; changes
    // nothing. A group checks every value this way before it decodes any of them.
    virtual int parsedSize(const char* data, int length, int offset) const = 0;

    int kind() const { return m_kind; }
    int byteSize() const { return m_byteSize; }
    void setByteSize(int size) { m_byteSize = size; }
    ValueGroup* group() const { return m_group; }
    void setGroup(ValueGroup* group) { m_group = group; }
    ValueView* view() const { return m_view; }
    void setView(ValueView* view) { m_view = view; }
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    // Led by another value: its widget, whenever it is made, is disabled.
    bool followsAnother() const { return m_followsAnother; }
    void setFollowsAnother(bool follows) { m_followsAnother = follows; }
    // Shown disabled for now by its panel (a closed tab or box, a rule), whether or not
    // its widget exists yet: a reset passes it by.
    bool heldFromReset() const { return m_heldFromReset; }
    void setHeldFromReset(bool held) { m_heldFromReset = held; }

    bool updatingFromView() const { return m_updatingFromView; }
    void setUpdatingFromView(bool on) { m_updatingFromView = on; }
    bool editNotifyMuted() const { return m_editNotifyMuted; }
    void setEditNotifyMuted(bool muted) { m_editNotifyMuted = muted; }
    bool sliderDragging() const { return m_sliderDragging; }
    void setSliderDragging(bool dragging) { m_sliderDragging = dragging; }
    bool notifyMuted() const { return m_notifyMuted; }
    void setNotifyMuted(bool muted) { m_notifyMuted = muted; }

    // Change and user-edit listeners share one id counter.
    int addListener(Listener listener);
    void removeListener(int id);
    int addEditListener(Listener listener);
    void removeEditListener(int id);

    // View refresh (unless the view is writing), then, unless muted, the group and
    // the change listeners in id order.
    void notifyChanged();
    // User-edit listeners in id order, unless edit notification is muted.
    void notifyEdited();
    void updateView();

    // ValueGroup::addValue(this, byteSize); returns this for chaining.
    Value* appendTo(ValueGroup* group, int byteSize);

protected:
    explicit Value(int kind) : m_kind(kind) {}

private:
    int m_kind = 0;
    int m_byteSize = 0;
    ValueGroup* m_group = nullptr;
    ValueView* m_view = nullptr;
    std::map<int, Listener> m_listeners;
    std::map<int, Listener> m_editListeners;
    int m_nextListenerId = 0;
    bool m_updatingFromView = false;
    int m_id = 0;
    bool m_editNotifyMuted = false;
    bool m_sliderDragging = false;
    bool m_notifyMuted = false;
    bool m_followsAnother = false;
    bool m_heldFromReset = false;
};

// reset() unless the value follows another, is held from resets or its view shows a
// disabled widget.
void resetValueUnlessDisabled(Value* value);
