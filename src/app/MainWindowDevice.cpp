// MainWindow: what the controller reports about the device, and keeping the device in
// step while the window is open (offline and back, resend and resynchronisation, the
// password prompt, configuration-file transfer results, the device actions of the menus).
#include "app/MainWindow.h"

#include "comm/DeviceChannels.h"
#include "app/Autosave.h"
#include "app/InputPasswordDialog.h"
#include "app/SysInfoText.h"
#include "atkui/AudioToolkitMainView.h"
#include "effects/AudioEffectView.h"
#include "model/GlobalModel.h"
#include "platform/Prompt.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

namespace {

using DeviceChannel::isEffectChannel;

// The channels whose views are taken offline, resent and enabled again by the window.
bool isResyncedChannel(int channel)
{
    return isEffectChannel(channel) || channel == DeviceChannel::kAudioToolkit;
}

// The channels a configuration-file write of the effect view reports on: its own, or
// the flash chain's.
bool isEffectWriteChannel(int channel)
{
    return isEffectChannel(channel) || channel == DeviceChannel::kConfigFileWrite;
}

} // namespace

void MainWindow::setupDeviceHandling()
{
    if (m_model) {
        GlobalModel* model = m_model;
        connect(model, &GlobalModel::infoRequiredPassword, this, &MainWindow::on_passwordRequired);
        connect(model, &GlobalModel::infoInitialSyncFinished, this, &MainWindow::continueInitialSync);
        connect(model, &GlobalModel::infoAskForResend, this, &MainWindow::on_infoAskForResend);
        connect(model, &GlobalModel::infoResendReady, this, &MainWindow::on_infoResendReady);
        connect(model, &GlobalModel::infoResendFinished, this, &MainWindow::on_infoResendFinished);
        connect(model, &GlobalModel::infoDeviceOffline, this, &MainWindow::on_infoDeviceOffline);
        connect(model, &GlobalModel::infoDeviceOnline, this, &MainWindow::on_infoDeviceOnline);
        connect(model, &GlobalModel::infoWriteFileFinished, this, &MainWindow::on_infoWriteFileFinished);
        connect(model, &GlobalModel::infoWriteFileFailed, this, &MainWindow::on_infoWriteFileFailed);
        connect(model, &GlobalModel::infoClearFileFinished, this, &MainWindow::on_infoClearFileFinished);
        connect(model, &GlobalModel::infoFailedWriteFileContent, this, &MainWindow::on_infoFailedWriteFileContent);
        connect(model, &GlobalModel::infoConfigFileRead, this, &MainWindow::on_infoConfigFileRead);
        connect(model, &GlobalModel::sysInfoUpdate, this, &MainWindow::on_sysInfoUpdate);
        connect(model, &GlobalModel::sysInfoNotSupported, this, &MainWindow::on_sysInfoNotSupported);
        connect(model, &GlobalModel::infoResyncStart, this, &MainWindow::on_infoResyncStart);
        connect(model, &GlobalModel::infoResyncFinished, this, &MainWindow::on_infoResyncFinished);
        connect(model, &GlobalModel::infoResyncFinishedFailed, this, &MainWindow::on_infoResyncFinishedFailed);
        // A refused password or a closed context ends a resend cycle that cannot finish.
        connect(model, &GlobalModel::infoInvalidPassword, this, &MainWindow::endResend);
        connect(model, &GlobalModel::infoCurrentContextClosed, this, &MainWindow::endResend);

        // Unplugging the device resets the model before any offline report could
        // come: the autosave is written while the model is still complete.
        QPointer<MainWindow> self(this);
        model->setContextClosingHook([self] {
            if (!self)
                return;
            self->m_closingSaveError.clear();
            self->m_closingSave = self->saveAutosave(&self->m_closingSaveError);
            if (self->m_closingSave == AutosaveOutcome::Failed)
                self->on_commandFailed(self->autosaveFailedText(self->m_closingSaveError));
        });
        // A device without a configuration file would get the tool's values at once,
        // and the autosave's a moment later: the question comes first.
        model->setInitialWriteHoldHook([self](int channel) { return self && self->autosaveOffered(channel); });
        connect(model, &GlobalModel::infoContextLost, this, &MainWindow::reportContextLost);
    }

    connect(m_actionReset, &QAction::triggered, this, &MainWindow::on_actionReset_triggered);
    connect(m_actionReset_All_Mode, &QAction::triggered, this, &MainWindow::on_actionReset_All_Mode_triggered);
    connect(m_actionReopen_Serial_Port, &QAction::triggered, this, &MainWindow::on_actionReopen_Serial_Port_triggered);
    connect(m_actionEnable_SysInfo_Detect, &QAction::triggered, this,
            &MainWindow::on_action_enable_sysinfo_query_triggered);
    connect(m_actionEnable_Saving_Disabled_EQ_Point_Data, &QAction::triggered, this,
            &MainWindow::on_actionEnable_Saving_Disabled_EQ_Point_Data_triggered);
}

