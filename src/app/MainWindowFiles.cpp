// MainWindow: the window's own files (the autosave, offline UI settings, the SDK list of
// the offline box, firmware files opened for offline editing, the flash backup of an
// interrupted write) and the file actions of the menus that go to the channel's view.
#include "app/MainWindow.h"

#include "comm/DeviceChannels.h"
#include "app/Autosave.h"
#include "atkui/AudioToolkitMainView.h"
#include "app/ModifyOfflineSettingDialog.h"
#include "app/WorkType.h"
#include "effects/AudioEffectView.h"
#include "model/ChipConfig.h"
#include "model/ChipConfigJson.h"
#include "model/FlashBackup.h"
#include "model/GlobalModel.h"
#include "platform/FileLimits.h"
#include "platform/FileSaver.h"
#include "platform/Prompt.h"
#include "platform/RegularFile.h"
#include "record/touch/TouchDebugForm.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>

#include <memory>

namespace {

// Offline UI settings and chip descriptions are small; a larger file is not read.
constexpr qint64 kMaxSettingsFileBytes = FileLimits::kSettingsJsonBytes;


} // namespace

// The SDK list is loaded after the connections on purpose: filling the version box emits
// currentIndexChanged, and that signal is what puts the first description into the readme field.
// Loaded earlier, the list would appear with no readme until the user picked another version.
void MainWindow::setupFileActions()
{
    connect(m_actionExport_Firmware_Settings, &QAction::triggered, this,
            &MainWindow::on_actionExport_Firmware_Settings_triggered);
    connect(m_actionImport_Firmware_Settings, &QAction::triggered, this,
            &MainWindow::on_actionImport_Firmware_Settings_triggered);
    connect(m_actionLoad_Effect_File, &QAction::triggered, this, &MainWindow::on_actionLoad_Effect_File_triggered);
    connect(m_actionSave_Effect_File, &QAction::triggered, this, &MainWindow::on_actionSave_Effect_File_triggered);
    connect(m_actionContinue_Write_Config_File, &QAction::triggered, this,
            &MainWindow::on_actionContinue_Write_Config_File_triggered);
    connect(m_actionSet_Password, &QAction::triggered, this, &MainWindow::on_actionSet_Password_triggered);
    // QOverload picks the int form of currentIndexChanged; in Qt 5 the signal also exists with a
    // QString argument, and the plain member pointer would be ambiguous.
    connect(m_boxSelectSDKVersion, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::on_boxSelectSDKVersion_currentIndexChanged);
    connect(m_boxSelectVersion, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::on_boxSelectVersion_currentIndexChanged);
    connect(m_btnSelectSDKAndOffline, &QPushButton::clicked, this, &MainWindow::on_btnSelectSDKAndOffline_clicked);
    connect(m_btnOpenFirmwareAndOfflineEdit, &QPushButton::clicked, this,
            &MainWindow::on_btnOpenFirmwareAndOfflineEdit_clicked);
    connect(m_btnSelectMultipleDataProcess, &QPushButton::clicked, this,
            &MainWindow::on_btnSelectMultipleDataProcess_clicked);

    // Both the pointer and its first character are tested, so a work type with a null or an empty
    // list name leaves the boxes unfilled.
    if (m_workType && m_workType->sdkList && *m_workType->sdkList)
        loadSdkList(QString::fromLatin1(m_workType->sdkList));
}

// --- Autosave ----------------------------------------------------------------------------------

