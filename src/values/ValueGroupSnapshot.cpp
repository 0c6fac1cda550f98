/*
 * Keeps captures of a group's values in memory and offers them in a combo box whose item data is
 * the key into m_snapshots. Choosing an entry restores its capture with the values muted and then
 * sends the group once; a key without a capture is treated as a file path and read through
 * SnapFile. Keys that start with '*' mirror the group's named cases, so capturing under one also
 * stores the case image. A load into the group comes back through the loaded listener and
 * refreshes a capture.
 */
#include "values/ValueGroupSnapshot.h"

#include "platform/Prompt.h"
#include "values/EditValueGroupSnapSelectionDialog.h"
#include "values/EnterSelectionNameDialog.h"
#include "values/SnapFile.h"
#include "values/Value.h"
#include "values/ValueGroup.h"
#include "values/ValueHistory.h"

#include <QAction>
#include <QComboBox>

ValueGroupSnapshot::ValueGroupSnapshot(ValueGroup* group, SendFunction send)
    : m_group(group)
    , m_send(std::move(send))
{
    m_addSnapAction = new QAction(tr("Add Snapshot"));
    m_saveSnapAction = new QAction(tr("Save To Case"));
    m_displaySnapAction = new QAction();
    updateShowAllCaseText();

    m_boxSnaps = new QComboBox();
    capture(QString::fromLatin1(kDefaultKey));
    m_boxSnaps->addItem(QString::fromLatin1(kDefaultKey), QString::fromLatin1(kDefaultKey));
    capture(QString::fromLatin1(kOriginKey));
    m_boxSnaps->addItem(QString::fromLatin1(kOriginKey), QString::fromLatin1(kOriginKey));
    m_boxSnaps->setCurrentIndex(0);

    // Connected only after the box is filled: the first addItem on an empty combo box changes its
    // index, which would otherwise restore and send during construction.
    connect(m_addSnapAction, &QAction::triggered, this, &ValueGroupSnapshot::on_addSnapActionTriggered);
    connect(m_saveSnapAction, &QAction::triggered, this, &ValueGroupSnapshot::on_saveSnapActionTriggered);
    connect(m_displaySnapAction, &QAction::triggered, this, &ValueGroupSnapshot::on_displaySnapActionTriggered);
    connect(m_boxSnaps, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ValueGroupSnapshot::on_boxSnapsIndexChanged);

    if (m_group)
        m_loadedListenerId = m_group->addLoadedListener([this](ValueGroup*) { onGroupLoaded(); });
}

ValueGroupSnapshot::~ValueGroupSnapshot()
{
    // The listener captures this, so it must be gone before the object is. Listener ids start at
    // 0, so a negative one is no registration.
    if (m_group && m_loadedListenerId >= 0)
        m_group->removeLoadedListener(m_loadedListenerId);
    m_snapshots.clear();
    if (m_boxSnaps) {
        // Disconnected first, so that tearing down the box cannot call back into a half-destroyed
        // object.
        m_boxSnaps->disconnect(this);
        delete m_boxSnaps.data();
    }
    for (QAction* action : {m_addSnapAction.data(), m_saveSnapAction.data(), m_displaySnapAction.data()})
        delete action;
}

ValueGroupSnapshot::State ValueGroupSnapshot::currentState() const
{
    // Entries follow the group's value order; code that restores a state checks each entry for
    // null.
    State state;
    if (m_group)
        for (Value* v : m_group->values())
            state.push_back(makeValueHistory(v));
    return state;
}

void ValueGroupSnapshot::onGroupLoaded()
{
    // "origin" keeps what the editor opened with; a load refreshes the entry shown.
    const QString key = currentKey();
    // A file entry has no capture, so a load while one is shown goes to the default entry too.
    if (key == QLatin1String(kOriginKey) || !hasSnapshot(key))
        capture(QString::fromLatin1(kDefaultKey));
    else
        capture(key);
}

void ValueGroupSnapshot::appendItem(const QString& text, const QString& key)
{
    if (m_boxSnaps)
        m_boxSnaps->addItem(text, key);
}

