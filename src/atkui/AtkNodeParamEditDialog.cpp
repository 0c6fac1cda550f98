/*
 * Shows a parameter editor in a scrolling dialog with tools for undo, snapshots, snap files and
 * help. The dialog borrows the editor and the value group and gives the editor back when it is
 * destroyed. Edit listeners on the group's values feed a history, and the history decides which
 * undo actions are enabled. makeParamDialog() at the end builds the parameter set's views, wraps
 * them in a dialog and fills it from the node's traits. It is registered during static
 * initialisation, so other code can open the dialog without naming this class.
 */
#include "atkui/AtkNodeParamEditDialog.h"

#include "atk/AtkNode.h"
#include "atk/AtkNodeContext.h"
#include "atk/AtkNodeItemHooks.h"
#include "atk/params/AtkNodeParam.h"
#include "comm/DeviceChannels.h"
#include "model/GlobalModel.h"
#include "platform/DocumentOpener.h"
#include "platform/Prompt.h"
#include "platform/UiScale.h"
#include "values/GroupEditTools.h"
#include "values/SnapFile.h"
#include "values/Value.h"
#include "values/ValueGroup.h"
#include "values/ValueGroupSnapshot.h"
#include "values/ValueHistory.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace atk {

// Editor, group and controller may each be null. Without a controller the global model is used,
// and the code still checks that for null.
AtkNodeParamEditDialog::AtkNodeParamEditDialog(QWidget* editor, ValueGroup* group, QWidget* parent,
                                               GlobalModel* controller)
    : QDialog(parent), m_editor(editor), m_group(group),
      m_controller(controller ? controller : GlobalModel::instance())
{
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    // The callback captures a copy of the model pointer instead of the dialog, so sending a group
    // does not depend on the dialog's members.
    GlobalModel* model = m_controller;
    m_snapshot = std::make_unique<ValueGroupSnapshot>(group, [model](ValueGroup* g) {
        if (model)
            model->sendValue(DeviceChannel::kAudioToolkit, g);
    });
    if (m_controller)
        m_controller->registerDialog(this);

    m_toolBar = new QToolBar(this);
    const GroupUndoActions undo = addUndoAndSnapshotTools(m_toolBar, m_snapshot.get(), tr("Revert"), tr("Redo"));
    m_revertAction = undo.revert;
    m_redoAction = undo.redo;
    m_toolBar->addAction(m_snapshot->saveSnapAction());
    m_toolBar->addAction(m_snapshot->displaySnapAction());
    m_toolBar->addSeparator();
    m_exportAction = m_toolBar->addAction(tr("Export Snap"));
    m_importAction = m_toolBar->addAction(tr("Import Snap"));
    m_toolBar->addSeparator();
    m_helpAction = m_toolBar->addAction(tr("Help"));
    m_toolBar->addSeparator();

    auto* content = new QWidget;
    m_innerLayout = new QVBoxLayout(content);
    // Keeps the content widget within the layout's minimum and maximum size, so it follows the
    // editor when rows appear or disappear.
    m_innerLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    if (m_editor)
        m_innerLayout->addWidget(m_editor);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scrollArea->setWidget(content);

    if (m_group) {
        // The current state of each value is stored as the starting point, so the first edit has
        // something to go back to. The listener ids are kept in the order of values(), which the
        // destructor relies on.
        for (Value* value : m_group->values()) {
            m_history.setLatest(makeValueHistory(value));
            m_listenerIds.push_back(value->addEditListener([this](Value* v) { record(v); }));
        }
    }

    m_closeButton = new QPushButton(tr("Close"), this);
    // Push buttons in a QDialog are auto-default, so Return in an input field could otherwise
    // press Close.
    m_closeButton->setAutoDefault(false);

    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_toolBar);
    outer->addWidget(m_scrollArea);
    outer->addWidget(m_closeButton);

    connect(m_revertAction, &QAction::triggered, this, &AtkNodeParamEditDialog::on_revertTriggered);
    connect(m_redoAction, &QAction::triggered, this, &AtkNodeParamEditDialog::on_redoTriggered);
    connect(m_helpAction, &QAction::triggered, this, &AtkNodeParamEditDialog::on_helpTriggered);
    connect(m_exportAction, &QAction::triggered, this, &AtkNodeParamEditDialog::on_saveSnapTriggered);
    connect(m_importAction, &QAction::triggered, this, &AtkNodeParamEditDialog::on_importSnapTriggered);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

