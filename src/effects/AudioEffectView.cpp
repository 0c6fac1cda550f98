#include "effects/AudioEffectView.h"

#include "comm/DeviceChannels.h"
#include "effects/EffectConfigImage.h"
#include "model/DeviceFileIds.h"
#include "model/EffectModel.h"
#include "model/GlobalModel.h"
#include "platform/FileSaver.h"
#include "platform/Prompt.h"
#include "values/LayoutTree.h"
#include "values/ModeContext.h"
#include "widgets/ShellGlobals.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <deque>

// Lets go of closed configurations over turns of the event loop, so that a large one
// does not hold the window as long as it took to build: first the page widgets, then,
// once they are gone, the modes whose values they reach, in the order they were made.
// Each turn takes a slice of time. Like deleteLater(), it works only from the event loop
// it was given the work in, or an outer one: an event loop a dialog runs meanwhile may
// run inside a call of one of these widgets, or show what the modes hold. A child of
// the view: what is left goes with the view.
class AudioEffectView::Releaser : public QObject
{
public:
    explicit Releaser(QObject* parent) : QObject(parent) {}

    bool pending() const { return m_scheduled; }

    void add(std::vector<std::shared_ptr<ModeContext>> modes, std::vector<QPointer<QWidget>> widgets)
    {
        m_loopLevel = m_scheduled ? std::min(m_loopLevel, loopLevel()) : loopLevel();
        m_widgets.insert(m_widgets.end(), widgets.begin(), widgets.end());
        for (std::shared_ptr<ModeContext>& mode : modes)
            m_modes.push_back(std::move(mode));
        if (!m_scheduled) {
            m_scheduled = true;
            QTimer::singleShot(0, this, [this] { step(); });
        }
    }

private:
    // A slice of work, then a pause for what the user does meanwhile.
    static constexpr qint64 kSliceNs = 4000000;
    static constexpr int kPauseMs = 10;

    static int loopLevel() { return QThread::currentThread()->loopLevel(); }

    void step()
    {
        QElapsedTimer slice;
        slice.start();
        while (loopLevel() <= m_loopLevel && slice.nsecsElapsed() < kSliceNs
               && (!m_widgets.empty() || !m_modes.empty())) {
            if (!m_widgets.empty()) {
                delete m_widgets.front().data(); // one a page or its owner already took is null
                m_widgets.pop_front();
            } else {
                m_modes.pop_front();
            }
        }
        m_scheduled = !m_widgets.empty() || !m_modes.empty();
        if (m_scheduled)
            QTimer::singleShot(kPauseMs, this, [this] { step(); });
    }

    std::deque<QPointer<QWidget>> m_widgets;
    std::deque<std::shared_ptr<ModeContext>> m_modes;
    bool m_scheduled = false;
    int m_loopLevel = 0;
};

