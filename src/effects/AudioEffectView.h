#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class ModeContext;
class QComboBox;
class QIODevice;
class QPushButton;
class QScrollArea;
class QStackedWidget;

// The central widget of the effect, EQ-configuration and echo-cancellation channels:
// one page of module panels per device mode, the mode box that switches the
// device's mode, and the buttons that import and export the firmware configuration,
// write it to the device and send every value again. Follows the controller's
// notifications for its own channel only.
class AudioEffectView : public QWidget
{
    Q_OBJECT
public:
    explicit AudioEffectView(int channel, QWidget* parent = nullptr);
    ~AudioEffectView() override;

    int channel() const { return m_channel; }

    // The channel's configuration image in a new QBuffer open for writing; the caller
    // deletes it. Null when the image cannot be written (a field too small for it).
    QIODevice* buildConfigFile();
    // The image itself; false with the reason when it cannot be written.
    bool buildConfigImage(QByteArray* image, QString* error);
    // Writes the image to path (whole or not at all); false with the reason. Nothing
    // is written, and true returned, when the channel has no modes.
    bool writeConfigFile(const QString& path, QString* error = nullptr);
    // Export: asks for a name, writes, warns when that failed. True when written. With
    // the device gone (the pages emptied) it writes the values last shown; with none
    // ever shown it says so.
    bool saveEffectFile();
    // Import: asks for a file and loads it into the channel's groups, all or nothing;
    // only a loaded file is sent to the device again. True when loaded.
    bool loadEffectFile();
    // Loads a file as the channel's offline configuration; true when it was loaded.
    bool loadConfigFile(const QString& path);
    // Writes the image to the device: a prepared flash write on the configuration-file channel on the
    // Bluetooth, asynchronous and proxy links, a direct file write on the plain link.
    // False (with a warning) when the image cannot be written.
    bool saveConfigToDevice();

    void setSaveConfigButtonEnabled(bool enabled);
    void setClearConfigButtonEnabled(bool enabled);
    void setSaveConfigButtonVisible(bool visible);
    void setDeviceButtonsEnabled(bool enabled);

    // One page per mode, made with its panels when the mode is first shown (or asked
    // for through page()), so loading many modes lays out no panel of a mode not shown.
    int pageCount() const { return int(m_pages.size()); }
    // The page of the mode at index, made now if it was not; null when out of range.
    QScrollArea* page(int index);
    // The page when it has been made, else null.
    QScrollArea* madePage(int index) const;
    bool pageHasPanels(int index) const { return madePage(index) != nullptr; }
    // Whether widgets or modes of a closed configuration are still to be let go.
    bool releasing() const;
    // The mode whose page the stack shows, or -1.
    int currentPage() const;
    QStackedWidget* pageStack() const { return m_pageStack; }
    QComboBox* modeBox() const { return m_modeBox; }
    QPushButton* saveConfigButton() const { return m_saveConfigButton; }
    QPushButton* clearConfigButton() const { return m_clearConfigButton; }
    QPushButton* resyncButton() const { return m_resyncButton; }
    QPushButton* importButton() const { return m_importButton; }
    QPushButton* exportButton() const { return m_exportButton; }

signals:
    void emitSaveFirmware();
    void emitLoadFirmware();
    void emitSaveConfigToDevice();

public slots:
    void on_initialQueryFinished(int channel);
    void on_initialSyncFinished(int channel);
    void on_invalidPassword(int channel);
    void on_closeCurrentContext();
    void on_modeBoxIndexChanged(int index);
    void on_infoModeChanged(int channel, int index);

private:
    bool hasModes() const;
    // The image of the modes on the pages, kept before they go.
    void keepShownImage();
    void clearPages();

    int m_channel = 0;
    std::vector<QScrollArea*> m_pages; // by mode; null until made
    QStackedWidget* m_pageStack = nullptr;
    QComboBox* m_modeBox = nullptr;
    QPushButton* m_saveConfigButton = nullptr;
    QPushButton* m_clearConfigButton = nullptr;
    QPushButton* m_resyncButton = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    // The modes whose panels are on the pages: kept alive until the pages are gone,
    // also when the controller drops them first.
    std::vector<std::shared_ptr<ModeContext>> m_shownModes;
    int m_modeConfirmations = 0; // mode changes confirmed so far
    class Releaser;
    Releaser* m_releaser = nullptr; // lets go of closed configurations, a child
    // The first page waits for the next turn of the event loop after the modes came.
    bool m_firstPagePending = false;
    // The configuration image of the pages last emptied, or why it could not be built.
    QByteArray m_keptImage;
    QString m_keptImageError;
};