MainWindow::AutosaveOutcome MainWindow::saveAutosave(QString* error)
{
    // Nothing without a device context (offline editing, no port opened), and nothing
    // before the device's configuration was read: a half-read model would replace the
    // last good autosave before it was offered.
    if (!m_model || m_model->closed() || m_model->firstSyncAfterOpen())
        return AutosaveOutcome::NotDue;
    // From here on the result is Written or Failed, except for an effect window that has no view
    // or no modes yet. The error pointer must not be null, because the toolkit branch writes its
    // message straight through it.
    QByteArray image;
    bool built = false;
    if (m_atkView) {
        std::unique_ptr<QIODevice> buffer = m_atkView->createConfigFileBuffer();
        // Rewound before reading: readAll() starts at the current position, which need not be the
        // beginning after the view has filled the buffer.
        if (buffer && buffer->seek(0)) {
            image = buffer->readAll();
            built = true;
        } else {
            *error = tr("the configuration cannot be written");
        }
    } else {
        // No view or an empty mode list means there is nothing worth keeping, so this counts as
        // NotDue and raises no error message.
        AudioEffectView* view = effectView();
        if (!view || m_model->modes(m_channel).empty())
            return AutosaveOutcome::NotDue;
        built = view->buildConfigImage(&image, error);
    }
    // The short circuit matters: when no image could be built, Autosave::write() is not called and
    // the file from the last good save stays in place.
    if (!built || !Autosave::write(Autosave::fileName(), m_channel, image, error))
        return AutosaveOutcome::Failed;
    return AutosaveOutcome::Written;
}

// Shared by writeAutosave() and the context-closing hook, so both report a failure in the same
// words. The two-argument arg() replaces both markers in one pass, so a file name that contains
// "%2" is not itself substituted.
QString MainWindow::autosaveFailedText(const QString& error) const
{
    return tr("failed to write autosave file %1: %2").arg(Autosave::fileName(), error);
}

// Returns false only for a save that was tried and failed. NotDue counts as success, so callers
// may use this at any moment, also with no device open.
bool MainWindow::writeAutosave()
{
    QString error;
    if (saveAutosave(&error) != AutosaveOutcome::Failed)
        return true;
    // Red in the status bar as well as in the log: the edits are not where the user
    // expects them.
    on_commandFailed(autosaveFailedText(error));
    return false;
}

// Answers the model's initial-write hold hook set in setupDeviceHandling(). It tests only that the
// file can be read and decoded; version and channel are compared later in restoreAutosave(). A
// file from another channel therefore still holds the values back, and continueInitialSync() sends
// them through writeHeldInitialValues() once the restore has returned false.
bool MainWindow::autosaveOffered(int channel) const
{
    QByteArray bytes;
    Autosave::Content content;
    return channel == m_channel && effectView() && Autosave::read(Autosave::fileName(), &bytes)
        && Autosave::decode(bytes, &content);
}

void MainWindow::writeHeldInitialValues()
{
    // The take call tells whether the synchronisation held anything back for this channel. If it
    // did not, nothing is sent, so a device that already had its configuration is not written a
    // second time.
    if (!m_model || !m_model->takeHeldInitialWrite(m_channel))
        return;
    m_model->resendChannelValues(m_channel);
    // Runs after the values have been resent, in the same order as at the end of
    // restoreAutosave(). Other effect channels get the values alone.
    if (m_channel == DeviceChannel::kEqConfig || m_channel == DeviceChannel::kEffects)
        m_model->reapplyCurrentMode(m_channel);
}

