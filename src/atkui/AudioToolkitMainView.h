#pragma once

#include "values/ConfigFileLoaderActions.h"
#include "values/EQVer.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class AudioToolkitGraphViewContext;
class AudioToolkitGraphicsView;
class AudioToolkitNodeTreeWidget;
class CheckableTabWidget;
class GlobalModel;
class ModeContext;
class QAction;
class QCheckBox;
class QIODevice;
class QRadioButton;
class QToolBar;

namespace atk {
class AtkNodeContext;
}

// The audio-toolkit channel's central widget: one tab per mode, each showing that
// mode's graph, and the tool bar that runs, edits and copies modes. It is also the
// loader through which a configuration file creates and fills modes.
class AudioToolkitMainView : public QWidget, public ConfigFileLoaderActions
{
    Q_OBJECT
public:
    // controller: what values and mode changes go through; null means the process-wide one.
    explicit AudioToolkitMainView(QWidget* parent = nullptr, GlobalModel* controller = nullptr);
    ~AudioToolkitMainView() override;

    void clearModes();
    void removeMode(int index);
    AudioToolkitGraphicsView* currentGraphView() const;

    // The configuration image of all modes (graphs, channel version, password, case-names
    // flag) in a memory buffer, open and positioned at its end; null when the writer
    // refuses the configuration (the reason goes to the log).
    std::unique_ptr<QIODevice> createConfigFileBuffer();
    // Writes the checked tabs' modes to path (and a copy into the controller's save
    // directory); true only when path was written.
    bool saveConfigFile(const QString& path);
    // Loads an image. The whole image and its password are checked first; a load that
    // fails leaves modes, values, password, slots, snap box and version as they were;
    // *error, when given, then says why the image was refused.
    bool loadConfigData(const QByteArray& data, bool withParams, bool keepSending, bool withGraph,
                        QString* error = nullptr);
    // A file that cannot be opened has its own warning; *error stays empty then.
    bool loadConfigFile(const QString& path, bool withParams, bool withGraph, QString* error = nullptr);
    // Values only, into the existing modes, then every mode is resent.
    bool loadAutosave(const QByteArray& data);
    void readConfigFromDevice();
    void resyncAllModes();
    void resetAllModeValues();
    void resetCurrentModeValues();
    // The password is kept in clear inside the configuration file, as the device reads
    // it: it keeps a file from being opened by mistake and protects nothing. It is never
    // logged or shown.
    void changePassword();

    const std::vector<std::shared_ptr<ModeContext>>& modes() const { return m_modes; }
    const std::vector<std::shared_ptr<AudioToolkitGraphViewContext>>& graphContexts() const { return m_graphContexts; }
    CheckableTabWidget* tabWidget() const { return m_tabWidget; }

    // ConfigFileLoaderActions
    void addMode(int seq) override;
    bool setModeName(unsigned index, const QString& name) override;
    bool loadModeGraph(unsigned index, const uchar* data, int* pos, int end) override;
    std::shared_ptr<ModeContext> findMode(int seq) override;
    bool checkPassword(const QString& password) override;

public slots:
    void on_infoWriteFileFinished(int channel, int fileId);
    void on_infoClearFileFinished(int channel, int fileId);
    void on_infoWriteFileFailed(int channel, int fileId, const QString& message);
    void on_runActionTriggered();
    void on_stopActionTriggered();
    void on_dumpActionTriggered();
    void on_loadActionTriggered();
    void on_addNewModeActionTriggered();
    void on_saveConfigActionTriggered();
    void on_editModeActionTriggered();
    void on_removeModeActionTriggered();
    void on_initModesFromConfigFile();
    void on_initModesFromConfigFileWithoutParams();
    void on_writeToDeviceActionTriggered();
    void on_write2ToDeviceActionTriggered();
    void on_readFromDeviceActionTriggered();
    void on_wipeFromDeviceActionTriggered();
    void on_readParamsFromFileActionTriggered();
    void on_zoomInActionTriggered();
    void on_zoomOutActionTriggered();
    void on_resetSizeActionTriggered();
    void on_fitSizeActionTriggered();
    void on_copyParamsActionTriggered();
    void on_currentTabChanged(int index);
    void on_radioBtnChecked(bool checked);
    void on_abswitchAllModeChecked(bool checked);

private:
    // The modes a graph load replaces, kept until it succeeded.
    struct SavedModes
    {
        std::vector<std::shared_ptr<ModeContext>> modes;
        std::vector<std::shared_ptr<AudioToolkitGraphViewContext>> contexts;
        std::vector<bool> checked;
        int current = -1;
        QString password;
        bool snapName = false;
        EQVer version;
        int currentSlot = 0;
        std::vector<QByteArray> slotImages;
    };

    void appendMode(int seq, const QString& name);
    bool buildImage(const std::vector<std::shared_ptr<AudioToolkitGraphViewContext>>& contexts, QByteArray* image,
                    QString* error);
    std::vector<std::shared_ptr<AudioToolkitGraphViewContext>> checkedContexts() const;
    void logImageRefused(const QString& error);
    // Takes the modes off the view as clearModes would, without destroying them.
    void takeModesAside(SavedModes* saved);
    void putModesBack(SavedModes* saved);
    void discard(SavedModes* saved);
    void checkSlotButton(int index);
    // Back to slot "A" with every slot image empty.
    void resetSlots();
    void loadFromFileAction(bool runningCheck, bool withParams, bool withGraph);
    bool refuseWhenClosed();
    // Warns and gives true when another mode than `except` already has this number.
    bool refuseTakenSeq(int seq, int except);
    void sendModeValues(ModeContext* mode);
    // Every group of the modes, in order, between the resync markers.
    void sendValuesOf(const std::vector<ModeContext*>& modes);
    AudioToolkitGraphViewContext* currentContext() const;
    void buildToolBar();

    GlobalModel* m_model;
    const int m_channel;
    QToolBar* m_toolBar = nullptr;
    QAction* m_runAction = nullptr;
    QAction* m_stopAction = nullptr;
    QAction* m_writeAction = nullptr;
    QCheckBox* m_snapNameCheckBox = nullptr;
    QCheckBox* m_abSwitchAllCheckBox = nullptr;
    std::vector<std::shared_ptr<ModeContext>> m_modes;
    std::vector<std::shared_ptr<AudioToolkitGraphViewContext>> m_graphContexts;
    CheckableTabWidget* m_tabWidget = nullptr;
    AudioToolkitNodeTreeWidget* m_palette = nullptr;
    std::shared_ptr<atk::AtkNodeContext> m_runningGraph;
    QString m_password;
    std::vector<QRadioButton*> m_slotButtons;
    int m_currentSlot = 0;
    std::vector<std::shared_ptr<QByteArray>> m_slotImages;
};
