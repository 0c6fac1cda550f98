/*
 * Shows the audio toolkit's modes as tabs and moves them between the screen, configuration files,
 * in-memory slots and the device. Position i in m_modes, in m_graphContexts and in the tab widget
 * means the same mode, so these three grow, shrink and are swapped together. Saving, device writes
 * and leaving a slot turn the modes into one image through buildImage. Files, autosaves and slots
 * come back through loadConfigData, which checks the image first, holds back sending if asked, and
 * restores the earlier state when applying fails. Values reach the device afterwards through
 * sendValuesOf, between a resync start and finish.
 */
#include "atkui/AudioToolkitMainView.h"

#include "atk/AtkNodeContext.h"
#include "atkui/AudioToolkitNodeTreeWidget.h"
#include "atkui/CheckableTabWidget.h"
#include "atkui/CreatePasswordDialog.h"
#include "atkui/EnterModeNameDialog.h"
#include "atkui/EnterPasswordDialog.h"
#include "atkui/GraphCanvas.h"
#include "atkui/GraphViewContext.h"
#include "atkui/SelectAtkModeDialog.h"
#include "comm/DeviceChannels.h"
#include "model/DeviceFileIds.h"
#include "model/GlobalModel.h"
#include "platform/FileLimits.h"
#include "platform/Prompt.h"
#include "platform/RegularFile.h"
#include "values/ConfigFile.h"
#include "values/ModeContext.h"
#include "values/ScopeGuard.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"
#include "widgets/ShellGlobals.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QIcon>
#include <QLabel>
#include <QRadioButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

// A graph's JSON: the graph also travels inside a configuration image, so no graph
// needs more room than one.
constexpr qint64 kMaxGraphJsonBytes = FileLimits::kConfigImageBytes;

// One tool-bar action as plain data. The strings are marked with QT_TR_NOOP in the tables and
// translated when the action is made, so a table row holds the source text.
struct ActionRow
{
    const char* text;
    const char* icon;
    const char* toolTip;
    // Null leaves the action without a connection.
    void (AudioToolkitMainView::*slot)();
};

} // namespace

// A null controller means the process-wide GlobalModel. The order of the steps matters: the tab
// widget must exist before appendMode, and the tool bar before the connections whose slots use its
// actions and check boxes.
AudioToolkitMainView::AudioToolkitMainView(QWidget* parent, GlobalModel* controller)
    : QWidget(parent), m_model(controller ? controller : GlobalModel::instance()),
      m_channel(DeviceChannel::kAudioToolkit)
{
    auto* layout = new QVBoxLayout;
    m_tabWidget = new CheckableTabWidget;
    // The view starts with one mode, number 0, so that the canvas and the tab actions have
    // something to work on before a file is loaded.
    appendMode(0, tr("Test"));
    // Creates m_writeAction, which the transfer slots connected below enable again.
    buildToolBar();
    connect(m_model, &GlobalModel::infoWriteFileFinished, this, &AudioToolkitMainView::on_infoWriteFileFinished);
    connect(m_model, &GlobalModel::infoClearFileFinished, this, &AudioToolkitMainView::on_infoClearFileFinished);
    connect(m_model, &GlobalModel::infoWriteFileFailed, this, &AudioToolkitMainView::on_infoWriteFileFailed);
    // A write whose connection ended reports nothing more: the action is free again.
    connect(m_model, &GlobalModel::infoCurrentContextClosed, this, [this] { m_writeAction->setEnabled(true); });

    auto* splitter = new QSplitter(Qt::Horizontal);
    m_palette = new AudioToolkitNodeTreeWidget;
    splitter->addWidget(m_palette);
    splitter->addWidget(m_tabWidget);
    layout->addWidget(m_toolBar);
    layout->addWidget(splitter);
    // Connected after buildToolBar because on_currentTabChanged reads m_abSwitchAllCheckBox.
    connect(m_tabWidget, &QTabWidget::currentChanged, this, &AudioToolkitMainView::on_currentTabChanged);
    m_palette->hide();
    setLayout(layout);
}

// Stops a started graph while its nodes still exist, then removes the modes from the last to the
// first, so the remaining positions do not shift.
AudioToolkitMainView::~AudioToolkitMainView()
{
    if (m_runningGraph)
        m_runningGraph->stop();
    // The pages are the contexts' views: take them off the tabs before the contexts go.
    while (!m_modes.empty())
        removeMode(int(m_modes.size()) - 1);
}