QString ValueGroupSnapshot::currentKey() const
{
    return m_boxSnaps ? m_boxSnaps->currentData().toString() : QString();
}

bool ValueGroupSnapshot::selectText(const QString& text)
{
    const int index = m_boxSnaps ? m_boxSnaps->findText(text) : -1;
    if (index < 0)
        return false;
    m_boxSnaps->setCurrentIndex(index);
    return true;
}

void ValueGroupSnapshot::capture(const QString& key)
{
    // Replaces an earlier capture under the same key. With the key "*Night" the group's case
    // "Night" gets the current image as well.
    m_snapshots[key] = currentState();
    if (m_group && key.startsWith(QLatin1Char('*')))
        m_group->addCase(key.mid(1), m_group->toBytes());
}

void ValueGroupSnapshot::setAllMuted(bool muted)
{
    // This sets the flag without remembering its former state, so calls do not nest: the closing
    // call with false also unmutes values that were muted before.
    if (m_group)
        for (Value* v : m_group->values())
            v->setNotifyMuted(muted);
}

void ValueGroupSnapshot::on_boxSnapsIndexChanged(int index)
{
    if (index < 0 || !m_group)
        return;
    const QString key = currentKey();
    auto it = m_snapshots.find(key);
    if (it != m_snapshots.end()) {
        // Muted, so no change handler or change listener runs value by value; the single send
        // below covers the whole set.
        setAllMuted(true);
        for (const auto& h : it->second)
            if (h)
                h->restoreQuietly();
        setAllMuted(false);
        if (m_send)
            m_send(m_group);
        return;
    }
    restoreFromFile(key);
}

void ValueGroupSnapshot::restoreFromFile(const QString& path)
{
    QByteArray image;
    // A shortfall of 0 means that only a file of exactly the current image's size is accepted.
    const SnapFile::Status status = SnapFile::read(path, m_group->toBytes().size(), 0, &image, nullptr);
    if (status == SnapFile::Status::SizeMismatch)
        return; // a template of another layout: nothing changes, nothing is sent
    if (status == SnapFile::Status::Ok) {
        const bool wasOn = m_group->loadedNotifyEnabled();
        // With loaded notification on, applyImage would reach onGroupLoaded, and since a file key
        // has no capture, the file's values would overwrite the default entry.
        m_group->setLoadedNotifyEnabled(false);
        const bool applied = SnapFile::applyImage(m_group, image, false);
        m_group->setLoadedNotifyEnabled(wasOn);
        if (!applied)
            return;
    }
    // A file that does not open changes nothing; the group is still sent.
    if (m_send)
        m_send(m_group);
}

void ValueGroupSnapshot::on_addSnapActionTriggered()
{
    const QString key = QStringLiteral("snap-%1").arg(m_snapCounter++);
    // Captured before the entry appears, so its key is never mistaken for a file path. Appending
    // leaves the selection alone, so nothing is sent.
    capture(key);
    appendItem(key, key);
}

void ValueGroupSnapshot::on_saveSnapActionTriggered()
{
    if (!m_group)
        return;
    const QString proposed = QStringLiteral("case-%1").arg(m_caseCounter);
    EnterSelectionNameDialog dialog(proposed, nullptr);
    if (Prompt::instance().exec(&dialog) != QDialog::Accepted)
        return;
    const QString name = dialog.name();
    // The counter moves on only when the proposed name was used; after a cancel or a name of the
    // user's own, the same proposal comes up again.
    if (name == proposed)
        ++m_caseCounter;
    // Called here for its result, which tells a replaced case from a new one. The capture() below
    // stores the same image again and fills m_snapshots, which must happen before the entry is
    // selected.
    if (!m_group->addCase(name, m_group->toBytes()))
        Prompt::instance().information(nullptr, tr("case replaced"), tr("case replaced"));
    updateShowAllCaseText();
    const QString key = QLatin1Char('*') + name;
    capture(key);
    if (m_boxSnaps && m_boxSnaps->findData(key) < 0)
        appendItem(key, key);
    // If this moves the index, the fresh capture is restored and the group is sent; if the case
    // was already shown, neither happens.
    selectText(key);
}