AudioEffectView::AudioEffectView(int channel, QWidget* parent) : QWidget(parent), m_channel(channel)
{
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QGridLayout;
    m_saveConfigButton = new QPushButton(tr("Save Config To Device"), this);
    m_clearConfigButton = new QPushButton(tr("Clear Config In Device"), this);
    m_importButton = new QPushButton(tr("Import Firmware Configuration"), this);
    m_exportButton = new QPushButton(tr("Export Firmware Configuration"), this);
    m_resyncButton = new QPushButton(tr("Resync All Mode With Device"), this);
    buttons->addWidget(m_saveConfigButton, 0, 0);
    buttons->addWidget(m_clearConfigButton, 0, 1);
    buttons->addWidget(m_importButton, 1, 0);
    buttons->addWidget(m_exportButton, 1, 1);
    buttons->addWidget(m_resyncButton, 1, 2);
    m_saveConfigButton->hide();
    m_clearConfigButton->hide(); // nothing in the tool offers clearing
    layout->addLayout(buttons);

    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(tr("Mode"), this));
    m_modeBox = new QComboBox(this);
    modeRow->addWidget(m_modeBox);
    layout->addLayout(modeRow);
    m_pageStack = new QStackedWidget(this);
    layout->addWidget(m_pageStack);

    connect(m_saveConfigButton, &QPushButton::clicked, this, [this] {
        m_saveConfigButton->setEnabled(false);
        // No write starts for an image that was refused, so nothing would enable it again.
        if (!saveConfigToDevice())
            m_saveConfigButton->setEnabled(true);
        emit emitSaveConfigToDevice();
    });
    connect(m_clearConfigButton, &QPushButton::clicked, this, [this] {
        m_clearConfigButton->setEnabled(false);
        if (GlobalModel* model = effectModel())
            model->clearDeviceConfigFile(m_channel);
    });
    connect(m_importButton, &QPushButton::clicked, this, [this] {
        if (loadEffectFile())
            emit emitLoadFirmware();
    });
    connect(m_exportButton, &QPushButton::clicked, this, [this] {
        if (saveEffectFile())
            emit emitSaveFirmware();
    });
    connect(m_resyncButton, &QPushButton::clicked, this, [this] {
        GlobalModel* model = effectModel();
        if (!model)
            return;
        if (model->closed()) {
            // Nothing would be sent and nothing would enable the view again.
            Prompt::instance().warning(this, tr("Resync All Mode With Device"),
                                       tr("no device connected, nothing to resync"));
            return;
        }
        // The main window enables the view again when the no-op behind the writes completes.
        setEnabled(false);
        model->resendChannelValues(m_channel);
        model->fireNoop(m_channel);
    });
    connect(m_modeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AudioEffectView::on_modeBoxIndexChanged);

    if (GlobalModel* model = effectModel()) {
        connect(model, &GlobalModel::infoInitialQueryFinished, this, &AudioEffectView::on_initialQueryFinished);
        connect(model, &GlobalModel::infoInitialSyncFinished, this, &AudioEffectView::on_initialSyncFinished);
        connect(model, &GlobalModel::infoInvalidPassword, this, &AudioEffectView::on_invalidPassword);
        connect(model, &GlobalModel::infoModeChanged, this, &AudioEffectView::on_infoModeChanged);
        connect(model, &GlobalModel::infoCurrentContextClosed, this, &AudioEffectView::on_closeCurrentContext);
    }
}

AudioEffectView::~AudioEffectView()
{
    // The panels go before the modes that own their values.
    for (QScrollArea* page : m_pages)
        delete page;
    m_pages.clear();
}

bool AudioEffectView::hasModes() const
{
    GlobalModel* model = effectModel();
    return model && !model->modes(m_channel).empty();
}

bool AudioEffectView::buildConfigImage(QByteArray* image, QString* error)
{
    GlobalModel* model = effectModel();
    if (!model) {
        image->clear();
        return true;
    }
    return buildEffectConfigImage(m_channel, model->versions()[m_channel], model->modes(m_channel), image, error);
}

QIODevice* AudioEffectView::buildConfigFile()
{
    QByteArray image;
    QString error;
    if (!buildConfigImage(&image, &error))
        return nullptr;
    auto* buffer = new QBuffer;
    buffer->open(QIODevice::WriteOnly);
    buffer->write(image);
    return buffer;
}

bool AudioEffectView::writeConfigFile(const QString& path, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (!hasModes())
        return true;
    QByteArray image;
    if (!buildConfigImage(&image, error))
        return false;
    return FileSaver::save(path, image, error);
}

void AudioEffectView::keepShownImage()
{
    GlobalModel* model = effectModel();
    if (!model || m_shownModes.empty())
        return;
    m_keptImage.clear();
    m_keptImageError.clear();
    if (!buildEffectConfigImage(m_channel, model->versions()[m_channel], m_shownModes, &m_keptImage,
                                &m_keptImageError))
        m_keptImage.clear();
}

bool AudioEffectView::saveEffectFile()
{
    GlobalModel* model = effectModel();
    if (!model)
        return false;
    // The image is settled before the file dialog, whose event loop may see the
    // device go.
    QByteArray image;
    QString error;
    if (hasModes()) {
        if (!buildConfigImage(&image, &error)) {
            Prompt::instance().warning(this, tr("Save File Failed"), error);
            return false;
        }
    } else if (!m_keptImage.isEmpty()) {
        image = m_keptImage;
    } else {
        Prompt::instance().warning(
            this, tr("Save File Failed"),
            m_keptImageError.isEmpty()
                ? tr("nothing to save: no configuration was read from a device or loaded from a file")
                : m_keptImageError);
        return false;
    }
    const QString name = model->getSaveConfigFileName(this, m_channel);
    if (name.isEmpty())
        return false;
    if (!FileSaver::save(name, image, &error)) {
        Prompt::instance().warning(this, tr("Save File Failed"), tr("Error: %1:%2").arg(name, error));
        return false;
    }
    // The status bar confirms the save; a failure has had its box.
    emit model->infoCommandSuccessed(tr("config file saved to %1").arg(QDir::toNativeSeparators(name)));
    return true;
}