// Builds the actions from rows of text, icon, tip and slot. The actions that other methods switch
// on and off later (Run, Stop, Write) are kept in members; the rest live on as children of this
// view.
void AudioToolkitMainView::buildToolBar()
{
    initShellResources(); // the actions' pictures
    m_toolBar = new QToolBar;
    using V = AudioToolkitMainView;
    // Run, Stop, Dump, Load, Load (without params), Add, Remove and Edit Mode are
    // kept but not shown.
    const ActionRow hidden[] = {
        {QT_TR_NOOP("Run"), ":/pic/run.png", QT_TR_NOOP("Check and run current graph"), &V::on_runActionTriggered},
        {QT_TR_NOOP("Stop"), ":/pic/stop.png", QT_TR_NOOP("Stop current graph"), &V::on_stopActionTriggered},
        {QT_TR_NOOP("Dump"), ":/pic/icon_save_photo.png", QT_TR_NOOP("Dump current graph"), &V::on_dumpActionTriggered},
        {QT_TR_NOOP("Load"), ":/pic/icon_add_photo.png", QT_TR_NOOP("Load graph"), &V::on_loadActionTriggered},
        {QT_TR_NOOP("Load"), ":/pic/arr_up.png", QT_TR_NOOP("Load Bin (without params)"),
         &V::on_initModesFromConfigFileWithoutParams},
        {QT_TR_NOOP("Add Mode"), ":/pic/icon_add_mode.png", QT_TR_NOOP("Add a new mode"), &V::on_addNewModeActionTriggered},
        {QT_TR_NOOP("Remove Mode"), ":/pic/icon_delete_mode.png", QT_TR_NOOP("Remove a new mode"),
         &V::on_removeModeActionTriggered},
        {QT_TR_NOOP("Edit Mode"), ":/pic/icon_edit_mode.png", QT_TR_NOOP("Edit current mode"), &V::on_editModeActionTriggered},
    };
    // The view is the action's parent, since a tool bar does not take ownership of an action
    // passed to addAction.
    auto make = [this](const ActionRow& row) {
        QAction* action = new QAction(QIcon(QString::fromLatin1(row.icon)), tr(row.text), this);
        action->setToolTip(tr(row.toolTip));
        if (row.slot)
            connect(action, &QAction::triggered, this, row.slot);
        return action;
    };
    std::vector<QAction*> hiddenActions;
    for (const ActionRow& row : hidden) {
        QAction* action = make(row);
        m_toolBar->addAction(action);
        action->setVisible(false);
        hiddenActions.push_back(action);
    }
    // The indexes follow the order of the rows in hidden: 0 is Run and 1 is Stop. A row inserted
    // before them must move these numbers too.
    m_runAction = hiddenActions[0];
    m_stopAction = hiddenActions[1];
    // Nothing runs yet. From here on, on_runActionTriggered and on_stopActionTriggered swap the
    // enabled state of the two.
    m_stopAction->setEnabled(false);

    auto add = [this, &make](const ActionRow& row) {
        QAction* action = make(row);
        m_toolBar->addAction(action);
        return action;
    };
    m_toolBar->addWidget(new QLabel(tr("File:")));
    add({QT_TR_NOOP("Load Bin"), ":/pic/icon_load_file.png", QT_TR_NOOP("Load modes from config file"),
         &V::on_initModesFromConfigFile});
    add({QT_TR_NOOP("Save Config"), ":/pic/icon_save_file.png", QT_TR_NOOP("Save config to file"),
         &V::on_saveConfigActionTriggered});
    add({QT_TR_NOOP("Read Params Only from File"), ":/pic/icon_read_device.png", QT_TR_NOOP("Read Params from File"),
         &V::on_readParamsFromFileActionTriggered});
    m_toolBar->addSeparator();
    m_toolBar->addWidget(new QLabel(tr("Device:")));
    // Kept because it is disabled while a write is under way.
    m_writeAction = add({QT_TR_NOOP("Write to Device"), ":/pic/icon_write_device_red.png",
                         QT_TR_NOOP("Write Config File to Device"), &V::on_write2ToDeviceActionTriggered});
    add({QT_TR_NOOP("Read from Device"), ":/pic/icon_read_device_blue.png", QT_TR_NOOP("Read Config File from Device"),
         &V::on_readFromDeviceActionTriggered});
    m_toolBar->addSeparator();
    add({QT_TR_NOOP("zoom in"), ":/pic/icon_enlarge.png", QT_TR_NOOP("zoom in"), &V::on_zoomInActionTriggered});
    add({QT_TR_NOOP("zoom out"), ":/pic/icon_narrow.png", QT_TR_NOOP("zoom out"), &V::on_zoomOutActionTriggered});
    add({QT_TR_NOOP("reset size"), ":/pic/icon_recovery.png", QT_TR_NOOP("reset size"), &V::on_resetSizeActionTriggered});
    add({QT_TR_NOOP("fit in view"), ":/pic/icon_self_adaption.png", QT_TR_NOOP("fit in view"),
         &V::on_fitSizeActionTriggered});
    m_toolBar->addSeparator();
    add({QT_TR_NOOP("copy params"), ":/pic/icon_copy.png", QT_TR_NOOP("copy params from other mode"),
         &V::on_copyParamsActionTriggered});
    m_toolBar->addSeparator();
    // Checked means case names go into the image uncompressed. buildImage passes the inverted
    // state to the writer, and loadConfigData sets the box from the inverted flag of the loaded
    // image.
    m_snapNameCheckBox = new QCheckBox(tr("snap name"));
    m_toolBar->addWidget(m_snapNameCheckBox);
    m_toolBar->addSeparator();
    m_toolBar->addWidget(new QLabel(tr("Configs:")));
    for (const char* letter : {"A", "B", "C", "D", "E", "F"}) {
        auto* button = new QRadioButton(QString::fromLatin1(letter));
        m_toolBar->addWidget(button);
        // Choosing another slot toggles two buttons, the one left and the one entered, so the
        // handler runs twice. The run that finds the chosen slot already current returns at once.
        connect(button, &QRadioButton::toggled, this, &V::on_radioBtnChecked);
        m_slotButtons.push_back(button);
        // One image per button, at the same index. An empty array means the slot holds nothing
        // yet, and entering it resets the values instead of loading them.
        m_slotImages.push_back(std::make_shared<QByteArray>());
    }
    // The connection is already in place, so this calls on_radioBtnChecked during construction. It
    // returns early as long as m_currentSlot is 0, before it reaches m_abSwitchAllCheckBox, which
    // is created below.
    m_slotButtons.front()->setChecked(true);
    m_abSwitchAllCheckBox = new QCheckBox(tr("A/B Switch All Mode"));
    m_toolBar->addWidget(m_abSwitchAllCheckBox);
    // clicked, unlike toggled, reports the user's clicks and not calls of setChecked, so setting
    // the box from code sends nothing.
    connect(m_abSwitchAllCheckBox, &QCheckBox::clicked, this, &V::on_abswitchAllModeChecked);
    m_toolBar->addSeparator();
}

