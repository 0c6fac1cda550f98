#pragma once

#include "atk/AtkNodeEditor.h"
#include "values/ValueHistoryStack.h"

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class GlobalModel;
class QAction;
class QPushButton;
class QScrollArea;
class QToolBar;
class QVBoxLayout;
class Value;
class ValueGroup;
class ValueGroupSnapshot;

namespace atk {

// The window in which the user edits one node's parameters: the parameter set's editor
// in a scroll area, undo and redo of the user's edits, the group's snapshots and cases,
// .snap export and import, and the kind's help document. The editor is borrowed and
// handed back (without parent) when the dialog goes; the group must outlive the dialog.
class AtkNodeParamEditDialog : public QDialog
{
    Q_OBJECT
public:
    // controller: where registration and snapshot restores go (null: the process's).
    AtkNodeParamEditDialog(QWidget* editor, ValueGroup* group, QWidget* parent = nullptr,
                           GlobalModel* controller = nullptr);
    ~AtkNodeParamEditDialog() override;

    void hideCloseButton();
    void setHelpDocument(const QString& name) { m_helpDocument = name; }
    QString helpDocument() const { return m_helpDocument; }
    // Where help documents are looked for: "helpdoc" in the application's folder.
    static QString helpDocumentPath(const QString& name);

    QWidget* editor() const { return m_editor; }
    ValueGroup* group() const { return m_group; }
    ValueGroupSnapshot* snapshot() const { return m_snapshot.get(); }
    const ValueHistoryStack& history() const { return m_history; }
    QToolBar* toolBar() const { return m_toolBar; }
    QScrollArea* scrollArea() const { return m_scrollArea; }
    QAction* revertAction() const { return m_revertAction; }
    QAction* redoAction() const { return m_redoAction; }
    QAction* helpAction() const { return m_helpAction; }
    QAction* exportSnapAction() const { return m_exportAction; }
    QAction* importSnapAction() const { return m_importAction; }
    QPushButton* closeButton() const { return m_closeButton; }
    QRect recordedSize() const { return m_recordedSize; }

public slots:
    void on_revertTriggered();
    void on_redoTriggered();
    void on_helpTriggered();
    void on_saveSnapTriggered();
    void on_importSnapTriggered();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void record(Value* value);
    void updateActions();

    QPointer<QWidget> m_editor;
    ValueGroup* m_group = nullptr;
    GlobalModel* m_controller = nullptr;
    std::unique_ptr<ValueGroupSnapshot> m_snapshot;
    QVBoxLayout* m_innerLayout = nullptr;
    QScrollArea* m_scrollArea = nullptr;
    QToolBar* m_toolBar = nullptr;
    QAction* m_revertAction = nullptr;
    QAction* m_redoAction = nullptr;
    QAction* m_helpAction = nullptr;
    QAction* m_exportAction = nullptr;
    QAction* m_importAction = nullptr;
    QPushButton* m_closeButton = nullptr;
    ValueHistoryStack m_history;
    std::vector<int> m_listenerIds;
    QRect m_recordedSize;
    QString m_helpDocument;
};

} // namespace atk
