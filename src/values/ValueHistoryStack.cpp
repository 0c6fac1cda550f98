/*
 * Keeps one line of before/after pairs and a cursor, m_index, that counts the entries now applied.
 * record() takes its before state from m_latest, and undo() and redo() store the state they
 * restore there, so the next edit pairs with what was last restored. Call setLatest() before a
 * value's first edit if that edit is to be undoable.
 */
#include "values/ValueHistoryStack.h"

#include "values/ValueHistory.h"

void ValueHistoryStack::setLatest(std::shared_ptr<ValueHistory> snapshot)
{
    if (snapshot)
        m_latest[snapshot->value()] = std::move(snapshot);
}

void ValueHistoryStack::record(std::shared_ptr<ValueHistory> after)
{
    if (!after)
        return;
    Value* value = after->value();
    auto it = m_latest.find(value);
    // Without a before state an entry could not be undone.
    if (it == m_latest.end() || !it->second) {
        m_latest[value] = std::move(after);
        return;
    }
    Entry entry(it->second, after);
    // With 5 entries and two undos m_index is 3: entries 3 and 4 go, and the new one becomes entry
    // 3.
    if (m_index < m_entries.size()) {
        m_entries.resize(m_index);
    }
    m_entries.push_back(std::move(entry));
    m_index = m_entries.size();
    m_latest[value] = std::move(after);
}

void ValueHistoryStack::apply(const std::shared_ptr<ValueHistory>& state)
{
    if (!state)
        return;
    state->restoreQuietly();
    m_latest[state->value()] = state;
}

void ValueHistoryStack::undo()
{
    if (m_index == 0)
        return;
    // The last applied entry sits at m_index - 1, hence the decrement first; redo() applies, then
    // increments.
    --m_index;
    apply(m_entries[m_index].first);
}

void ValueHistoryStack::redo()
{
    if (m_index >= m_entries.size())
        return;
    apply(m_entries[m_index].second);
    ++m_index;
}

std::shared_ptr<ValueHistory> ValueHistoryStack::latest(Value* value) const
{
    auto it = m_latest.find(value);
    return it == m_latest.end() ? nullptr : it->second;
}