// Adds one mode to the two lists and the tabs at the same position. It does not look for a taken
// number; callers that need this ask refuseTakenSeq first.
void AudioToolkitMainView::appendMode(int seq, const QString& name)
{
    auto mode = std::make_shared<ModeContext>(seq, name);
    auto context = std::make_shared<AudioToolkitGraphViewContext>(mode, m_model);
    m_modes.push_back(mode);
    m_graphContexts.push_back(context);
    // The first tab added becomes the current one and would emit currentChanged, which sends the
    // mode's values. Adding a mode must not send anything.
    QSignalBlocker block(m_tabWidget);
    m_tabWidget->addTab(context->view(), name);
}

// Empties the view and forgets what belonged to the modes: their password and the slot images.
// With no modes it returns early and leaves both as they are.
void AudioToolkitMainView::clearModes()
{
    if (m_modes.empty())
        return;
    // Must come before the modes go, because a parameter dialog edits a group that has to outlive
    // it.
    m_model->closeAllDialogs();
    while (!m_modes.empty())
        removeMode(int(m_modes.size()) - 1);
    m_password.clear();
    resetSlots();
}

// Takes a mode out of the two lists and the tabs. An index outside the list, such as the -1 of an
// empty tab widget, does nothing.
void AudioToolkitMainView::removeMode(int index)
{
    if (index < 0 || index >= int(m_modes.size()))
        return;
    // Cleared while the context, its view and the mode are all still there.
    m_graphContexts[size_t(index)]->clearGraph();
    {
        // Removing the current tab would emit currentChanged before the lists below are shortened,
        // and on_currentTabChanged would then look up the new index in the old list and send the
        // wrong mode.
        QSignalBlocker block(m_tabWidget);
        // removeTab takes the page off without deleting it; the page is the context's view.
        m_tabWidget->removeTab(index);
    }
    m_graphContexts.erase(m_graphContexts.begin() + index);
    m_modes.erase(m_modes.begin() + index);
}

// Null when no tab is current. The pointer is borrowed from m_graphContexts and ends with the
// mode's removal.
AudioToolkitGraphViewContext* AudioToolkitMainView::currentContext() const
{
    const int index = m_tabWidget->currentIndex();
    if (index < 0 || index >= int(m_graphContexts.size()))
        return nullptr;
    return m_graphContexts[size_t(index)].get();
}

AudioToolkitGraphicsView* AudioToolkitMainView::currentGraphView() const
{
    AudioToolkitGraphViewContext* context = currentContext();
    return context ? context->view() : nullptr;
}

// Returns true, after showing a box, when another mode has this number. except is the position of
// a mode to pass over: editing the mode at position 1 without changing its number passes 1 and is
// not refused, while a new mode passes -1, which matches no position.
bool AudioToolkitMainView::refuseTakenSeq(int seq, int except)
{
    for (size_t i = 0; i < m_modes.size(); ++i) {
        if (int(i) != except && m_modes[i]->seq() == seq) {
            Prompt::instance().warning(this, tr("duplicate mode"), tr("mode sequence number %1 is already used").arg(seq));
            return true;
        }
    }
    return false;
}

void AudioToolkitMainView::sendModeValues(ModeContext* mode)
{
    sendValuesOf({mode});
}

// Sends the groups of the given modes, in list order, within a single resync, however many modes
// there are. Callers that changed values while sending was off use this to bring the device up to
// date.
void AudioToolkitMainView::sendValuesOf(const std::vector<ModeContext*>& modes)
{
    m_model->fireResyncStart(m_channel);
    for (ModeContext* mode : modes) {
        for (const auto& group : mode->registry()->groups())
            m_model->sendValue(m_channel, group.get());
    }
    m_model->fireResyncFinished(m_channel);
}

// --- Loader actions ----------------------------------------------------------------

void AudioToolkitMainView::addMode(int seq)
{
    // The numbered name is a placeholder, "Mode 3" for number 3, until setModeName replaces it.
    appendMode(seq, tr("Mode %1").arg(seq));
}

// index is a position in the list, not a sequence number. Name and tab text are set together so
// they stay equal; an index past the end gives false.
bool AudioToolkitMainView::setModeName(unsigned index, const QString& name)
{
    if (index >= m_modes.size())
        return false;
    m_modes[index]->setName(name);
    m_tabWidget->setTabText(int(index), name);
    return true;
}

// Hands the block to the context at this position, with pos passed on so that the context can move
// it. An index past the end gives false and leaves pos untouched.
bool AudioToolkitMainView::loadModeGraph(unsigned index, const uchar* data, int* pos, int end)
{
    if (index >= m_graphContexts.size())
        return false;
    return m_graphContexts[index]->readGraphBlock(data, pos, end);
}

// Looks up by sequence number, not by position. The first match wins, and null means there is
// none.
std::shared_ptr<ModeContext> AudioToolkitMainView::findMode(int seq)
{
    for (const auto& mode : m_modes) {
        if (mode->seq() == seq)
            return mode;
    }
    return {};
}

bool AudioToolkitMainView::checkPassword(const QString& password)
{
    // Asked again until the entry matches or the user cancels; neither text is shown or logged.
    for (;;) {
        // A new dialog for each try, so a wrong entry does not stay in the field.
        EnterPasswordDialog dialog(this);
        if (Prompt::instance().exec(&dialog) != QDialog::Accepted)
            return false;
        if (passwordsMatch(password, dialog.password()))
            return true;
        Prompt::instance().warning(this, tr("password mismatch"), tr("password mismatch"));
    }
}

// --- Tool-bar actions ----------------------------------------------------------------