AudioEffectView* MainWindow::effectView() const
{
    if (!isEffectChannel(m_channel))
        return nullptr;
    return m_tabType ? m_tabType->findChild<AudioEffectView*>() : nullptr;
}

void MainWindow::endResend()
{
    m_resendInProgress = false;
    if (m_resyncNotice)
        m_resyncNotice->close();
}

// --- Initial synchronisation ---------------------------------------------------------------

void MainWindow::continueInitialSync(int channel)
{
    Q_UNUSED(channel)
    if (m_channel == kMultiChannel || !m_model)
        return;
    // A configuration given on the command line goes to the device instead of being
    // read from it.
    if (m_atkView && m_model->skipDeviceConfigRead())
        m_atkView->resyncAllModes();
    if (m_model->closed())
        return;
    if (m_model->firstSyncAfterOpen()) {
        // Cleared first: the question below runs a nested event loop.
        m_model->setFirstSyncAfterOpen(false);
        // One set of values reaches the device: the autosave's, or else those the
        // synchronisation held back for the question.
        if (restoreAutosave(m_channel))
            m_model->takeHeldInitialWrite(m_channel);
        else
            writeHeldInitialValues();
    }
}

void MainWindow::reportContextLost(const QString& portName)
{
    // An unattended recording reports the end of its run itself.
    if (m_exitOnCommandFailure)
        return;
    const QString path = QFileInfo(Autosave::fileName()).absoluteFilePath();
    QString text;
    if (!effectView() && !m_atkView) {
        text = tr("the port %1 was closed").arg(portName);
    } else {
        switch (m_closingSave) {
        case AutosaveOutcome::Written:
            text = tr("the port %1 was closed; the last values are kept in %2").arg(portName, path);
            break;
        case AutosaveOutcome::Failed:
            text = tr("the port %1 was closed; the last values could not be saved to %2: %3")
                       .arg(portName, path, m_closingSaveError);
            break;
        case AutosaveOutcome::NotDue:
            text = tr("the port %1 was closed before the device's configuration was read; nothing was saved")
                       .arg(portName);
            break;
        }
    }
    m_closingSave = AutosaveOutcome::NotDue;
    on_commandFailed(text);
    // Shown once the port list (or the result) that closed the context is handled.
    QTimer::singleShot(0, this, [this, text] { Prompt::instance().warning(this, tr("device offline"), text); });
}

// --- System information ----------------------------------------------------------------------

void MainWindow::on_sysInfoUpdate(QByteArray qbaData)
{
    m_sysInfo->setText(formatSysInfo(qbaData));
}

void MainWindow::on_sysInfoNotSupported()
{
    m_actionEnable_SysInfo_Detect->setChecked(false);
    m_sysInfo->clear();
}

void MainWindow::on_action_enable_sysinfo_query_triggered()
{
    m_sysInfo->clear();
}

// --- Offline and online --------------------------------------------------------------------------

