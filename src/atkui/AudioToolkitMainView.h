#pragma once

#include "values/ConfigFileLoaderActions.h"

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
    void on_runActionTriggered();
    void on_stopActionTriggered();
    void on_addNewModeActionTriggered();
    void on_editModeActionTriggered();
    void on_removeModeActionTriggered();
    void on_zoomInActionTriggered();
    void on_zoomOutActionTriggered();
    void on_resetSizeActionTriggered();
    void on_fitSizeActionTriggered();
    void on_copyParamsActionTriggered();
    void on_currentTabChanged(int index);

private:
    void appendMode(int seq, const QString& name);
    // Warns and gives true when another mode than `except` already has this number.
    bool refuseTakenSeq(int seq, int except);
    void sendModeValues(ModeContext* mode);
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