void AudioToolkitMainView::on_runActionTriggered()
{
    AudioToolkitGraphViewContext* context = currentContext();
    if (!context)
        return;
    QString message;
    // On failure the two actions keep their state and m_runningGraph keeps its earlier value.
    if (!context->graph()->start(&message)) {
        Prompt::instance().warning(this, tr("Failed to run"), tr("Failed to run: %1").arg(message));
        return;
    }
    m_runAction->setEnabled(false);
    m_stopAction->setEnabled(true);
    // Remembered apart from the current tab, so Stop reaches the graph that was started even after
    // the user has changed tabs.
    m_runningGraph = context->graph();
}

void AudioToolkitMainView::on_stopActionTriggered()
{
    // m_runningGraph stays set after the stop. Whoever needs to know whether a graph runs must
    // therefore also ask isRunning, as loadFromFileAction does.
    if (m_runningGraph)
        m_runningGraph->stop();
    m_stopAction->setEnabled(false);
    m_runAction->setEnabled(true);
}

void AudioToolkitMainView::on_addNewModeActionTriggered()
{
    EnterModeNameDialog dialog(tr("Mode Name"), 0, this);
    if (Prompt::instance().exec(&dialog) != QDialog::Accepted)
        return;
    // The device knows a mode by its number only: two modes with one number would be
    // filled from each other's values.
    if (refuseTakenSeq(dialog.modeSeqNum(), -1))
        return;
    appendMode(dialog.modeSeqNum(), dialog.modeName());
}

void AudioToolkitMainView::on_editModeActionTriggered()
{
    const int index = m_tabWidget->currentIndex();
    if (index < 0 || index >= int(m_modes.size()))
        return;
    ModeContext* mode = m_modes[size_t(index)].get();
    EnterModeNameDialog dialog(mode->name(), mode->seq(), this);
    if (Prompt::instance().exec(&dialog) != QDialog::Accepted)
        return;
    // The mode's own position is excepted, so changing just the name is accepted. Nothing is
    // changed before this check.
    if (refuseTakenSeq(dialog.modeSeqNum(), index))
        return;
    mode->setName(dialog.modeName());
    mode->setSeq(dialog.modeSeqNum());
    m_tabWidget->setTabText(index, dialog.modeName());
}

void AudioToolkitMainView::on_removeModeActionTriggered()
{
    QSignalBlocker block(m_tabWidget);
    removeMode(m_tabWidget->currentIndex());
}

void AudioToolkitMainView::on_zoomInActionTriggered()
{
    if (AudioToolkitGraphicsView* view = currentGraphView())
        view->zoomIn(6);
}

void AudioToolkitMainView::on_zoomOutActionTriggered()
{
    if (AudioToolkitGraphicsView* view = currentGraphView())
        view->zoomOut(6);
}

void AudioToolkitMainView::on_resetSizeActionTriggered()
{
    if (AudioToolkitGraphicsView* view = currentGraphView())
        view->resetZoom();
}

void AudioToolkitMainView::on_fitSizeActionTriggered()
{
    if (AudioToolkitGraphicsView* view = currentGraphView())
        view->fitToItems();
}

// Copies values into the current mode from another one the user picks. It needs a second mode and
// a current tab.
void AudioToolkitMainView::on_copyParamsActionTriggered()
{
    const int current = m_tabWidget->currentIndex();
    if (m_modes.size() < 2 || current < 0 || current >= int(m_modes.size())) {
        Prompt::instance().warning(this, tr("nothing to copy"), tr("no other modes to copy"));
        return;
    }
    // Each name goes with its position in m_modes, since the list leaves out the current mode.
    // With three modes and the second current, it holds positions 0 and 2; the second row
    // therefore stands for 2, not 1.
    std::vector<std::pair<QString, int>> others;
    for (size_t i = 0; i < m_modes.size(); ++i) {
        if (int(i) != current)
            others.emplace_back(m_modes[i]->name(), int(i));
    }
    SelectAtkModeDialog dialog(others);
    if (Prompt::instance().exec(&dialog) != QDialog::Accepted)
        return;
    const int chosen = dialog.selectedModeId();
    // The dialog's id is used as an index into m_modes below, so one outside the list ends the
    // copy.
    if (chosen < 0 || chosen >= int(m_modes.size()))
        return;
    m_modes[size_t(current)]->registry()->copyValuesFrom(*m_modes[size_t(chosen)]->registry());
    Prompt::instance().information(this, tr("copy finished"), tr("copy finished"));
}

// Sends the new mode's values first and the mode change after them, so the values are on their way
// before the switch. With "A/B Switch All Mode" ticked the values are left out, because ticking
// the box has sent every mode already.
void AudioToolkitMainView::on_currentTabChanged(int index)
{
    if (index < 0 || index >= int(m_modes.size()))
        return;
    ModeContext* mode = m_modes[size_t(index)].get();
    if (!m_abSwitchAllCheckBox->isChecked())
        sendModeValues(mode);
    m_model->fireChangeMode(m_channel, mode->seq());
}

// --- Configuration image, files and device transfer --------------------------------