// The result tells continueInitialSync() what is still owed to the device. True means the values
// were resent here and the held write must be dropped; false means that any held values still have
// to go out. False thus covers a missing file, a declined question and a mismatch, and also the
// toolkit branch whatever its outcome.
bool MainWindow::restoreAutosave(int channel)
{
    const QString name = Autosave::fileName();
    QByteArray bytes;
    Autosave::Content content;
    // Read before asking: the file may be rewritten while the question is open.
    if (!Autosave::read(name, &bytes) || !Autosave::decode(bytes, &content))
        return false;
    if (Prompt::instance().question(this, windowTitle(),
                                    tr("Please confirm whether to synchronize the last automatically saved data to "
                                       "the device?"),
                                    QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return false;
    // Checked after the user has agreed, so a mismatch is reported in the log with both channel
    // numbers instead of the question silently not appearing.
    if (content.version != Autosave::kVersion || content.channel != channel) {
        appendLog(tr("invalid audio save file %1, file ver=%2 channel=%3, current channel %4")
                      .arg(name)
                      .arg(content.version)
                      .arg(content.channel)
                      .arg(channel));
        return false;
    }
    if (channel == DeviceChannel::kAudioToolkit && m_atkView) {
        if (m_atkView->loadAutosave(content.image)) {
            appendLog(tr("load auto save file %1 ... ok").arg(name));
        } else {
            appendLog(tr("failed to load auto save file %1").arg(name));
            Prompt::instance().critical(this, windowTitle(),
                                        tr("the last automatically saved file does not match the current device"));
            // The refused autosave leaves the view without values to show for this device, so they
            // are read from the device instead.
            m_atkView->readConfigFromDevice();
        }
        // False even after a successful load: the toolkit view handles its own values, and
        // autosaveOffered() holds a write back only where there is an effect view.
        return false;
    }
    // The context may have gone while the question was open.
    if (!m_model || !DeviceChannel::isEffectChannel(channel) || m_model->closed())
        return false;
    // All or nothing: a refused image leaves the values as they were, and the resend
    // below then only repeats them.
    if (m_model->applyConfigContent(channel, false, content.image))
        on_commandSuccessed(tr("load auto save file %1 ... ok").arg(name));
    else
        appendLog(tr("failed to load auto save file %1").arg(name));
    m_model->resendChannelValues(channel);
    if (channel == DeviceChannel::kEqConfig || channel == DeviceChannel::kEffects)
        m_model->reapplyCurrentMode(channel);
    // True even when the image was refused, because the resend above has already delivered the
    // current values. Returning false would make the caller send the held ones as well.
    return true;
}

// --- Offline UI settings -------------------------------------------------------------------------

void MainWindow::showInvalidFileWarning(const QString& text)
{
    Prompt::instance().warning(this, tr("Invalid File"), text, QMessageBox::Ok);
}

// Runs a chain of checks in which each failure shows its own message and returns false. The model
// is first changed by parseChipConfig() near the end, so a file rejected earlier leaves it
// untouched. True means the model accepted the settings.
bool MainWindow::loadOfflineUiSettings(const QString& path, bool askEdit)
{
    QByteArray bytes;
    QString why;
    if (!RegularFile::read(path, kMaxSettingsFileBytes, &bytes, &why)) {
        Prompt::instance().warning(this, tr("Open File Failed"), tr("Failed to Open File %1: Error %2").arg(path, why));
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        showInvalidFileWarning(
            tr("Failed to Parse File, Error %1 at Offset %2").arg(parseError.errorString()).arg(parseError.offset));
        return false;
    }
    // object() gives an empty object when the document's top level is an array, so such a file
    // ends in the "Missing Field" warning below.
    const QJsonObject top = doc.object();
    if (!top.contains(QLatin1String("ver")) || !top.contains(QLatin1String("data"))
        || !top.contains(QLatin1String("channel"))) {
        showInvalidFileWarning(tr("Missing Field"));
        return false;
    }
    const QJsonValue channelValue = top.value(QLatin1String("channel"));
    // The type is tested before the conversion because toInt() turns a non-number into 0: a
    // channel written as the string "3" would otherwise be compared as channel 0.
    if (!channelValue.isDouble()) {
        showInvalidFileWarning(tr("Invalid 'channel' Field"));
        return false;
    }
    const int channel = channelValue.toInt();
    // The model's channel takes precedence; the window's own is used when there is no model.
    // Settings for channel 2 are refused while channel 1 is current, since they describe another
    // layout of views.
    const int current = m_model ? m_model->currentChannel() : m_channel;
    if (channel != current) {
        showInvalidFileWarning(tr("Channel Mismatch, Config ch=%1, Current ch=%2").arg(channel).arg(current));
        return false;
    }
    if (!top.value(QLatin1String("data")).isObject()) {
        showInvalidFileWarning(tr("'data' Should be Object"));
        return false;
    }
    // A modifiable copy, because the segment editor may replace it below.
    QJsonObject data = top.value(QLatin1String("data")).toObject();
    QString error;
    {
        // The whole object is checked before the segment editor shows any of it.
        ChipConfig checked;
        // Parsed into a local object that is thrown away; only the verdict and the error text are
        // used. The model parses the data again later, since the editor may have changed it by
        // then.
        if (!ChipConfigJson::parse(data, &checked, &error)) {
            showInvalidFileWarning(error);
            return false;
        }
    }
    // A missing "eq_groups" key reads as an empty array, so settings without equaliser groups skip
    // the editor.
    if (askEdit && !data.value(QLatin1String("eq_groups")).toArray().isEmpty()) {
        ModifyOfflineSettingDialog dialog;
        dialog.setChipConfig(data);
        // Any result other than 1 keeps the data as read from the file, and loading goes on:
        // leaving the editor discards the edits, not the import.
        if (dialog.buildAndExec() == 1)
            data = dialog.chipConfig();
    }
    if (!m_model)
        return false;
    if (!m_model->parseChipConfig(channel, data, &error, true)) {
        showInvalidFileWarning(error);
        return false;
    }
    appendLog(tr("Open Offline Configuration %1").arg(path));
    return true;
}

// Runs whenever another version is selected, so every failure quietly yields an empty text instead
// of a message box. The same file is checked with full messages when the user actually loads it.
QString MainWindow::readChipConfigReadme(const QString& path)
{
    QByteArray bytes;
    if (!RegularFile::read(path, kMaxSettingsFileBytes, &bytes, nullptr))
        return QString();
    // A parse error needs no test of its own: it gives a null document, whose object is empty, and
    // the isObject() check below then returns.
    const QJsonObject top = QJsonDocument::fromJson(bytes).object();
    const QJsonValue data = top.value(QLatin1String("data"));
    if (!data.isObject())
        return QString();
    const QJsonObject dataObject = data.toObject();
    if (!dataObject.contains(QLatin1String("readme")))
        return QString();
    return dataObject.value(QLatin1String("readme")).toString();
}

void MainWindow::on_actionExport_Firmware_Settings_triggered()
{
    const QString path = Prompt::instance().saveFileName(this, tr("Save Offline UI Settings"),
                                                         m_model ? m_model->lastDirectory() : QString(),
                                                         tr("Offline UI Settings (*.json)"));
    // An empty path means the file dialog was cancelled. The model is needed from here on to build
    // the data.
    if (path.isEmpty() || !m_model)
        return;
    // These three keys are the ones loadOfflineUiSettings() insists on, and the channel must equal
    // the current one at import. Renaming one here makes exported files unreadable there.
    QJsonObject top;
    top.insert(QStringLiteral("ver"), 1);
    top.insert(QStringLiteral("channel"), m_channel);
    top.insert(QStringLiteral("data"), m_model->buildOfflineUiSettings(m_channel));
    const QByteArray bytes = QJsonDocument(top).toJson(QJsonDocument::Indented);
    QString error;
    if (!FileSaver::save(path, bytes, &error)) {
        Prompt::instance().warning(this, tr("Open File Failed"), tr("Open For Write Failed %1: %2").arg(path, error));
        return;
    }
    Prompt::instance().information(this, tr("File Saved"), tr("Offline UI Settings Saved to %1").arg(path));
}

void MainWindow::on_actionImport_Firmware_Settings_triggered()
{
    const QString path = Prompt::instance().openFileName(this, tr("Open Offline UI Settings"),
                                                         m_model ? m_model->lastDirectory() : QString(),
                                                         tr("Offline UI Settings (*.json)"));
    if (path.isEmpty())
        return;
    // Remembered before the file is examined, so the next dialog opens in this directory even if
    // the file is refused.
    if (m_model)
        m_model->setLastDirectory(QFileInfo(path).absolutePath());
    loadOfflineUiSettings(path, true);
}

// --- SDK list of the offline box ---------------------------------------------------------------------

void MainWindow::loadSdkList(const QString& iniPath)
{
    // The list is followed through three levels. With "cfg/list.ini" holding a=SDK1 under [sdks],
    // v=R1 under [SDK1] and desc=r1.json under [R1], the SDK box gets "SDK1", the version is "R1"
    // and its description file becomes "cfg/r1.json".
    QSettings ini(iniPath, QSettings::IniFormat);
    const QStringList keys = ini.allKeys();
    QStringList sdkNames;
    for (const QString& key : keys) {
        if (key.startsWith(QLatin1String("sdks/")))
            sdkNames << ini.value(key).toString();
    }
    const int slash = iniPath.lastIndexOf(QLatin1Char('/'));
    const QString baseDir = slash >= 0 ? iniPath.left(slash) : QString();

    {
        // Adding the first item to an empty box selects it and would emit currentIndexChanged
        // while m_sdkList is still being built. The block ends with this scope, before the first
        // entry is selected.
        const QSignalBlocker blocker(m_boxSelectSDKVersion);
        m_boxSelectVersion->clear();
        m_boxSelectSDKVersion->clear();
        m_sdkList.clear();
        for (const QString& name : sdkNames) {
            SdkEntry entry;
            entry.name = name;
            // The slash keeps names apart that begin alike: "SDK1/" does not match the keys of
            // "SDK10/".
            const QString prefix = name + QLatin1Char('/');
            for (const QString& key : keys) {
                if (!key.startsWith(prefix))
                    continue;
                const QString version = ini.value(key).toString();
                // Names and description files are appended in pairs, so the row in the version box
                // is also the index into descFiles. The slots below rely on that.
                entry.versions.push_back(version);
                entry.descFiles.push_back(baseDir + QLatin1Char('/') + ini.value(version + QLatin1String("/desc")).toString());
            }
            m_boxSelectSDKVersion->addItem(name);
            m_sdkList.push_back(entry);
        }
    }
    if (!m_sdkList.empty()) {
        m_boxSelectSDKVersion->setCurrentIndex(0);
        // Called directly because the box already stands at row 0 from the blocked addItem(), and
        // setCurrentIndex(0) emits nothing when the index does not change.
        on_boxSelectSDKVersion_currentIndexChanged(0);
    }
}

void MainWindow::on_boxSelectSDKVersion_currentIndexChanged(int index)
{
    // Qt reports -1 when the box is emptied.
    if (index < 0 || index >= int(m_sdkList.size()))
        return;
    // Adding the first version afterwards selects it and emits its signal, so
    // on_boxSelectVersion_currentIndexChanged() loads the matching readme without a call from
    // here.
    m_boxSelectVersion->clear();
    for (const QString& version : m_sdkList[size_t(index)].versions)
        m_boxSelectVersion->addItem(version);
}

void MainWindow::on_boxSelectVersion_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    const int sdk = m_boxSelectSDKVersion->currentIndex();
    // Both indexes are checked, as the version box is refilled separately from the SDK box and
    // either can stand at -1.
    if (sdk < 0 || sdk >= int(m_sdkList.size()) || index >= int(m_sdkList[size_t(sdk)].descFiles.size()))
        return;
    m_editReadme->setPlainText(readChipConfigReadme(m_sdkList[size_t(sdk)].descFiles[size_t(index)]));
}

void MainWindow::on_btnSelectSDKAndOffline_clicked()
{
    const int sdk = m_boxSelectSDKVersion->currentIndex();
    const int version = m_boxSelectVersion->currentIndex();
    if (sdk < 0 || sdk >= int(m_sdkList.size()) || version < 0
        || version >= int(m_sdkList[size_t(sdk)].descFiles.size()))
        return;
    loadOfflineUiSettings(m_sdkList[size_t(sdk)].descFiles[size_t(version)], true);
    if (AudioEffectView* view = effectView())
        view->setDeviceButtonsEnabled(false);
}

void MainWindow::on_btnOpenFirmwareAndOfflineEdit_clicked()
{
    if (!m_model)
        return;
    // The model asks for the file and reads it. Empty bytes make loadOfflineImage() return without
    // a second message.
    loadOfflineImage(m_model->openOfflineConfigFile(this, m_channel));
}

bool MainWindow::loadOfflineImage(const QByteArray& bytes)
{
    // Empty: the file could not be read, and the reader has said so already.
    if (!m_model || bytes.isEmpty())
        return false;
    // A refused image leaves the current model as it was; say so.
    QString reason;
    if (!m_model->loadOfflineConfig(m_channel, bytes, &reason)) {
        showInvalidFileWarning(tr("failed to parse config file") + QLatin1Char('\n') + reason);
        return false;
    }
    return true;
}

// --- File menu -------------------------------------------------------------------------------------

void MainWindow::on_actionLoad_Effect_File_triggered()
{
    if (m_atkView)
        m_atkView->on_initModesFromConfigFile();
    else if (AudioEffectView* view = effectView())
        view->loadEffectFile();
}

void MainWindow::on_actionSave_Effect_File_triggered()
{
    if (AudioEffectView* view = effectView()) {
        view->saveEffectFile();
    } else if (m_atkView && m_model) {
        // Only the toolkit path needs a name from here; the effect view's saveEffectFile() is
        // called without one. An empty name means nothing is to be saved.
        const QString name = m_model->getSaveConfigFileName(this, m_channel);
        if (!name.isEmpty())
            m_atkView->saveConfigFile(name);
    }
}

// Resumes a flash write from its backup file in a fixed order: read, decode, check the header,
// ask, and only then erase. Each refusal before the last call leaves the device untouched.
void MainWindow::on_actionContinue_Write_Config_File_triggered()
{
    const QString path =
        Prompt::instance().openFileName(this, tr("select backup file"), QString(), tr("backup (*.lbk)"));
    if (path.isEmpty() || !m_model)
        return;
    QByteArray bytes;
    QString why;
    // The limit is the header plus the largest range a backup may cover, so an oversized file is
    // refused before it is held in memory.
    if (!RegularFile::read(path, FlashBackup::kHeaderBytes + FlashBackup::kMaxRangeBytes, &bytes, &why)) {
        Prompt::instance().warning(this, windowTitle(), tr("failed to open file %1, error %2").arg(path, why));
        return;
    }
    // The header decides how much of the device's flash is erased: it must describe
    // exactly the image that follows, on the flash channel.
    FlashBackup backup;
    QString error;
    // decode() has to come first because it fills the fields tested after it. A zero or negative
    // length, a negative file id or another channel is refused even when the file decodes.
    if (!FlashBackup::decode(bytes, &backup, &error) || backup.rangeLength <= 0
        || backup.fileId < 0 || backup.channel != FlashBackup::kFlashChannel) {
        // Empty when decoding succeeded but one of the header fields was refused; the box below
        // then is the only report.
        if (!error.isEmpty())
            appendLog(error);
        Prompt::instance().warning(this, windowTitle(), tr("not a valid lbk file %1").arg(path));
        return;
    }
    // The figures come from the backup header, so the user confirms exactly what will be erased.
    // The length is shown in decimal and the address in hexadecimal: a start of 4096 appears as
    // 0x1000.
    if (Prompt::instance().question(this, windowTitle(),
                                    tr("Erase and rewrite %1 bytes of device flash at 0x%2 for file id %3 from %4?")
                                        .arg(backup.rangeLength)
                                        .arg(backup.rangeStart, 0, 16)
                                        .arg(backup.fileId)
                                        .arg(path),
                                    QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // No backup name: the backup file stays after the write.
    m_model->fireEraseFlashAddrRange(backup.channel, backup.fileId, backup.rangeStart, backup.rangeLength,
                                     std::make_shared<QByteArray>(backup.image), QString());
}

void MainWindow::on_actionSet_Password_triggered()
{
    // The password of an audio-toolkit configuration; other work types have none.
    if (m_atkView)
        m_atkView->changePassword();
}

void MainWindow::on_btnSelectMultipleDataProcess_clicked()
{
    // Shown for the touch-debug work type only.
    if (m_touchDebugForm)
        m_touchDebugForm->on_btnProcessMultipleData_clicked();
}
