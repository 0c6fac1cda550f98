#include "atkui/AudioToolkitMainView.h"

#include "app/EnterPasswordDialog.h"
#include "app/SelectAtkModeDialog.h"
#include "atk/AtkNodeContext.h"
#include "atkui/AudioToolkitNodeTreeWidget.h"
#include "atkui/CheckableTabWidget.h"
#include "atkui/EnterModeNameDialog.h"
#include "atkui/GraphCanvas.h"
#include "atkui/GraphViewContext.h"
#include "comm/DeviceChannels.h"
#include "model/GlobalModel.h"
#include "platform/Prompt.h"
#include "values/ModeContext.h"
#include "values/ValueRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

struct ActionRow
{
    const char* text;
    const char* icon;
    const char* toolTip;
    void (AudioToolkitMainView::*slot)();
};

} // namespace

AudioToolkitMainView::AudioToolkitMainView(QWidget* parent, GlobalModel* controller)
    : QWidget(parent), m_model(controller ? controller : GlobalModel::instance()),
      m_channel(DeviceChannel::kAudioToolkit)
{
    auto* layout = new QVBoxLayout;
    m_tabWidget = new CheckableTabWidget;
    appendMode(0, tr("Test"));
    buildToolBar();

    auto* splitter = new QSplitter(Qt::Horizontal);
    m_palette = new AudioToolkitNodeTreeWidget;
    splitter->addWidget(m_palette);
    splitter->addWidget(m_tabWidget);
    layout->addWidget(m_toolBar);
    layout->addWidget(splitter);
    connect(m_tabWidget, &QTabWidget::currentChanged, this, &AudioToolkitMainView::on_currentTabChanged);
    m_palette->hide();
    setLayout(layout);
}

AudioToolkitMainView::~AudioToolkitMainView()
{
    if (m_runningGraph)
        m_runningGraph->stop();
    // The pages are the contexts' views: take them off the tabs before the contexts go.
    while (!m_modes.empty())
        removeMode(int(m_modes.size()) - 1);
}

void AudioToolkitMainView::buildToolBar()
{
    m_toolBar = new QToolBar;
    using V = AudioToolkitMainView;
    // Run, Stop, Dump, Load, Load (without params), Add, Remove and Edit Mode are
    // kept but not shown.
    const ActionRow hidden[] = {
        {QT_TR_NOOP("Run"), ":/pic/run.png", QT_TR_NOOP("Check and run current graph"), &V::on_runActionTriggered},
        {QT_TR_NOOP("Stop"), ":/pic/stop.png", QT_TR_NOOP("Stop current graph"), &V::on_stopActionTriggered},
        {QT_TR_NOOP("Dump"), ":/pic/icon_save_photo.png", QT_TR_NOOP("Dump current graph"), nullptr},
        {QT_TR_NOOP("Load"), ":/pic/icon_add_photo.png", QT_TR_NOOP("Load graph"), nullptr},
        {QT_TR_NOOP("Load"), ":/pic/arr_up.png", QT_TR_NOOP("Load Bin (without params)"), nullptr},
        {QT_TR_NOOP("Add Mode"), ":/pic/icon_add_mode.png", QT_TR_NOOP("Add a new mode"), &V::on_addNewModeActionTriggered},
        {QT_TR_NOOP("Remove Mode"), ":/pic/icon_delete_mode.png", QT_TR_NOOP("Remove a new mode"),
         &V::on_removeModeActionTriggered},
        {QT_TR_NOOP("Edit Mode"), ":/pic/icon_edit_mode.png", QT_TR_NOOP("Edit current mode"), &V::on_editModeActionTriggered},
    };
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
    m_runAction = hiddenActions[0];
    m_stopAction = hiddenActions[1];
    m_stopAction->setEnabled(false);

    auto add = [this, &make](const ActionRow& row) {
        QAction* action = make(row);
        m_toolBar->addAction(action);
        return action;
    };
    m_toolBar->addWidget(new QLabel(tr("File:")));
    add({QT_TR_NOOP("Load Bin"), ":/pic/icon_load_file.png", QT_TR_NOOP("Load modes from config file"), nullptr});
    add({QT_TR_NOOP("Save Config"), ":/pic/icon_save_file.png", QT_TR_NOOP("Save config to file"), nullptr});
    add({QT_TR_NOOP("Read Params Only from File"), ":/pic/icon_read_device.png", QT_TR_NOOP("Read Params from File"),
         nullptr});
    m_toolBar->addSeparator();
    m_toolBar->addWidget(new QLabel(tr("Device:")));
    m_writeAction = add({QT_TR_NOOP("Write to Device"), ":/pic/icon_write_device_red.png",
                         QT_TR_NOOP("Write Config File to Device"), nullptr});
    add({QT_TR_NOOP("Read from Device"), ":/pic/icon_read_device_blue.png", QT_TR_NOOP("Read Config File from Device"),
         nullptr});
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
    m_snapNameCheckBox = new QCheckBox(tr("snap name"));
    m_toolBar->addWidget(m_snapNameCheckBox);
    m_toolBar->addSeparator();
    m_toolBar->addWidget(new QLabel(tr("Configs:")));
    for (const char* letter : {"A", "B", "C", "D", "E", "F"}) {
        auto* button = new QRadioButton(QString::fromLatin1(letter));
        m_toolBar->addWidget(button);
        m_slotButtons.push_back(button);
        m_slotImages.push_back(std::make_shared<QByteArray>());
    }
    m_slotButtons.front()->setChecked(true);
    m_abSwitchAllCheckBox = new QCheckBox(tr("A/B Switch All Mode"));
    m_toolBar->addWidget(m_abSwitchAllCheckBox);
    m_toolBar->addSeparator();
}