bool AudioToolkitMainView::buildImage(const std::vector<std::shared_ptr<AudioToolkitGraphViewContext>>& contexts,
                                      QByteArray* image, QString* error)
{
    // A graph the block cannot hold writes nothing; the image would then lack that
    // mode's graph and never load again, so it is refused as a whole.
    auto graphError = std::make_shared<QString>();
    // Each mode is paired with a callback that writes its graph. The callback returns nothing, so
    // failures are collected in graphError, which the callbacks share with this method. The first
    // error is kept and later ones do not replace it.
    std::vector<ConfigFileMode> modes;
    for (const auto& context : contexts) {
        modes.push_back({context->mode(), [context, graphError](QIODevice* device) {
                             QString e;
                             if (!context->writeGraphBlock(device, &e) && graphError->isEmpty())
                                 *graphError = QStringLiteral("mode %1: %2").arg(context->mode()->name(), e);
                         }});
    }
    // Besides the modes, the image carries the channel's version, the password and whether case
    // names are compressed.
    ConfigFile writer(std::move(modes), m_model->versions()[m_channel].toBytes(), m_password,
                      !m_snapNameCheckBox->isChecked());
    std::unique_ptr<QIODevice> buffer = writer.write();
    // Either the writer gave no buffer or a graph was refused. The graph's message goes first, as
    // it names the mode; otherwise the writer's own text is reported.
    if (!buffer || !graphError->isEmpty()) {
        *error = graphError->isEmpty() ? writer.errorString() : *graphError;
        return false;
    }
    // readAll starts at the current position, so the buffer is rewound to get the image from its
    // first byte.
    buffer->seek(0);
    *image = buffer->readAll();
    return true;
}

// The modes whose tabs are ticked, in tab order. saveConfigFile writes this selection, while
// device writes and slots take every mode.
std::vector<std::shared_ptr<AudioToolkitGraphViewContext>> AudioToolkitMainView::checkedContexts() const
{
    std::vector<std::shared_ptr<AudioToolkitGraphViewContext>> checked;
    for (size_t i = 0; i < m_graphContexts.size(); ++i) {
        if (m_tabWidget->isTabChecked(int(i)))
            checked.push_back(m_graphContexts[i]);
    }
    return checked;
}

// Reports a refused image to the log and the controller without a box, for callers that the user
// did not ask for a file.
void AudioToolkitMainView::logImageRefused(const QString& error)
{
    const QString line = tr("config image not built: %1").arg(error);
    qWarning().noquote() << line;
    emit m_model->infoLog(line);
}

// Gives the image of every mode as an open buffer, or null after logging the reason. The position
// is at the end, so a caller must seek to 0 before reading.
std::unique_ptr<QIODevice> AudioToolkitMainView::createConfigFileBuffer()
{
    QByteArray image;
    QString error;
    if (!buildImage(m_graphContexts, &image, &error)) {
        logImageRefused(error);
        return nullptr;
    }
    auto buffer = std::make_unique<QBuffer>();
    // Must come before open, since QBuffer ignores setData while it is open.
    buffer->setData(image);
    buffer->open(QIODevice::ReadWrite);
    buffer->seek(buffer->size());
    return buffer;
}