void ValueGroupSnapshot::on_displaySnapActionTriggered()
{
    if (!m_group)
        return;
    EditValueGroupSnapSelectionDialog dialog(m_group, this, nullptr);
    if (Prompt::instance().exec(&dialog) == QDialog::Accepted)
        selectText(QLatin1Char('*') + dialog.selectedName());
    // Updated after a cancel too, since the cases may have changed while the dialog was open.
    updateShowAllCaseText();
}

void ValueGroupSnapshot::removeCaseEntry(const QString& name)
{
    const QString key = QLatin1Char('*') + name;
    auto it = m_snapshots.find(key);
    if (it == m_snapshots.end())
        return;
    // Only the capture and the box entry go; the group's own case is left to the caller.
    m_snapshots.erase(it);
    const int index = m_boxSnaps ? m_boxSnaps->findText(key) : -1;
    if (index < 0)
        return;
    // Removing a case returns the box to its first entry, whichever one was shown. If the index
    // moves, that entry is restored and sent.
    if (m_boxSnaps->currentIndex() >= 0)
        m_boxSnaps->setCurrentIndex(0);
    // Looked up again because the index change above runs the restore and the send function before
    // the removal.
    m_boxSnaps->removeItem(m_boxSnaps->findText(key));
}

void ValueGroupSnapshot::renameCaseEntry(const QString& oldName, const QString& newName)
{
    const QString oldKey = QLatin1Char('*') + oldName;
    const QString newKey = QLatin1Char('*') + newName;
    auto it = m_snapshots.find(oldKey);
    if (it != m_snapshots.end()) {
        // Moved out first, because erasing the entry destroys the state it holds.
        State state = std::move(it->second);
        m_snapshots.erase(it);
        m_snapshots[newKey] = std::move(state);
    }
    const int index = m_boxSnaps ? m_boxSnaps->findText(oldKey) : -1;
    if (index >= 0) {
        // Text and data change together, since entries are looked up by either one. The index
        // stays put, so a rename restores and sends nothing.
        m_boxSnaps->setItemText(index, newKey);
        m_boxSnaps->setItemData(index, newKey);
    }
}

void ValueGroupSnapshot::loadCases()
{
    if (!m_group)
        return;
    setAllMuted(true);
    // The group serves as the decoder: each case image is applied to it and captured, and this
    // saved state puts the real values back afterwards.
    const State saved = currentState();
    const bool wasOn = m_group->loadedNotifyEnabled();
    // Otherwise each applied case would trigger onGroupLoaded and overwrite the capture of the
    // entry shown.
    m_group->setLoadedNotifyEnabled(false);
    const auto cases = m_group->cases();
    for (const ValueGroup::Case& c : cases) {
        const QString key = QLatin1Char('*') + c.first;
        // A case image the group refuses gets no entry rather than the wrong values.
        if (!SnapFile::applyImage(m_group, c.second, false))
            continue;
        // Stored directly, because capture() with a '*' key would also write the case back into
        // the group.
        m_snapshots[key] = currentState();
        if (m_boxSnaps && m_boxSnaps->findData(key) < 0)
            appendItem(key, key);
    }
    for (const auto& h : saved)
        if (h)
            h->restoreQuietly();
    setAllMuted(false);
    // The values were muted throughout, so the group was not told of the restore; the cached image
    // is rebuilt here to match.
    m_group->toBytes();
    m_group->setLoadedNotifyEnabled(wasOn);
}

void ValueGroupSnapshot::refreshCurrent()
{
    const QString key = currentKey();
    // File entries have no capture and are skipped. For a case entry this also updates the case
    // image in the group.
    if (key != QLatin1String(kOriginKey) && hasSnapshot(key))
        capture(key);
}

void ValueGroupSnapshot::updateShowAllCaseText()
{
    if (m_displaySnapAction)
        m_displaySnapAction->setText(tr("Show All Case (%1)").arg(m_group ? int(m_group->cases().size()) : 0));
}