void AudioToolkitMainView::appendMode(int seq, const QString& name)
{
    auto mode = std::make_shared<ModeContext>(seq, name);
    auto context = std::make_shared<AudioToolkitGraphViewContext>(mode, m_model);
    m_modes.push_back(mode);
    m_graphContexts.push_back(context);
    QSignalBlocker block(m_tabWidget);
    m_tabWidget->addTab(context->view(), name);
}

void AudioToolkitMainView::clearModes()
{
    if (m_modes.empty())
        return;
    m_model->closeAllDialogs();
    while (!m_modes.empty())
        removeMode(int(m_modes.size()) - 1);
    m_password.clear();
    for (QRadioButton* button : m_slotButtons) {
        QSignalBlocker block(button);
        button->setChecked(button == m_slotButtons.front());
    }
    m_currentSlot = 0;
    for (auto& image : m_slotImages)
        image->clear();
}

void AudioToolkitMainView::removeMode(int index)
{
    if (index < 0 || index >= int(m_modes.size()))
        return;
    m_graphContexts[size_t(index)]->clearGraph();
    {
        QSignalBlocker block(m_tabWidget);
        m_tabWidget->removeTab(index);
    }
    m_graphContexts.erase(m_graphContexts.begin() + index);
    m_modes.erase(m_modes.begin() + index);
}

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
    m_model->fireResyncStart(m_channel);
    for (const auto& group : mode->registry()->groups())
        m_model->sendValue(m_channel, group.get());
    m_model->fireResyncFinished(m_channel);
}

// --- Loader actions ----------------------------------------------------------------

void AudioToolkitMainView::addMode(int seq)
{
    appendMode(seq, tr("Mode %1").arg(seq));
}

bool AudioToolkitMainView::setModeName(unsigned index, const QString& name)
{
    if (index >= m_modes.size())
        return false;
    m_modes[index]->setName(name);
    m_tabWidget->setTabText(int(index), name);
    return true;
}

bool AudioToolkitMainView::loadModeGraph(unsigned index, const uchar* data, int* pos, int end)
{
    if (index >= m_graphContexts.size())
        return false;
    return m_graphContexts[index]->readGraphBlock(data, pos, end);
}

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
        EnterPasswordDialog dialog(this);
        if (Prompt::instance().exec(&dialog) != QDialog::Accepted)
            return false;
        if (passwordsMatch(password, dialog.password()))
            return true;
    }
}

// --- Tool-bar actions ----------------------------------------------------------------

void AudioToolkitMainView::on_runActionTriggered()
{
    AudioToolkitGraphViewContext* context = currentContext();
    if (!context)
        return;
    QString message;
    if (!context->graph()->start(&message)) {
        Prompt::instance().warning(this, tr("Failed to run"), tr("Failed to run: %1").arg(message));
        return;
    }
    m_runAction->setEnabled(false);
    m_stopAction->setEnabled(true);
    m_runningGraph = context->graph();
}

void AudioToolkitMainView::on_stopActionTriggered()
{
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

void AudioToolkitMainView::on_copyParamsActionTriggered()
{
    const int current = m_tabWidget->currentIndex();
    if (m_modes.size() < 2 || current < 0 || current >= int(m_modes.size())) {
        Prompt::instance().warning(this, tr("nothing to copy"), tr("no other modes to copy"));
        return;
    }
    std::vector<std::pair<QString, int>> others;
    for (size_t i = 0; i < m_modes.size(); ++i) {
        if (int(i) != current)
            others.emplace_back(m_modes[i]->name(), int(i));
    }
    SelectAtkModeDialog dialog(others);
    if (Prompt::instance().exec(&dialog) != QDialog::Accepted)
        return;
    const int chosen = dialog.selectedModeId();
    if (chosen < 0 || chosen >= int(m_modes.size()))
        return;
    m_modes[size_t(current)]->registry()->copyValuesFrom(*m_modes[size_t(chosen)]->registry());
    Prompt::instance().information(this, tr("copy finished"), tr("copy finished"));
}

void AudioToolkitMainView::on_currentTabChanged(int index)
{
    if (index < 0 || index >= int(m_modes.size()))
        return;
    ModeContext* mode = m_modes[size_t(index)].get();
    if (!m_abSwitchAllCheckBox->isChecked())
        sendModeValues(mode);
    m_model->fireChangeMode(m_channel, mode->seq());
}