void MainWindow::on_infoDeviceOffline(int channel)
{
    qDebug() << "on_infoDeviceOffline";
    // A new offline spell: a resend cycle that was under way cannot finish any more.
    endResend();
    // Everything is written before the first box: the user may never press OK.
    writeAutosave();
    QString offlineImageText;
    if (channel == DeviceChannel::kEqConfig || channel == DeviceChannel::kEffects) {
        if (AudioEffectView* view = effectView()) {
            view->setEnabled(false);
            QString error;
            // The box says the configuration was saved only when it was.
            if (!m_model || m_model->modes(m_channel).empty()) {
                appendLog(tr("failed to write %1: %2").arg(Autosave::offlineImageName(), tr("no configuration")));
            } else if (view->writeConfigFile(Autosave::offlineImageName(), &error)) {
                offlineImageText = tr("current configuration save to file %1").arg(Autosave::offlineImageName());
            } else {
                offlineImageText = tr("failed to write %1: %2").arg(Autosave::offlineImageName(), error);
                appendLog(offlineImageText);
            }
        }
    }
    if (channel == DeviceChannel::kAudioToolkit && m_atkView) {
        m_atkView->setEnabled(false);
        // The view warns itself when the file cannot be written; the box says the
        // configuration was saved only when it was.
        if (m_atkView->saveConfigFile(Autosave::offlineImageName()))
            offlineImageText = tr("current configuration save to file %1").arg(Autosave::offlineImageName());
        else
            appendLog(tr("failed to write %1").arg(Autosave::offlineImageName()));
    }
    Prompt::instance().warning(this, tr("device offline"), tr("device offline, data may be out of sync"));
    if (!offlineImageText.isEmpty())
        Prompt::instance().warning(this, tr("device offline"), offlineImageText);
    if (m_model)
        m_model->closeAllDialogs();
}

void MainWindow::on_infoDeviceOnline(int channel)
{
    if (isEffectChannel(channel)) {
        if (AudioEffectView* view = effectView())
            view->setEnabled(true);
    }
    if (channel == DeviceChannel::kAudioToolkit && m_atkView)
        m_atkView->setEnabled(true);
}

// --- Resend and resynchronisation -------------------------------------------------------------