AtkNodeParamEditDialog::~AtkNodeParamEditDialog()
{
    if (m_controller)
        m_controller->unregisterDialog(this);
    // The parameter set keeps its editor.
    if (m_editor) {
        // Adding the editor to the layout made it a child of the content widget. Without this step
        // it would be deleted with the dialog, although the parameter set still uses it.
        m_innerLayout->removeWidget(m_editor);
        m_editor->setParent(nullptr);
    }
    if (m_group) {
        // The listeners hold this and must not outlive the dialog. Ids and values are paired by
        // index, so the group must list its values in the same order as at construction; the
        // double bound covers a group that has changed length.
        const std::vector<Value*> values = m_group->values();
        for (size_t i = 0; i < m_listenerIds.size() && i < values.size(); ++i)
            values[i]->removeEditListener(m_listenerIds[i]);
    }
    m_snapshot.reset();
}

void AtkNodeParamEditDialog::hideCloseButton()
{
    m_closeButton->hide();
}

// Resolved against the program's own folder, so the current working directory does not matter.
QString AtkNodeParamEditDialog::helpDocumentPath(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("helpdoc/") + name);
}

// Runs after an edit has been announced and stores the value's new state. The actions are then
// refreshed, since a new entry changes what can be undone.
void AtkNodeParamEditDialog::record(Value* value)
{
    m_history.record(makeValueHistory(value));
    updateActions();
}

void AtkNodeParamEditDialog::updateActions()
{
    updateUndoActions(m_history, {m_revertAction, m_redoAction}, m_snapshot.get());
}

// The history writes the old state back. The actions need a refresh in both directions, because a
// revert is what makes a redo possible.
void AtkNodeParamEditDialog::on_revertTriggered()
{
    m_history.undo();
    updateActions();
}

void AtkNodeParamEditDialog::on_redoTriggered()
{
    m_history.redo();
    updateActions();
}

// Ends in one message at most: no document set for this node, file not found, or no program that
// could open it.
void AtkNodeParamEditDialog::on_helpTriggered()
{
    Prompt& prompt = Prompt::instance();
    if (m_helpDocument.isEmpty()) {
        prompt.information(this, tr("no help document"), tr("document is under development"));
        return;
    }
    const QString path = helpDocumentPath(m_helpDocument);
    if (!QFileInfo::exists(path)) {
        prompt.warning(this, tr("file not exists"),
                       tr("document %1 not exists, check if your installation if complete").arg(path));
        return;
    }
    if (!openLocalDocument(path))
        prompt.information(this, tr("Failed to open help file"), tr("May be you don't have pdf reader installed"));
}

void AtkNodeParamEditDialog::on_saveSnapTriggered()
{
    if (!m_group)
        return;
    const QString path =
        Prompt::instance().saveFileName(this, windowTitle(), QString(), QStringLiteral("snap (*.snap)"));
    // An empty path means the file dialog was cancelled, so nothing is reported.
    if (path.isEmpty())
        return;
    QString error;
    if (SnapFile::exportGroup(m_group, path, &error) != SnapFile::Status::Ok)
        Prompt::instance().warning(this, windowTitle(), tr("failed to open file %1, error %2").arg(path, error));
}

