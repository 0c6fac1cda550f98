#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QAction>
#include <QComboBox>
class ValueGroup;
class ValueHistory;

// Quick comparisons between settings of one value group, for the editor that hosts it
// (the EQ edit dialog, the audio-toolkit parameter dialog). It offers:
//   - snapshots: "snap-N", unnamed, kept while this object lives;
//   - cases: "*name", named, stored in the group (and with it in the configuration
//     image) under the plain name;
//   - templates or other files: any key that names no stored snapshot is a file path
//     holding a raw group image (see SnapFile).
// The host puts addSnapAction(), boxSnaps(), saveSnapAction() and displaySnapAction()
// in its tool bar; they are made without a parent and deleted with this object unless
// Qt deleted them first.
//
// Choosing an entry puts its values into the group as a whole (values muted, restored
// quietly, so no user edit is reported) and then sends the group once through the
// host's send function: the host decides the channel. A file entry whose image does
// not fit or is refused changes nothing and sends nothing; a file that does not open
// changes nothing and the group is still sent.
//
// Every question (case name, case list, messages) goes through the prompt layer.
// GUI thread only.
class ValueGroupSnapshot : public QObject
{
    Q_OBJECT
public:
    using SendFunction = std::function<void(ValueGroup*)>;

    static constexpr const char* kDefaultKey = "default";
    static constexpr const char* kOriginKey = "origin";

    // group is not owned and must outlive this object; send is called with the group
    // after every restore (e.g. GlobalModel::sendValue on the host's channel).
    ValueGroupSnapshot(ValueGroup* group, SendFunction send);
    ~ValueGroupSnapshot() override;
    ValueGroupSnapshot(const ValueGroupSnapshot&) = delete;
    ValueGroupSnapshot& operator=(const ValueGroupSnapshot&) = delete;

    ValueGroup* group() const { return m_group; }
    QAction* addSnapAction() const { return m_addSnapAction; }
    QAction* saveSnapAction() const { return m_saveSnapAction; }
    QAction* displaySnapAction() const { return m_displaySnapAction; }
    QComboBox* boxSnaps() const { return m_boxSnaps; }
    int snapCounter() const { return m_snapCounter; }
    int caseCounter() const { return m_caseCounter; }

    // Adds an entry at the end (templates: key = file path).
    void appendItem(const QString& text, const QString& key);
    // Adds an entry "*name" for every case of the group, capturing each case's values;
    // the group's values end as they were and nothing is sent.
    void loadCases();
    // Re-captures the current entry unless it is "origin" or a file entry.
    void refreshCurrent();
    // Saves the group's values under key; a "*name" key also stores the group's image
    // as the case name (replacing one of that name).
    void capture(const QString& key);
    void removeCaseEntry(const QString& name);
    void renameCaseEntry(const QString& oldName, const QString& newName);
    void updateShowAllCaseText();

    bool hasSnapshot(const QString& key) const { return m_snapshots.count(key) != 0; }
    QString currentKey() const;
    // Selects the entry whose text is text; false when there is none.
    bool selectText(const QString& text);

public slots:
    void on_addSnapActionTriggered();
    void on_saveSnapActionTriggered();
    void on_displaySnapActionTriggered();
    void on_boxSnapsIndexChanged(int index);

private:
    using State = std::vector<std::shared_ptr<ValueHistory>>;
    State currentState() const;
    void restoreFromFile(const QString& path);
    void setAllMuted(bool muted);
    void onGroupLoaded();

    ValueGroup* m_group = nullptr;
    SendFunction m_send;
    QPointer<QAction> m_addSnapAction;
    QPointer<QAction> m_saveSnapAction;
    QPointer<QAction> m_displaySnapAction;
    QPointer<QComboBox> m_boxSnaps;
    std::map<QString, State> m_snapshots;
    int m_snapCounter = 0;
    int m_caseCounter = 0;
    int m_loadedListenerId = -1;
};