namespace {

// Writes bytes to path through a save file; false with *error on any failure.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* error, bool* openFailed = nullptr)
{
    // QSaveFile writes to a temporary file and replaces the target on commit. A failure on the way
    // leaves an existing file at path as it was.
    QSaveFile file(path);
    // Unbuffered: a write the disk cuts short shows here, not as a commit that succeeds.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = file.errorString();
        // Set just on this path, so the caller has to start it as false. It tells a file that
        // could not be opened from one that could not be written.
        if (openFailed)
            *openFailed = true;
        return false;
    }
    // A short write skips commit, and the destructor then drops the temporary file.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

// The image is built before the file is opened, so a refused graph does not touch what is on disk.
// Each failure has its own box and returns false.
bool AudioToolkitMainView::saveConfigFile(const QString& path)
{
    QByteArray image;
    QString error;
    if (!buildImage(checkedContexts(), &image, &error)) {
        Prompt::instance().warning(this, tr("Failed to save file"), tr("save file %1 failed, error %2").arg(path, error));
        return false;
    }
    bool openFailed = false;
    if (!writeWhole(path, image, &error, &openFailed)) {
        if (openFailed)
            Prompt::instance().warning(this, tr("Failed to open file"), tr("open file %1 failed, error %2").arg(path, error));
        else
            Prompt::instance().warning(this, tr("Failed to save file"), tr("save file %1 failed, error %2").arg(path, error));
        return false;
    }
    // A second copy goes into the save directory under the same file name: x.bin saved elsewhere
    // becomes x.bin there too. The user's file is already written by now, so a failed copy is
    // logged and the save still counts as done.
    const QString saveDir = m_model->saveDirectory();
    if (!saveDir.isEmpty()) {
        const QString copy = QDir(saveDir).filePath(QFileInfo(path).fileName());
        if (!writeWhole(copy, image, &error))
            emit m_model->infoLog(tr("failed to save a copy of the config file to %1, error %2").arg(copy, error));
    }
    // The status bar confirms the save; a failure has had its box.
    emit m_model->infoCommandSuccessed(tr("config file saved to %1").arg(QDir::toNativeSeparators(path)));
    return true;
}

// Moves the modes, with their graphs and the state that belongs to them, into saved, and leaves
// the view empty for the loader. Nothing is destroyed, so putModesBack can undo it; after a
// successful load, discard ends it.
void AudioToolkitMainView::takeModesAside(SavedModes* saved)
{
    m_model->closeAllDialogs();
    saved->modes = std::move(m_modes);
    saved->contexts = std::move(m_graphContexts);
    // A moved-from vector is valid but its content is unspecified, so clear makes sure both lists
    // are empty.
    m_modes.clear();
    m_graphContexts.clear();
    // The current index and the ticks have to be read before the tabs are removed below.
    saved->current = m_tabWidget->currentIndex();
    {
        QSignalBlocker block(m_tabWidget);
        for (int i = 0; i < m_tabWidget->count(); ++i)
            saved->checked.push_back(m_tabWidget->isTabChecked(i));
        while (m_tabWidget->count() > 0)
            m_tabWidget->removeTab(m_tabWidget->count() - 1);
    }
    saved->password = m_password;
    saved->snapName = m_snapNameCheckBox->isChecked();
    saved->version = m_model->versions()[m_channel];
    saved->currentSlot = m_currentSlot;
    // Copied by value, because resetSlots empties these same arrays in place.
    for (const auto& image : m_slotImages)
        saved->slotImages.push_back(*image);
    m_password.clear();
    resetSlots();
}

// Goes back to the first slot with no images kept. The button is checked with signals blocked;
// otherwise on_radioBtnChecked would treat it as a change of slot and build or load images.
void AudioToolkitMainView::resetSlots()
{
    checkSlotButton(0);
    m_currentSlot = 0;
    for (auto& image : m_slotImages)
        image->clear();
}

// Undoes takeModesAside after a failed load: the modes the loader had got to are removed first,
// then lists, tabs, ticks, password, version and slots return.
void AudioToolkitMainView::putModesBack(SavedModes* saved)
{
    while (!m_modes.empty())
        removeMode(int(m_modes.size()) - 1);
    m_modes = std::move(saved->modes);
    m_graphContexts = std::move(saved->contexts);
    {
        // Blocked so that neither adding the tabs nor choosing the current one sends values or a
        // mode change; the device has seen nothing of the failed load from here.
        QSignalBlocker block(m_tabWidget);
        for (size_t i = 0; i < m_modes.size(); ++i) {
            m_tabWidget->addTab(m_graphContexts[i]->view(), m_modes[i]->name());
            if (i < saved->checked.size())
                m_tabWidget->checkBoxes()[i]->setChecked(saved->checked[i]);
        }
        m_tabWidget->setCurrentIndex(saved->current);
    }
    m_password = saved->password;
    m_snapNameCheckBox->setChecked(saved->snapName);
    // The loader's version store may have replaced this with the file's version.
    m_model->versions()[m_channel] = saved->version;
    m_currentSlot = saved->currentSlot;
    checkSlotButton(m_currentSlot);
    for (size_t i = 0; i < m_slotImages.size() && i < saved->slotImages.size(); ++i)
        *m_slotImages[i] = saved->slotImages[i];
}

// Ends the modes taken aside once their replacements are in place. Called after a successful load;
// after this putModesBack has nothing to restore.
void AudioToolkitMainView::discard(SavedModes* saved)
{
    // A graph that runs on nodes about to go is stopped first.
    for (const auto& context : saved->contexts) {
        if (m_runningGraph && m_runningGraph == context->graph()) {
            // Goes through the action's handler so that Run and Stop get their enabled state back
            // as well.
            on_stopActionTriggered();
            m_runningGraph.reset();
        }
        context->clearGraph();
    }
    saved->contexts.clear();
    saved->modes.clear();
}

// Moves the check mark without entering the slot. Every button is blocked, because checking one
// also unchecks another and each of them would emit toggled. An index outside the list leaves the
// mark where it is.
void AudioToolkitMainView::checkSlotButton(int index)
{
    std::vector<std::unique_ptr<QSignalBlocker>> blocks;
    for (QRadioButton* button : m_slotButtons)
        blocks.push_back(std::make_unique<QSignalBlocker>(button));
    if (index >= 0 && index < int(m_slotButtons.size()))
        m_slotButtons[size_t(index)]->setChecked(true);
}

// The common way in for files, autosaves and slots. With withGraph the modes are replaced; without
// it their values are filled in place. keepSending leaves the send switch as the caller has set
// it, which the slot change relies on. A null error is allowed, and the reason still goes to the
// log.
bool AudioToolkitMainView::loadConfigData(const QByteArray& data, bool withParams, bool keepSending, bool withGraph,
                                          QString* error)
{
    ConfigFile reader(this);
    const auto refused = [this, &reader, error] {
        emit m_model->infoLog(tr("config file not loaded: %1").arg(reader.errorString()));
        if (error)
            *error = reader.errorString();
    };
    // The whole image, and its password, is checked before anything here changes.
    if (!reader.check(data, withGraph)) {
        refused();
        return false;
    }
    std::unique_ptr<ScopeGuard> sending;
    if (!keepSending) {
        // Values change one by one during the load and must not reach the device half done;
        // callers resync afterwards. The guard turns sending on again on every way out, and being
        // declared before saved it does so after saved is destroyed.
        m_model->setSendEnabled(m_channel, false);
        sending = std::make_unique<ScopeGuard>([this] { m_model->setSendEnabled(m_channel, true); });
    }

    SavedModes saved;
    // One group's values as bytes. The pointer stays valid because the list is filled just when
    // the modes are kept.
    struct GroupImage
    {
        ValueGroup* group;
        QByteArray image;
        QByteArray extra;
    };
    std::vector<GroupImage> values;
    if (withGraph) {
        takeModesAside(&saved);
        // Graphs are built for the file's version.
        reader.setVersionStore([this](const EQVer& version) { m_model->versions()[m_channel] = version; });
    } else {
        // What the modes hold now, to go back to when a group refuses its image midway.
        for (const auto& mode : m_modes) {
            for (const auto& group : mode->registry()->groups())
                values.push_back({group.get(), group->toBytes(), group->hasExtraCodec() ? group->toExtraBytes() : QByteArray()});
        }
    }

    // From here the view may be half changed, so a failure has to go back by the way that matches
    // withGraph: whole modes, or group by group.
    if (!reader.apply(withParams)) {
        refused();
        if (withGraph) {
            putModesBack(&saved);
        } else {
            for (const GroupImage& v : values) {
                v.group->fromBytes(v.image);
                if (v.group->hasExtraCodec())
                    v.group->fromExtraBytes(v.extra);
                // After both parts of the group are back, so the views show the restored values.
                v.group->updateViews();
            }
        }
        return false;
    }
    // The old modes go now that the load cannot fail any more. Password and case-name setting come
    // from the file; a load of values alone keeps the ones in use.
    if (withGraph) {
        discard(&saved);
        m_password = reader.password();
        m_snapNameCheckBox->setChecked(!reader.caseNamesCompressed());
    }
    return true;
}

bool AudioToolkitMainView::loadConfigFile(const QString& path, bool withParams, bool withGraph, QString* error)
{
    QByteArray bytes;
    QString why;
    // A file that cannot be read has its box here and leaves *error untouched. loadFromFileAction
    // relies on this: an empty reason means the user has already been told. The size limit applies
    // before the image is parsed.
    if (!RegularFile::read(path, FileLimits::kConfigImageBytes, &bytes, &why)) {
        Prompt::instance().warning(this, tr("failed to open file"), tr("open file %1 failed, error %2").arg(path, why));
        return false;
    }
    return loadConfigData(bytes, withParams, false, withGraph, error);
}

// Fills the present modes with the saved values and leaves graphs, password and slots alone.
// Sending was off during the load, so the values are sent afterwards; a refused image sends
// nothing.
bool AudioToolkitMainView::loadAutosave(const QByteArray& data)
{
    if (!loadConfigData(data, true, false, false))
        return false;
    resyncAllModes();
    return true;
}

void AudioToolkitMainView::readConfigFromDevice()
{
    m_model->fireQueryFileSize(m_channel, configFileIdForChannel(m_channel));
}

void AudioToolkitMainView::resyncAllModes()
{
    std::vector<ModeContext*> all;
    for (const auto& mode : m_modes)
        all.push_back(mode.get());
    sendValuesOf(all);
}

void AudioToolkitMainView::resetAllModeValues()
{
    for (const auto& context : m_graphContexts)
        context->resetModeValues();
}

void AudioToolkitMainView::resetCurrentModeValues()
{
    if (AudioToolkitGraphViewContext* context = currentContext())
        context->resetModeValues();
}

// An empty m_password means none is set, and the old one is not asked for. A wrong entry ends the
// change after one try, unlike checkPassword, which asks again. The new password goes into images
// built from now on.
void AudioToolkitMainView::changePassword()
{
    if (!m_password.isEmpty()) {
        EnterPasswordDialog enter(this);
        if (Prompt::instance().exec(&enter) != QDialog::Accepted)
            return;
        if (!passwordsMatch(m_password, enter.password())) {
            Prompt::instance().warning(this, tr("password mismatch"), tr("password mismatch"));
            return;
        }
    }
    CreatePasswordDialog create(this);
    if (Prompt::instance().exec(&create) != QDialog::Accepted)
        return;
    m_password = create.password();
    Prompt::instance().information(
        this, tr("password changed"),
        tr("Password has been changed. Note that this may change the size of config file, which means you should may "
           "not able to download config file directly to device. But you can re-generate ufw/fw and download anyway."));
}

// --- Tool-bar actions of the configuration ---------------------------------------------

void AudioToolkitMainView::on_saveConfigActionTriggered()
{
    const QString path =
        Prompt::instance().saveFileName(this, tr("Save Config File"), QString(), tr("config file for device (*.bin)"));
    if (!path.isEmpty())
        saveConfigFile(path);
}

// The shared path of the three load actions. With runningCheck a running graph refuses the load
// before the file dialog opens. After a success every mode is resynced, since sending was off
// while the values changed.
void AudioToolkitMainView::loadFromFileAction(bool runningCheck, bool withParams, bool withGraph)
{
    if (runningCheck && m_runningGraph && m_runningGraph->isRunning()) {
        Prompt::instance().warning(this, tr("graph is running"), tr("cannot update graph structure when running the graph"));
        return;
    }
    const QString path = Prompt::instance().openFileName(this, tr("Select Config File"), QString(), tr("Cofig File (*.bin)"));
    if (path.isEmpty())
        return;
    QString reason;
    if (loadConfigFile(path, withParams, withGraph, &reason))
        resyncAllModes();
    else if (!reason.isEmpty())
        // What the check found says more than a guess at the kind of file.
        Prompt::instance().warning(this, tr("failed to load file"), tr("failed to load file %1: %2").arg(path, reason));
}

void AudioToolkitMainView::on_initModesFromConfigFile()
{
    loadFromFileAction(true, true, true);
}

void AudioToolkitMainView::on_initModesFromConfigFileWithoutParams()
{
    // Without the running check: if the load succeeds, discard stops a graph that runs on the
    // replaced modes.
    loadFromFileAction(false, false, true);
}

void AudioToolkitMainView::on_readParamsFromFileActionTriggered()
{
    loadFromFileAction(true, true, false);
}

bool AudioToolkitMainView::refuseWhenClosed()
{
    // A closed controller drops the request without a word, so nothing would ever
    // report back.
    if (!m_model->closed())
        return false;
    Prompt::instance().warning(this, tr("device not connected"), tr("device not connected"));
    return true;
}

void AudioToolkitMainView::on_writeToDeviceActionTriggered()
{
    on_write2ToDeviceActionTriggered();
}

void AudioToolkitMainView::on_write2ToDeviceActionTriggered()
{
    if (refuseWhenClosed())
        return;
    // Shared, so the bytes can outlive this method while the transfer runs.
    auto image = std::make_shared<QByteArray>();
    QString error;
    if (!buildImage(m_graphContexts, image.get(), &error)) {
        Prompt::instance().warning(this, tr("failed to write to device"), error);
        return;
    }
    // Disabled before the request is fired, so a failure reported at once still leaves the action
    // enabled. The finished, failed and connection-closed signals each enable it again.
    m_writeAction->setEnabled(false);
    // The data travels on the config-write channel, but the file id is the one that belongs to
    // m_channel.
    m_model->firePrepareWriteFile(DeviceChannel::kConfigFileWrite, configFileIdForChannel(m_channel), image);
}

void AudioToolkitMainView::on_readFromDeviceActionTriggered()
{
    if (refuseWhenClosed())
        return;
    readConfigFromDevice();
}

void AudioToolkitMainView::on_wipeFromDeviceActionTriggered()
{
    m_model->clearDeviceConfigFile(m_channel);
}

namespace {

// A transfer may be reported on the toolkit's own channel or on the one config files are written
// through. Reports for other channels belong to somebody else and must not enable the action or
// open a box.
bool isConfigTransferChannel(int channel)
{
    return channel == DeviceChannel::kAudioToolkit || channel == DeviceChannel::kConfigFileWrite;
}

} // namespace

void AudioToolkitMainView::on_infoWriteFileFinished(int channel, int fileId)
{
    Q_UNUSED(fileId)
    if (!isConfigTransferChannel(channel))
        return;
    m_writeAction->setEnabled(true);
    Prompt::instance().information(this, tr("ok"), tr("write to device finished"));
}

void AudioToolkitMainView::on_infoClearFileFinished(int channel, int fileId)
{
    Q_UNUSED(channel)
    Q_UNUSED(fileId)
}

void AudioToolkitMainView::on_infoWriteFileFailed(int channel, int fileId, const QString& message)
{
    Q_UNUSED(fileId)
    if (!isConfigTransferChannel(channel))
        return;
    m_writeAction->setEnabled(true);
    Prompt::instance().warning(this, tr("failed to write to device"), message);
}

// --- Graph JSON ------------------------------------------------------------------------

void AudioToolkitMainView::on_dumpActionTriggered()
{
    AudioToolkitGraphViewContext* context = currentContext();
    if (!context)
        return;
    const QString path = Prompt::instance().saveFileName(this, tr("save node info"), QString(), QStringLiteral("config (*.json)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!writeWhole(path, QJsonDocument(context->dumpGraph()).toJson(QJsonDocument::Indented), &error))
        Prompt::instance().warning(this, tr("failed to open file"), tr("open file %1 failed, error %2").arg(path, error));
}

void AudioToolkitMainView::on_loadActionTriggered()
{
    AudioToolkitGraphViewContext* context = currentContext();
    if (!context)
        return;
    const QString path = Prompt::instance().openFileName(this, tr("Select Config"), QString(), QStringLiteral("config (*.json)"));
    if (path.isEmpty())
        return;
    QByteArray bytes;
    QString why;
    if (!RegularFile::read(path, kMaxGraphJsonBytes, &bytes, &why)) {
        Prompt::instance().warning(this, tr("failed to open file"), tr("file %1, error %2").arg(path, why));
        return;
    }
    // The graph loader says itself what is wrong with the content.
    context->loadGraph(QJsonDocument::fromJson(bytes));
}

// --- Slots and A/B ---------------------------------------------------------------------

void AudioToolkitMainView::on_radioBtnChecked(bool checked)
{
    // Changes slots: keeps the present values in the slot left, then loads or resets those of the
    // slot entered. Going from A to B for the first time stores an image in slot 0, resets the
    // values, stores that as slot 1 and sets m_currentSlot to 1; going back stores slot 1 anew and
    // loads slot 0. The argument is unused, since the buttons themselves tell which one is
    // checked.
    Q_UNUSED(checked)
    int next = -1;
    for (size_t i = 0; i < m_slotButtons.size(); ++i) {
        if (m_slotButtons[i]->isChecked()) {
            next = int(i);
            break;
        }
    }
    if (next < 0 || next == m_currentSlot)
        return;
    QByteArray current;
    QString error;
    if (!buildImage(m_graphContexts, &current, &error)) {
        // What the modes hold could not be kept: stay on the slot that holds it.
        logImageRefused(error);
        checkSlotButton(m_currentSlot);
        return;
    }
    *m_slotImages[size_t(m_currentSlot)] = current;

    // Switched off here for both branches below and on again after them, which is why
    // loadConfigData is called with keepSending.
    m_model->setSendEnabled(m_channel, false);
    bool entered = true;
    // A reference into the slot itself. It is loaded without graphs, and must be: a load with
    // graphs runs resetSlots, which would empty this very array during the load.
    QByteArray& image = *m_slotImages[size_t(next)];
    if (!image.isEmpty()) {
        // A refused password or image leaves the values of the slot left.
        entered = loadConfigData(image, true, true, false);
    } else {
        // A slot entered for the first time starts from the default values. If their image cannot
        // be built this is logged and the slot is entered all the same.
        for (const auto& mode : m_modes)
            mode->registry()->resetAll();
        if (!buildImage(m_graphContexts, &image, &error))
            logImageRefused(error);
    }
    // Before the return below, so a refused slot does not leave the channel silent.
    m_model->setSendEnabled(m_channel, true);
    if (!entered) {
        checkSlotButton(m_currentSlot);
        return;
    }
    m_currentSlot = next;

    // With the box ticked, all modes go out in one resync and no mode change is fired, as the
    // current mode is still the same. Otherwise just the current mode is sent, followed by its
    // number.
    if (m_abSwitchAllCheckBox->isChecked()) {
        resyncAllModes();
        return;
    }
    const int index = m_tabWidget->currentIndex();
    if (index < 0 || index >= int(m_modes.size()))
        return;
    ModeContext* mode = m_modes[size_t(index)].get();
    sendModeValues(mode);
    m_model->fireChangeMode(m_channel, mode->seq());
}

void AudioToolkitMainView::on_abswitchAllModeChecked(bool checked)
{
    // Both ticking and unticking send every mode. After ticking, on_currentTabChanged depends on
    // this, because it then fires the mode change without values.
    Q_UNUSED(checked)
    resyncAllModes();
}
