#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class Value;
class ValueHistory;

// Undo and redo of user edits: each entry pairs a value's state before an edit with
// its state after it. Restoring mutes user-edit notification, so undo and redo never
// record themselves; the restored value still notifies its group (the device follows).
class ValueHistoryStack
{
public:
    using Entry = std::pair<std::shared_ptr<ValueHistory>, std::shared_ptr<ValueHistory>>;

    // The state becomes the latest known state of its value.
    void setLatest(std::shared_ptr<ValueHistory> snapshot);
    // Records (latest state of the value, after), dropping the redo tail. A value with
    // no latest state records no entry: the state only becomes its latest.
    void record(std::shared_ptr<ValueHistory> after);
    void undo();
    void redo();
    bool canUndo() const { return m_index != 0; }
    bool canRedo() const { return m_index < m_entries.size(); }

    const std::vector<Entry>& entries() const { return m_entries; }
    std::size_t index() const { return m_index; }
    std::shared_ptr<ValueHistory> latest(Value* value) const;

private:
    void apply(const std::shared_ptr<ValueHistory>& state);

    std::vector<Entry> m_entries;
    std::map<Value*, std::shared_ptr<ValueHistory>> m_latest;
    std::size_t m_index = 0;
};