bool AudioEffectView::loadEffectFile()
{
    GlobalModel* model = effectModel();
    if (!model || !hasModes())
        return false;
    const QByteArray bytes = model->openOfflineConfigFile(this, m_channel);
    if (bytes.isEmpty())
        return false;
    // A refused file changed no value, so the device already holds what the tool shows.
    if (!model->applyConfigContent(m_channel, false, bytes)) {
        Prompt::instance().warning(this, tr("invalid config file"), tr("failed to parse config file"));
        return false;
    }
    model->resendChannelValues(m_channel);
    model->reapplyCurrentMode(m_channel);
    return true;
}

bool AudioEffectView::loadConfigFile(const QString& path)
{
    GlobalModel* model = effectModel();
    if (!model)
        return false;
    const QByteArray bytes = model->readOfflineConfigFile(this, path);
    return !bytes.isEmpty() && model->loadOfflineConfig(m_channel, bytes);
}

bool AudioEffectView::saveConfigToDevice()
{
    GlobalModel* model = effectModel();
    if (!model)
        return false;
    auto image = std::make_shared<QByteArray>();
    QString error;
    if (!buildConfigImage(image.get(), &error)) {
        Prompt::instance().warning(this, tr("Save Config Failed"), error);
        return false;
    }
    if (model->isBluetoothSerial() || model->isAsyncSerial() || model->isProxyMode())
        model->firePrepareWriteFile(DeviceChannel::kConfigFileWrite, configFileIdForChannel(m_channel), image);
    else
        model->writeDeviceConfigFile(m_channel, image);
    return true;
}

void AudioEffectView::setSaveConfigButtonEnabled(bool enabled)
{
    m_saveConfigButton->setEnabled(enabled);
}

void AudioEffectView::setClearConfigButtonEnabled(bool enabled)
{
    m_clearConfigButton->setEnabled(enabled);
}

void AudioEffectView::setSaveConfigButtonVisible(bool visible)
{
    m_saveConfigButton->setVisible(visible);
}

void AudioEffectView::setDeviceButtonsEnabled(bool enabled)
{
    m_saveConfigButton->setEnabled(enabled);
    m_clearConfigButton->setEnabled(enabled);
    m_resyncButton->setEnabled(enabled);
}

QScrollArea* AudioEffectView::page(int index)
{
    if (index < 0 || index >= pageCount())
        return nullptr;
    if (QScrollArea* made = m_pages[size_t(index)])
        return made;
    // Made from the top down: the panels are made in a page already in its place, so
    // none of them is moved (and re-styled) into it afterwards.
    auto* made = new QScrollArea;
    made->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    made->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    made->setWidgetResizable(true);
    m_pages[size_t(index)] = made;
    m_pageStack->addWidget(made);
    auto* content = new QWidget;
    made->setWidget(content);
    const std::shared_ptr<ModeContext>& mode = m_shownModes[size_t(index)];
    if (QVBoxLayout* panels = mode->registry()->panelLayout(content)) {
        // Taken once: the page owns the layout from now on.
        mode->registry()->setPanelLayout(nullptr);
        panels->setSizeConstraint(QLayout::SetMinAndMaxSize);
        // Panels asked for before the page was made come in now.
        if (panels->parentWidget() != content)
            content->setLayout(panels);
    }
    return made;
}

bool AudioEffectView::releasing() const
{
    return m_releaser && m_releaser->pending();
}

int AudioEffectView::currentPage() const
{
    QWidget* current = m_pageStack->currentWidget();
    for (size_t i = 0; current && i < m_pages.size(); ++i) {
        if (m_pages[i] == current)
            return int(i);
    }
    return -1;
}

QScrollArea* AudioEffectView::madePage(int index) const
{
    return index >= 0 && index < pageCount() ? m_pages[size_t(index)] : nullptr;
}

