#pragma once

#include <QMap>
#include <QWidget>

class AudioEffectView;
class GlobalModel;
class MicSpkView;
class QPushButton;
class QTabWidget;

// The multi-channel work type: the EQ configuration view (channel 5) and the
// speaker-to-microphone measurement (channel 32) side by side in tabs, with a first tab
// whose buttons start each channel's first device query.
class MultiChannelForm : public QWidget
{
    Q_OBJECT
public:
    explicit MultiChannelForm(QWidget* parent = nullptr, GlobalModel* model = nullptr);
    ~MultiChannelForm() override;

    QTabWidget* tabWidget() const { return m_tabWidget; }
    AudioEffectView* eqView() const { return m_eqView; }
    MicSpkView* micSpkView() const { return m_micSpkView; }
    // The tab that shows the channel's view, -1 for a channel without one.
    int tabForChannel(int channel) const { return m_tabOfChannel.value(channel, -1); }

public slots:
    void on_btnStartEQChannel_clicked();
    void on_btnStartMicSpkChannel_clicked();
    void on_initialSyncFinished(int channel);
    void on_infoWriteFileFinished(int channel, int fileId);
    void on_infoWriteFileFailed(int channel, int fileId, QString msg);
    void on_infoClearFileFinished(int channel, int fileId);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();

    GlobalModel* m_model = nullptr;
    QTabWidget* m_tabWidget = nullptr;
    QWidget* m_tabChannels = nullptr;
    QPushButton* m_btnStartEQChannel = nullptr;
    QPushButton* m_btnStartMicSpkChannel = nullptr;
    AudioEffectView* m_eqView = nullptr;
    MicSpkView* m_micSpkView = nullptr;
    QMap<int, int> m_tabOfChannel;
};