void MainWindow::on_infoAskForResend(int channel)
{
    // The poll goes on while a password prompt or the question is open; a device that
    // keeps asking must not stack prompts and reopens.
    if (m_resendInProgress || !m_model)
        return;
    m_model->fireReOpenPort();
    if (isEffectChannel(channel)) {
        m_resendInProgress = true;
        m_model->fireQueryPasswordRequired(channel, 1);
        if (AudioEffectView* view = effectView())
            view->setEnabled(false);
        return;
    }
    if (channel == DeviceChannel::kAudioToolkit) {
        m_resendInProgress = true;
        const auto answer = Prompt::instance().question(
            this, windowTitle(), tr("Please confirm whether to synchronize the last data to the device?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes) {
            if (m_atkView)
                m_atkView->setEnabled(false);
            on_infoResendReady(channel);
        } else {
            // Declined: the device's configuration replaces the tool's.
            endResend();
            if (m_atkView)
                m_atkView->readConfigFromDevice();
        }
    }
}

void MainWindow::on_infoResendReady(int channel)
{
    if (!m_model || !isResyncedChannel(channel))
        return;
    if (isEffectChannel(channel))
        m_model->resendChannelValues(m_channel);
    if (channel == DeviceChannel::kAudioToolkit && m_atkView)
        m_atkView->resyncAllModes();
    m_model->fireNoop(channel);
    // This runs inside the handling of a result: a modal box here would hold the
    // command pump, and with it the writes it announces, until the user answered.
    if (!m_resyncNotice)
        m_resyncNotice = Prompt::instance().notice(
            this, tr("resyncing"), tr("resyncing with device, editing is disabled, please wait until finished"));
}

void MainWindow::on_infoResendFinished(int channel)
{
    if (!isResyncedChannel(channel))
        return;
    endResend();
    // Asked once the result handling has returned, so that the poll goes on meanwhile.
    QTimer::singleShot(0, this, [this] {
        Prompt::instance().information(this, tr("sync finished"), tr("already resync with device"));
    });
    if (isEffectChannel(channel)) {
        if (AudioEffectView* view = effectView())
            view->setEnabled(true);
    }
    if (channel == DeviceChannel::kAudioToolkit && m_atkView)
        m_atkView->setEnabled(true);
    statusBar()->setStyleSheet(QStringLiteral("color: green"));
    statusBar()->showMessage(tr("synced"));
}

void MainWindow::on_infoResyncStart(int channel)
{
    if (channel != DeviceChannel::kAudioToolkit || !m_atkView)
        return;
    m_atkView->setEnabled(false);
    // Shown disabled at once. A repaint, not an event loop: this runs inside the
    // handling of a result, which must not be entered again.
    m_atkView->repaint();
}

void MainWindow::on_infoResyncFinished(int channel)
{
    if (channel == DeviceChannel::kAudioToolkit && m_atkView)
        m_atkView->setEnabled(true);
}

void MainWindow::on_infoResyncFinishedFailed(int channel)
{
    on_infoResyncFinished(channel);
}

// --- Device password ------------------------------------------------------------------------------

void MainWindow::on_passwordRequired(int channel, int tag)
{
    if (!m_model)
        return;
    InputPasswordDialog dialog;
    if (dialog.exec() == QDialog::Accepted) {
        // Handed on as typed; not kept here.
        m_model->fireQueryPasswordValid(channel, tag, dialog.password());
    } else {
        endResend();
        m_model->reportInvalidPassword(channel);
    }
}

// --- Configuration file transfer results -----------------------------------------------------------

void MainWindow::on_infoWriteFileFinished(int channel, int fileId)
{
    Q_UNUSED(fileId)
    AudioEffectView* view = effectView();
    if (!view) {
        writeAutosave();
        return;
    }
    if (!isEffectWriteChannel(channel))
        return;
    Prompt::instance().information(this, tr("ok"), tr("write to device finished"));
    view->setSaveConfigButtonEnabled(true);
    writeAutosave();
}

void MainWindow::on_infoWriteFileFailed(int channel, int fileId, QString msg)
{
    Q_UNUSED(fileId)
    AudioEffectView* view = effectView();
    if (!view || !isEffectWriteChannel(channel))
        return;
    Prompt::instance().warning(this, tr("failed to write to device"), msg);
    const bool threaded = m_model && (m_model->isAsyncSerial() || m_model->isBluetoothSerial() || m_model->isProxyMode());
    view->setSaveConfigButtonVisible(threaded);
    // The button was disabled when the write started; the user may try again.
    view->setSaveConfigButtonEnabled(true);
}

void MainWindow::on_infoFailedWriteFileContent(int channel, int fileId, int offset, int size)
{
    Q_UNUSED(channel)
    Prompt::instance().warning(this, tr("failed to write file to device"),
                               tr("failed to write file to device, file id=%1, size=%2, stop at offset=%3")
                                   .arg(fileId)
                                   .arg(size)
                                   .arg(offset));
}

void MainWindow::on_infoClearFileFinished(int channel, int fileId)
{
    Q_UNUSED(channel)
    Q_UNUSED(fileId)
    if (AudioEffectView* view = effectView())
        view->setClearConfigButtonEnabled(true);
}

void MainWindow::on_infoConfigFileRead(int channel, int fileId, QByteArray buf)
{
    Q_UNUSED(fileId)
    if ((channel != DeviceChannel::kAudioToolkit && channel != DeviceChannel::kConfigFileWrite) || !m_atkView)
        return;
    m_atkView->setEnabled(true);
    if (m_atkView->loadConfigData(buf, true, false, true)) {
        on_commandSuccessed(tr("parse config successed"));
        m_atkView->resyncAllModes();
    } else {
        on_commandFailed(tr("failed to parse config file"));
    }
}

// --- Menu actions on the device ---------------------------------------------------------------------

void MainWindow::on_actionReset_triggered()
{
    if (m_atkView)
        m_atkView->resetCurrentModeValues();
    else if (m_model)
        m_model->resetCurrentMode(m_channel);
}

void MainWindow::on_actionReset_All_Mode_triggered()
{
    if (m_atkView)
        m_atkView->resetAllModeValues();
    else if (m_model)
        m_model->resetAllModes(m_channel);
}

void MainWindow::on_actionReopen_Serial_Port_triggered()
{
    if (m_model)
        m_model->fireReOpenPort();
}

void MainWindow::on_actionEnable_Saving_Disabled_EQ_Point_Data_triggered(bool checked)
{
    if (m_model)
        m_model->setSaveDisabledEQPoints(checked);
}