void AudioEffectView::on_initialQueryFinished(int channel)
{
    GlobalModel* model = effectModel();
    if (channel != m_channel || !model)
        return;
    clearPages();
    const QSignalBlocker blocker(m_modeBox);
    QStringList names;
    for (const std::shared_ptr<ModeContext>& mode : model->modes(m_channel)) {
        if (!mode)
            continue;
        m_shownModes.push_back(mode);
        m_pages.push_back(nullptr);
        names << (isChineseUi() ? mode->name() : model->reverseTranslate(mode->name()));
    }
    m_modeBox->addItems(names); // one insertion, not one per mode
    m_modeBox->setCurrentIndex(0);
    // The first page comes in the next turn of the event loop: a large configuration's
    // values and its first panels then do not hold the window in one stretch. A mode
    // shown in between, or another configuration (which waits for a turn of its own),
    // clears the wait.
    m_firstPagePending = !m_shownModes.empty();
    QTimer::singleShot(0, this, [this] {
        if (!m_firstPagePending)
            return;
        m_firstPagePending = false;
        if (QScrollArea* made = page(0))
            m_pageStack->setCurrentWidget(made);
    });
    // Values are in step only when the initial synchronisation says so.
    setEnabled(false);
}

void AudioEffectView::on_initialSyncFinished(int channel)
{
    GlobalModel* model = effectModel();
    if (channel == DeviceChannel::kMultiChannel || channel != m_channel || !model)
        return;
    setEnabled(true);
    if (model->sdkIsZq33nV0711()) {
        setDeviceButtonsEnabled(false);
        m_saveConfigButton->hide();
        return;
    }
    setDeviceButtonsEnabled(true);
    m_saveConfigButton->setVisible(model->isBluetoothSerial() || model->isProxyMode() || model->isAsyncSerial());
}

void AudioEffectView::on_invalidPassword(int channel)
{
    if (channel != m_channel)
        return;
    clearPages();
    if (GlobalModel* model = effectModel())
        model->resetChannel(channel);
    Prompt::instance().warning(this, tr("Wrong password"), tr("Wrong password"), QMessageBox::Ok);
}

void AudioEffectView::on_closeCurrentContext()
{
    // The values stay exportable after the device went; a configuration that replaces
    // them at once is what is exported from then on.
    GlobalModel* model = effectModel();
    if (model && model->replacingModel()) {
        m_keptImage.clear();
        m_keptImageError.clear();
    } else {
        keepShownImage();
    }
    clearPages();
}

void AudioEffectView::on_modeBoxIndexChanged(int index)
{
    if (index < 0)
        return;
    QWidget* current = m_pageStack->currentWidget();
    const int confirmed = m_modeConfirmations;
    if (GlobalModel* model = effectModel())
        model->fireChangeMode(m_channel, index);
    // Stays disabled until the device confirms the change. Without a device it is
    // confirmed already: disabling and enabling a large page again would only cost.
    if (current && m_modeConfirmations == confirmed)
        current->setEnabled(false);
}

void AudioEffectView::on_infoModeChanged(int channel, int index)
{
    if (channel != m_channel || index < 0 || index >= pageCount())
        return;
    ++m_modeConfirmations;
    if (QWidget* current = m_pageStack->currentWidget())
        current->setEnabled(true);
    const QSignalBlocker blocker(m_modeBox);
    m_modeBox->setCurrentIndex(index);
    // The first mode confirmed while its page waits for its turn: the turn shows it.
    if (index == 0 && m_firstPagePending)
        return;
    m_firstPagePending = false;
    m_pageStack->setCurrentWidget(page(index));
}

void AudioEffectView::clearPages()
{
    const QSignalBlocker blocker(m_modeBox);
    // The pages' panels, then the pages, go with the releaser over turns of the event loop.
    std::vector<QPointer<QWidget>> widgets;
    for (QScrollArea* page : m_pages) {
        if (!page)
            continue;
        if (QWidget* content = page->widget())
            takeLayoutTree(content->layout(), [&widgets](QWidget* panel) { widgets.emplace_back(panel); });
        m_pageStack->removeWidget(page);
        widgets.emplace_back(page);
    }
    m_pages.clear();
    m_firstPagePending = false;
    m_modeBox->clear();
    if (!m_shownModes.empty() || !widgets.empty()) {
        if (!m_releaser)
            m_releaser = new Releaser(this);
        m_releaser->add(std::move(m_shownModes), std::move(widgets));
    }
    m_shownModes.clear();
}