void AtkNodeParamEditDialog::on_importSnapTriggered()
{
    if (!m_group)
        return;
    Prompt& prompt = Prompt::instance();
    const QString path = prompt.openFileName(this, windowTitle(), QString(), QStringLiteral("snap (*.snap)"));
    if (path.isEmpty())
        return;
    QByteArray image;
    QString error;
    // The group's present byte size is passed as the size to expect, so the file is measured
    // against this group before anything is applied.
    SnapFile::Status status = SnapFile::read(path, m_group->toBytes().size(), 0, &image, &error);
    // Values are touched only after a successful read. Either step leaves its result in status, so
    // one report covers both.
    if (status == SnapFile::Status::Ok)
        status = applySnapImport(m_group, image, m_snapshot.get());
    reportSnapImport(this, status,
                     {tr("import snapshot successfully"), tr("failed to open file %1, error %2").arg(path, error),
                      tr("snapshot mismatched with current group"), tr("snapshot size mismatched with current group")});
}

// Remembers the first size alone. If the dialog opens at 800 x 600 and is later dragged to 900 x
// 700, 800 x 600 stays recorded.
void AtkNodeParamEditDialog::resizeEvent(QResizeEvent* event)
{
    if (m_recordedSize.isEmpty())
        m_recordedSize = QRect(0, 0, width(), height());
    QDialog::resizeEvent(event);
}

void AtkNodeParamEditDialog::closeEvent(QCloseEvent* event)
{
    // The next showing starts centred at the first size.
    if (!m_recordedSize.isEmpty()) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            // A copy is moved, so the recorded size is kept for later closings. On a 1920 x 1080
            // screen at the origin, an 800 x 600 dialog goes to (560, 240).
            QRect r = m_recordedSize;
            r.moveCenter(screen->geometry().center());
            move(r.topLeft());
            resize(r.size());
        }
    }
    QDialog::closeEvent(event);
}

void AtkNodeParamEditDialog::showEvent(QShowEvent* event)
{
    // The constructor has already registered the dialog, so the model must accept one that it
    // knows.
    if (m_controller)
        m_controller->registerDialog(this);
    QDialog::showEvent(event);
}

// QDialog answers Return by pressing its default button. Keys that are not swallowed keep their
// usual effect, such as Escape closing the dialog.
void AtkNodeParamEditDialog::keyPressEvent(QKeyEvent* event)
{
    if (!swallowReturnKey(event))
        QDialog::keyPressEvent(event);
}

namespace {

QWidget* makeParamDialog(AtkNode* node, const EditorTraits& traits, AtkNodeParam* param, bool embedded)
{
    initPresetResources();
    // Must come before the dialog takes the editor, so that the rows and their combo boxes exist
    // by then.
    param->buildViews();
    // The dialog has no parent, so the caller becomes its owner.
    auto* dialog = new AtkNodeParamEditDialog(param->editorWidget(), param->valueGroup(), nullptr, param->controller());
    // A width of 0 leaves the size to Qt. With scaling on, a width of 600 at a factor of 1.5
    // becomes 900.
    if (traits.width > 0) {
        const double s = traits.scaled ? uiScaleFactor() : 1.0;
        dialog->resize(int(traits.width * s), int(traits.height * s));
    }
    // The built-in presets are added first and the loaded cases after them.
    for (int i = 0; i < traits.presetCount; ++i)
        dialog->snapshot()->appendItem(QString::fromLatin1(traits.presets[i].text),
                                       QString::fromLatin1(traits.presets[i].resource));
    if (!traits.skipCases)
        dialog->snapshot()->loadCases();
    if (AtkNodeItemHooks* item = node->item())
        dialog->setWindowTitle(item->shownTitle());
    if (const char* help = helpDocumentOf(node, traits.kind))
        dialog->setHelpDocument(QString::fromLatin1(help));
    // Installed after the presets and cases have been added, because it works on the box that
    // lists them.
    if (traits.drcPresetFilter)
        installDrcPresetFilter(param, dialog->snapshot()->boxSnaps());
    if (embedded)
        dialog->hideCloseButton();
    return dialog;
}


// Installed with the dialog's own code: a program that can show the dialog makes it.
const bool g_makerInstalled = (setParamDialogMaker(&makeParamDialog), true);

} // namespace

} // namespace atk
