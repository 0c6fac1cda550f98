/*
 * Puts an EQ view and a microphone and speaker view into tabs behind a first tab of start buttons,
 * and links them to the model. A button resets its channel and sends a first query; when the model
 * reports that the channel's initial sync is finished, the form switches to the matching tab.
 * m_tabOfChannel maps channel to tab index and serves both that switch and the tab titles. Results
 * of file writes and clears come back as model signals and set the state of the EQ view's buttons.
 */
#include "app/MultiChannelForm.h"

#include "comm/DeviceChannels.h"
#include "effects/AudioEffectView.h"
#include "model/GlobalModel.h"
#include "platform/Prompt.h"
#include "record/MicSpkView.h"
#include "widgets/FormParts.h"

#include <QEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// A null model falls back to the global instance, which may be null too; the form then still
// opens, but its buttons do nothing.
MultiChannelForm::MultiChannelForm(QWidget* parent, GlobalModel* model)
    : QWidget(parent), m_model(model ? model : GlobalModel::instance())
{
    setObjectName(QStringLiteral("MultiChannelForm"));
    resize(400, 300);
    auto* layout = new QVBoxLayout(this);
    m_tabWidget = namedChild<QTabWidget>(this, "tabWidget");
    layout->addWidget(m_tabWidget);

    m_tabChannels = namedChild<QWidget>(m_tabWidget, "tabChannels");
    auto* buttons = new QVBoxLayout(m_tabChannels);
    m_btnStartEQChannel = namedChild<QPushButton>(m_tabChannels, "btnStartEQChannel");
    m_btnStartMicSpkChannel = namedChild<QPushButton>(m_tabChannels, "btnStartMicSpkChannel");
    buttons->addWidget(m_btnStartEQChannel);
    buttons->addWidget(m_btnStartMicSpkChannel);
    buttons->addStretch();
    // The tabs are added without titles; retranslateUi supplies them, so it must run after the
    // last addTab.
    m_tabWidget->addTab(m_tabChannels, QString());

    // Created without a parent: addTab below hands the view to the tab widget, which then owns it.
    m_eqView = new AudioEffectView(DeviceChannel::kEqConfig);
    m_micSpkView = new MicSpkView(nullptr, m_model);
    m_tabOfChannel.insert(DeviceChannel::kEqConfig, m_tabWidget->addTab(m_eqView, QString()));
    m_tabOfChannel.insert(DeviceChannel::kMicrophone, m_tabWidget->addTab(m_micSpkView, QString()));
    m_tabWidget->setCurrentIndex(0);
    retranslateUi();

    connect(m_btnStartEQChannel, &QPushButton::clicked, this, &MultiChannelForm::on_btnStartEQChannel_clicked);
    connect(m_btnStartMicSpkChannel, &QPushButton::clicked, this,
            &MultiChannelForm::on_btnStartMicSpkChannel_clicked);
    if (m_model) {
        connect(m_model, &GlobalModel::infoWriteFileFinished, this, &MultiChannelForm::on_infoWriteFileFinished);
        connect(m_model, &GlobalModel::infoClearFileFinished, this, &MultiChannelForm::on_infoClearFileFinished);
        connect(m_model, &GlobalModel::infoWriteFileFailed, this, &MultiChannelForm::on_infoWriteFileFailed);
        connect(m_model, &GlobalModel::infoInitialSyncFinished, this, &MultiChannelForm::on_initialSyncFinished);
    }
}

MultiChannelForm::~MultiChannelForm() = default;

void MultiChannelForm::retranslateUi()
{
    setWindowTitle(tr("Form"));
    // Index 0 is fixed because the constructor adds the button tab first. The other two indexes
    // are looked up by channel.
    m_tabWidget->setTabText(0, tr("Channels"));
    m_tabWidget->setTabText(m_tabOfChannel.value(DeviceChannel::kEqConfig), tr("EQ"));
    m_tabWidget->setTabText(m_tabOfChannel.value(DeviceChannel::kMicrophone), tr("Mic Spk"));
    m_btnStartEQChannel->setText(tr("Start EQ"));
    m_btnStartMicSpkChannel->setText(tr("Start Mic Spk Channel"));
}

void MultiChannelForm::changeEvent(QEvent* event)
{
    // Sent by Qt when a translator is installed or removed; the texts set in code have to be
    // fetched again.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void MultiChannelForm::on_btnStartEQChannel_clicked()
{
    if (!m_model)
        return;
    // The EQ view keeps the modes it shows alive, so its pages outlive the reset.
    m_model->resetChannel(DeviceChannel::kEqConfig);
    // The query comes after the reset, so that its answer meets a channel in its fresh state.
    m_model->fireQueryVersion(DeviceChannel::kEqConfig);
}

void MultiChannelForm::on_btnStartMicSpkChannel_clicked()
{
    if (!m_model)
        return;
    m_model->resetChannel(DeviceChannel::kMicrophone);
    m_model->fireQueryRecordCount(DeviceChannel::kMicrophone);
}

void MultiChannelForm::on_initialSyncFinished(int channel)
{
    // A channel without a tab gives -1, and the current tab stays in front.
    const int tab = tabForChannel(channel);
    if (tab >= 0)
        m_tabWidget->setCurrentIndex(tab);
}

void MultiChannelForm::on_infoWriteFileFinished(int, int)
{
    Prompt::instance().information(this, tr("ok"), tr("write to device finished"));
    m_eqView->setSaveConfigButtonEnabled(true);
}

void MultiChannelForm::on_infoWriteFileFailed(int, int, QString msg)
{
    Prompt::instance().warning(this, tr("failed to write to device"), msg);
    // After a failed write the save button stays visible only on a Bluetooth serial, proxy or
    // asynchronous serial link. The null test matters because this public slot can also be called
    // on a form without a model.
    const bool buffered = m_model && (m_model->isBluetoothSerial() || m_model->isProxyMode() || m_model->isAsyncSerial());
    m_eqView->setSaveConfigButtonVisible(buffered);
}

void MultiChannelForm::on_infoClearFileFinished(int, int)
{
    m_eqView->setClearConfigButtonEnabled(true);
}
