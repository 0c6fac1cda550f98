#pragma once

#include "values/EQVer.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class DoubleValue;
class GlobalModel;
class IntValue;
class ModeContext;
class QGridLayout;
class QWidget;
class Value;
class ValueGroup;
class ValueRegistry;
class ValueView;

namespace atk {

class AtkNode;
class AtkNodeContext;

using ViewBuilders = std::vector<std::function<void()>>;

// The parameter set of one node: the device effect module's parameters as values of
// one group (its byte image is the module's block) and the editor that edits them.
// The editor's rows are built only when an editor is first shown (buildViews).
class AtkNodeParam
{
public:
    AtkNodeParam(int kindId, AtkNodeContext* context, AtkNode* node);
    AtkNodeParam(const AtkNodeParam&) = delete;
    AtkNodeParam& operator=(const AtkNodeParam&) = delete;
    virtual ~AtkNodeParam();

    int kindId() const { return m_kindId; }
    AtkNodeContext* context() const { return m_context; }
    AtkNode* node() const { return m_node; }
    const ViewBuilders& viewBuilders() const { return m_viewBuilders; }

    virtual QWidget* editorWidget() = 0;
    virtual ValueGroup* valueGroup() = 0;
    virtual bool isBypassed() const { return false; }
    virtual void buildViews() { runViewBuilders(); }

    // Runs every deferred builder once, in order, then forgets them.
    void runViewBuilders();

    // The controller that values are sent through (the context's).
    GlobalModel* controller() const { return m_controller; }
    // The device version of the controller's current channel, read now: a loaded
    // configuration may replace it after the set was built.
    EQVer channelVersion() const;

protected:
    ViewBuilders& builders() { return m_viewBuilders; }
    // The mode's registry while the mode lives; null afterwards.
    ValueRegistry* registry() const;

private:
    int m_kindId = 0;
    AtkNodeContext* m_context = nullptr;
    AtkNode* m_node = nullptr;
    ViewBuilders m_viewBuilders;
    // Copied from the context: the node (and so this set) may outlive it.
    std::weak_ptr<ModeContext> m_mode;
    GlobalModel* m_controller = nullptr;
};

// "range (min~max)unit"; reals in the general format, integers in decimal.
QString rangeLabel(double min, double max, const QString& unit);
QString rangeLabel(int min, int max, const QString& unit);

// Declaring functions: each makes a value holding the default, appends it to the
// group with byteSize, and queues the builder of its editor row in builders.
IntValue* addCheckBoxValue(ValueRegistry* registry, ValueGroup* group, int byteSize, int defaultValue,
                           const QString& label, const QString& unit, QGridLayout* grid, ViewBuilders& builders,
                           AtkNode* node);
ValueView* addCheckBoxRow(ValueRegistry* registry, IntValue* value, const QString& label, const QString& unit,
                          QGridLayout* grid);
IntValue* addComboBoxValue(ValueRegistry* registry, ValueGroup* group, int byteSize, int defaultValue,
                           const std::vector<QString>& texts, const std::vector<int>& codes, const QString& label,
                           QGridLayout* grid, ViewBuilders& builders);
ValueView* addComboBoxRow(ValueRegistry* registry, IntValue* value, const std::vector<QString>& texts,
                          const std::vector<int>& codes, const QString& label, QGridLayout* grid);
DoubleValue* addDoubleValue(ValueRegistry* registry, ValueGroup* group, int byteSize, double defaultValue,
                            double min, double max, double step, int decimals, const QString& label,
                            const QString& unit, QGridLayout* grid, ViewBuilders& builders,
                            std::vector<QWidget*>* widgets);
ValueView* addDoubleRow(ValueRegistry* registry, DoubleValue* value, double min, double max, double step,
                        int decimals, const QString& label, const QString& unit, QGridLayout* grid,
                        std::vector<QWidget*>* widgets);
IntValue* addIntValue(ValueRegistry* registry, ValueGroup* group, int byteSize, int defaultValue, int min, int max,
                      const QString& label, const QString& unit, QGridLayout* grid, ViewBuilders& builders,
                      QWidget* column2);
ValueView* addIntRow(ValueRegistry* registry, IntValue* value, int min, int max, const QString& label,
                     const QString& unit, QGridLayout* grid, QWidget* column2);

// The device version of the controller's current channel (0.0.0.0 without one).
EQVer channelVersionOf(GlobalModel* controller);

// Recolours the node's item whenever value changes: grey while its lowest bit is set.
void addBypassColourListener(IntValue* value, AtkNode* node);

// The group's change handler: the whole block goes to the device on the
// audio-toolkit channel. The changed value is not looked at.
void sendGroupToDevice(GlobalModel* controller, ValueGroup* group, Value* changed);

} // namespace atk
