/*
 * Runs a guided touch recording on a connected device and plots its samples live. A non-empty
 * touch description fills the channel list and enables the form, and the start button sends the
 * analog settings and begins the no-touch run. From there a repeating timer drives a state
 * machine: each run first waits in a message box, then records until its time is over, and the
 * last one hands over to the analysis. Raw packets are sorted into runs purely by the current
 * state, so a state change decides where the next packet goes. State, packets and statistics share
 * one non-recursive mutex, which must be free whenever a box opens or another run is started.
 */
#include "record/touch/TouchDebugForm.h"

#include "comm/DeviceChannels.h"
#include "model/GlobalModel.h"
#include "platform/MediaControl.h"
#include "platform/Prompt.h"

#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <qcustomplot.h>

namespace {

// Passed to both the start and the stop of a recording, so the two calls carry the same argument.
constexpr int kRecordArg = 0;
// This is 2^30, which fits an int as seconds but not as milliseconds. That is why on_timeout
// widens to int64_t before it multiplies by 1000.
constexpr int kMaxRecordSeconds = 1073741824;
// Compared for equality, so a device with any other version, higher ones included, is not asked
// and gets the default ranges.
const EQVer kAnaCfgVersion{0, 0, 2, 0};

// The lower end is not stored because the spin boxes start at 0 in both spinBox and setSpin.
struct AnalogRange
{
    int maximum;
    int value;
};
// Vol upper, vol lower, charge current: what a device that cannot be asked gets.
constexpr AnalogRange kDefaultUpper{3, 3};
constexpr AnalogRange kDefaultLower{3, 0};
constexpr AnalogRange kDefaultCharge{7, 7};

// The texts and widgets that differ between the three runs.
struct RunText
{
    // In force while the message box is open; on_timeout and on_feedRawData do nothing in it, so
    // neither time nor samples count yet.
    TouchTrainingState waitState;
    const char* waitText;
    const char* boxTitle;
    const char* boxText;
    const char* runningText;
    // Set once the box is closed; from then on packets are kept and the time limit applies.
    TouchTrainingState recordState;
};

// Indexed by int(run) in startRun, so the rows must stay in the order of the Run enum: NoTouch,
// Touch, Random. The texts are only marked for translation here and go through tr() when shown,
// which finds them because the context equals the class name.
const RunText kRunTexts[] = {
    {WaitNoTouch, QT_TRANSLATE_NOOP("TouchDebugForm", "wait for no touching"),
     QT_TRANSLATE_NOOP("TouchDebugForm", "Start Recording No Touching Data"),
     QT_TRANSLATE_NOOP("TouchDebugForm",
                       "Do not touch earphone (while recording, switch to music playing mode, try to volume up or "
                       "down), and press OK to continue"),
     QT_TRANSLATE_NOOP("TouchDebugForm", "no touching"), RecordNoTouch},
    {WaitTouch, QT_TRANSLATE_NOOP("TouchDebugForm", "wait for touching"),
     QT_TRANSLATE_NOOP("TouchDebugForm", "Start Recording Touching Data"),
     QT_TRANSLATE_NOOP("TouchDebugForm", "Touch the earphone, and press OK to continue"),
     QT_TRANSLATE_NOOP("TouchDebugForm", "touching"), RecordTouch},
    {WaitRandomTouch, QT_TRANSLATE_NOOP("TouchDebugForm", "wait for random touching"),
     QT_TRANSLATE_NOOP("TouchDebugForm", "Start Recording Randomly Touching Data"),
     QT_TRANSLATE_NOOP("TouchDebugForm", "Randomly touch the earphone, and press OK to continue"),
     QT_TRANSLATE_NOOP("TouchDebugForm", "randomly touching"), RecordRandomTouch},
};

QLabel* rightLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    return label;
}

// The range is set before the value because QSpinBox clamps a value to the range it has at that
// moment.
QSpinBox* spinBox(QWidget* parent, const char* name, int maximum, int value)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setMinimum(0);
    box->setMaximum(maximum);
    box->setValue(value);
    return box;
}

QCustomPlot* plot(QWidget* parent, const char* name)
{
    auto* p = new QCustomPlot(parent);
    p->setObjectName(QLatin1String(name));
    p->setMinimumHeight(120);
    return p;
}

// Reads the i-th little-endian sample; i must be below size / 2. Bytes 0x34 0x12 give 0x1234 =
// 4660. The casts to uint8_t stop a byte of 0x80 or more from being sign-extended and spoiling the
// other half.
uint16_t sampleAt(const QByteArray& packet, int i)
{
    return uint16_t(uint8_t(packet[2 * i]) | (uint8_t(packet[2 * i + 1]) << 8));
}

} // namespace

TouchDebugForm::TouchDebugForm(QWidget* parent) : TouchDebugForm(GlobalModel::instance(), parent) {}

// The clock is set in the initialiser list because now() is called in the body. The form stays
// disabled until on_infoDescFile receives a description that is not empty. The query button is
// hidden, yet its slot stays in use: a channel change and a new description call it directly.
TouchDebugForm::TouchDebugForm(GlobalModel* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    setupUi();
    m_timer = new QTimer(this);
    m_timer->setInterval(kTimerMs);
    m_timer->setSingleShot(false);
    connect(m_timer, &QTimer::timeout, this, &TouchDebugForm::on_timeout);
    m_timer->start();
    m_startMs = now();
    connectController();
    setEnabled(false);
    btn_queryLevel->setVisible(false);
}

// Stops the ticks before the members they use are destroyed; the timer object itself is deleted as
// a child of the form.
TouchDebugForm::~TouchDebugForm()
{
    m_timer->stop();
}

// The start time is taken again from the new clock, since a difference between readings of two
// clocks would be no elapsed time.
void TouchDebugForm::setClock(Clock clock)
{
    m_clock = std::move(clock);
    m_startMs = now();
}

int64_t TouchDebugForm::now() const
{
    return m_clock();
}

// Takes the mutex, so it must not be called by code that already holds it.
int TouchDebugForm::trainingState() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_trainingState;
}

// The answer is stored only in the visibility that on_infoDescFile sets. isHidden() tells whether
// the widget itself was hidden explicitly, so the result is right even while the whole form is not
// on screen; !isVisible() would not be.
bool TouchDebugForm::isTwoRunDevice() const
{
    return boxRandomTouchRecordTime->isHidden();
}

void TouchDebugForm::setupUi()
{
    setObjectName(QStringLiteral("TouchDebugForm"));
    resize(823, 777);
    auto* gridLayout_2 = new QGridLayout(this);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    auto* gridLayout = new QGridLayout;
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout_2->addLayout(gridLayout, 1, 0);

    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* gridLayout_4 = new QGridLayout(groupBox);
    gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));
    auto* gridLayout_3 = new QGridLayout;
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    gridLayout_4->addLayout(gridLayout_3, 1, 0);

    btn_queryLevel = new QPushButton(groupBox);
    btn_queryLevel->setObjectName(QStringLiteral("btn_queryLevel"));
    gridLayout_3->addWidget(btn_queryLevel, 1, 3);
    // The settings rows: a right-aligned label, then its spin box in the next column.
    const struct
    {
        QLabel** label;
        const char* labelName;
        QSpinBox** box;
        const char* boxName;
        int row, column, maximum, value;
    } settings[] = {
        {&label_2, "label_2", &boxNoTouchRecordTime, "boxNoTouchRecordTime", 2, 0, kMaxRecordSeconds, 10},
        {&label_6, "label_6", &boxVolUpperLimitLevel, "boxVolUpperLimitLevel", 2, 2, kDefaultUpper.maximum,
         kDefaultUpper.value},
        {&label_3, "label_3", &boxTouchRecordTime, "boxTouchRecordTime", 4, 0, kMaxRecordSeconds, 10},
        {&label_7, "label_7", &boxVolLowerLimitLevel, "boxVolLowerLimitLevel", 4, 2, kDefaultLower.maximum,
         kDefaultLower.value},
        {&labelBoxRandomTouch, "labelBoxRandomTouch", &boxRandomTouchRecordTime, "boxRandomTouchRecordTime", 5, 0, 99,
         10},
        {&label_8, "label_8", &boxChargeCurrentLevel, "boxChargeCurrentLevel", 5, 2, kDefaultCharge.maximum,
         kDefaultCharge.value},
    };
    // Creates each pair through the pointers to the members and puts the box one column right of
    // its label. The upper limit, for example, has its label in row 2, column 2 and its box in row
    // 2, column 3.
    for (const auto& row : settings) {
        *row.label = rightLabel(groupBox, row.labelName);
        gridLayout_3->addWidget(*row.label, row.row, row.column);
        *row.box = spinBox(groupBox, row.boxName, row.maximum, row.value);
        gridLayout_3->addWidget(*row.box, row.row, row.column + 1);
    }
    lineEditMusicFilePath = new QLineEdit(groupBox);
    lineEditMusicFilePath->setObjectName(QStringLiteral("lineEditMusicFilePath"));
    lineEditMusicFilePath->setReadOnly(true);
    gridLayout_3->addWidget(lineEditMusicFilePath, 6, 0, 1, 3);
    btnSelectMusicFile = new QPushButton(groupBox);
    btnSelectMusicFile->setObjectName(QStringLiteral("btnSelectMusicFile"));
    gridLayout_3->addWidget(btnSelectMusicFile, 6, 3);
    gridLayout->addWidget(groupBox, 1, 0, 2, 4);

    QFont stateFont(QStringLiteral("Arial"), 10);
    labelState = new QLabel(this);
    labelState->setObjectName(QStringLiteral("labelState"));
    labelState->setFont(stateFont);
    gridLayout->addWidget(labelState, 3, 0);
    labelCountDown = new QLabel(this);
    labelCountDown->setObjectName(QStringLiteral("labelCountDown"));
    labelCountDown->setFont(stateFont);
    labelCountDown->setAlignment(Qt::AlignCenter);
    gridLayout->addWidget(labelCountDown, 3, 1);
    label = rightLabel(this, "label");
    gridLayout->addWidget(label, 3, 2);
    boxChannels = new QComboBox(this);
    boxChannels->setObjectName(QStringLiteral("boxChannels"));
    gridLayout->addWidget(boxChannels, 3, 3);
    btnStart = new QPushButton(this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    gridLayout->addWidget(btnStart, 4, 0, 1, 4);
    label_4 = new QLabel(this);
    label_4->setObjectName(QStringLiteral("label_4"));
    gridLayout->addWidget(label_4, 5, 0);
    plotNoTouchData = plot(this, "plotNoTouchData");
    gridLayout->addWidget(plotNoTouchData, 7, 0, 1, 4);
    label_5 = new QLabel(this);
    label_5->setObjectName(QStringLiteral("label_5"));
    gridLayout->addWidget(label_5, 8, 0);
    plotTouchData = plot(this, "plotTouchData");
    gridLayout->addWidget(plotTouchData, 9, 0, 1, 4);
    labelPlotRandomData = new QLabel(this);
    labelPlotRandomData->setObjectName(QStringLiteral("labelPlotRandomData"));
    gridLayout->addWidget(labelPlotRandomData, 10, 0);
    plotRandomTouchData = plot(this, "plotRandomTouchData");
    gridLayout->addWidget(plotRandomTouchData, 11, 0, 1, 4);
    editOutput = new QPlainTextEdit(this);
    editOutput->setObjectName(QStringLiteral("editOutput"));
    editOutput->setMinimumHeight(100);
    editOutput->setMaximumHeight(200);
    gridLayout->addWidget(editOutput, 12, 0, 1, 4);

    // Has to follow the creation of the widgets, because it dereferences them to set their texts.
    retranslateUi();

    connect(btnStart, &QPushButton::clicked, this, &TouchDebugForm::on_btnStart_clicked);
    connect(btnSelectMusicFile, &QPushButton::clicked, this, &TouchDebugForm::on_btnSelectMusicFile_clicked);
    connect(btn_queryLevel, &QPushButton::clicked, this, &TouchDebugForm::on_btn_queryLevel_clicked);
    // An index change is also emitted when the list is refilled by code, not just when the user
    // picks an entry; on_infoDescFile relies on a signal blocker where that is unwanted.
    connect(boxChannels, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TouchDebugForm::on_boxChannels_currentIndexChanged);
}

void TouchDebugForm::retranslateUi()
{
    setWindowTitle(tr("Form"));
    groupBox->setTitle(tr("Settings"));
    btn_queryLevel->setText(tr("Get ANA Cfg"));
    label_2->setText(tr("No Touch Record Time"));
    label_6->setText(tr("Vol Upper Limit Level:"));
    label_3->setText(tr("Touch Record Time"));
    label_7->setText(tr("Vol Lower Limit Level:"));
    labelBoxRandomTouch->setText(tr("Random Touch Record Time"));
    label_8->setText(tr("Charge Current Level:"));
    btnSelectMusicFile->setText(tr("Select Music File"));
    label->setText(tr("Channel"));
    btnStart->setText(tr("Start Train"));
    label_4->setText(tr("No Touch Data"));
    label_5->setText(tr("Touch Data"));
    labelPlotRandomData->setText(tr("Random Data"));
}

// Sets the fixed texts again at run time; the state and countdown labels keep their text until the
// training next writes them.
void TouchDebugForm::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void TouchDebugForm::connectController()
{
    // Without a controller the form still works as a window, but no signal reaches it, and the
    // slots that send to the device check the pointer too.
    if (!m_model)
        return;
    connect(m_model, &GlobalModel::infoDescFile, this, &TouchDebugForm::on_infoDescFile);
    connect(m_model, &GlobalModel::feedRawData, this, &TouchDebugForm::on_feedRawData);
    connect(m_model, &GlobalModel::touchDebugAnaCfg, this, &TouchDebugForm::on_touchDebugAnaCfg);
    connect(m_model, &GlobalModel::touchDebugAnaCfgNotSupported, this,
            &TouchDebugForm::on_touchDebugAnaCfgNotSupported);
}

// --- Device description and analog configuration ----------------------------------------

void TouchDebugForm::on_infoDescFile(int channel, int fileId, QByteArray buf)
{
    Q_UNUSED(fileId)
    const QString sdk = m_model ? m_model->sdkNames()[channel] : QString();
    // A name that contains either text, in any letter case, marks a device that is trained with
    // two runs and no random touching.
    const bool twoRun = sdk.contains(QLatin1String("ZQ51N"), Qt::CaseInsensitive)
                        || sdk.contains(QLatin1String("ZQ24N"), Qt::CaseInsensitive);
    // Besides the look of the form, this decides the course of the training, as isTwoRunDevice
    // reads the state of one of these widgets.
    for (QWidget* w : {static_cast<QWidget*>(labelBoxRandomTouch), static_cast<QWidget*>(boxRandomTouchRecordTime),
                       static_cast<QWidget*>(labelPlotRandomData), static_cast<QWidget*>(plotRandomTouchData)})
        w->setVisible(!twoRun);

    const TouchDescription description = TouchDescription::parse(buf);
    // Replaced before the box is refilled, because the first added item becomes current and its
    // signal makes takeChannelChoice look up index 0 in the new list.
    m_touchChannels = description.channels;
    // The box always lists exactly touchChannels, so its index is always valid for
    // it; an empty description refills it without sending anything.
    const bool empty = description.damage == TouchDescription::Damage::Empty;
    {
        // A QSignalBlocker on a null pointer blocks nothing. With entries present the refill
        // therefore signals: clear() gives index -1, which takeChannelChoice refuses, and the
        // first item gives index 0, which may send a query.
        const QSignalBlocker blocker(empty ? boxChannels : nullptr);
        boxChannels->clear();
        for (const TouchChannelEntry& entry : m_touchChannels)
            boxChannels->addItem(entry.name);
    }
    if (empty)
        return;
    // A damaged description is said, and what was read before the damage stays usable.
    if (!description.complete)
        warnDamagedDescription(description, buf.size());
    setEnabled(true);
    // Either the device is asked for its ranges or the defaults are put in, so values of a
    // previously described device are not left standing when this one cannot be asked.
    if (m_model && m_model->versions()[channel] == kAnaCfgVersion)
        on_btn_queryLevel_clicked();
    else
        setAnalogDefaults();
}

void TouchDebugForm::warnDamagedDescription(const TouchDescription& description, int size)
{
    const QString what = description.damage == TouchDescription::Damage::ShortCodes
                             ? tr("%1 of its %2 event codes are there").arg(description.codesFound).arg(description.codesExpected)
                             : tr("its event count is missing");
    // The numbers are filled in one at a time, but the name and the reason go in with a single
    // call. A "%5" inside a name read from the device is then shown as it is instead of being
    // replaced. The entry index counts from 0 and is shown from 1.
    const QString text = tr("The device's touch description (%1 bytes) ends early at byte %2, in entry %3 \"%4\": %5. "
                            "The %n touch channel(s) read are kept.",
                            nullptr, int(description.channels.size()))
                             .arg(size)
                             .arg(description.damageOffset)
                             .arg(description.damagedEntry + 1)
                             .arg(description.damagedName, what);
    qWarning().noquote() << text;
    Prompt::instance().warning(this, tr("damaged touch description"), text);
}

// The range must come first. With an old range of 0 to 3, setting 5 before widening to 7 would
// leave the box at 3.
void TouchDebugForm::setSpin(QSpinBox* box, int maximum, int value)
{
    box->setRange(0, maximum);
    box->setValue(value);
}

void TouchDebugForm::setAnalogDefaults()
{
    setSpin(boxVolUpperLimitLevel, kDefaultUpper.maximum, kDefaultUpper.value);
    setSpin(boxVolLowerLimitLevel, kDefaultLower.maximum, kDefaultLower.value);
    setSpin(boxChargeCurrentLevel, kDefaultCharge.maximum, kDefaultCharge.value);
}

// The box reports -1 when it is empty. On failure the earlier choice stays untouched, so callers
// must stop on false instead of using m_channelIndex.
bool TouchDebugForm::takeChannelChoice()
{
    const int index = boxChannels->currentIndex();
    if (index < 0 || size_t(index) >= m_touchChannels.size())
        return false;
    m_channelIndex = index;
    m_channelName = m_touchChannels[size_t(index)].name;
    return true;
}

void TouchDebugForm::on_btn_queryLevel_clicked()
{
    // Checked here as well as in on_infoDescFile, since a channel change arrives without passing
    // that test.
    if (!m_model || m_model->versions()[m_model->currentChannel()] != kAnaCfgVersion)
        return;
    if (!takeChannelChoice())
        return;
    // The chosen touch channel is selected before the query is sent. The values come back later
    // through on_touchDebugAnaCfg, so the spin boxes are not up to date when this returns.
    m_model->fireChangeMode(m_model->currentChannel(), m_channelIndex);
    m_model->fireTouchDbgGetAnaVolCfg(DeviceChannel::kTouchDebug, kAnaCfgQueryWord);
}

void TouchDebugForm::on_boxChannels_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    on_btn_queryLevel_clicked();
}

void TouchDebugForm::on_touchDebugAnaCfg(QByteArray qbaData)
{
    if (qbaData.size() < 6) {
        qDebug() << "touch analog configuration of" << qbaData.size() << "bytes, expected 6: ignored";
        return;
    }
    // The data holds three pairs of maximum and value, for upper limit, lower limit and charge
    // current. Bytes 3, 2, 3, 1, 7, 4 set the upper limit to 2 of 3, the lower to 1 of 3 and the
    // current to 4 of 7. Bytes after the sixth are ignored. The uint8_t cast keeps 0x80 at 128
    // instead of -128.
    const auto byte = [&qbaData](int i) { return int(uint8_t(qbaData[i])); };
    setSpin(boxVolUpperLimitLevel, byte(0), byte(1));
    setSpin(boxVolLowerLimitLevel, byte(2), byte(3));
    setSpin(boxChargeCurrentLevel, byte(4), byte(5));
}

void TouchDebugForm::on_touchDebugAnaCfgNotSupported()
{
    // The device cannot say: the spin boxes keep what they hold.
}

void TouchDebugForm::on_btnSelectMusicFile_clicked()
{
    const QString path =
        Prompt::instance().openFileName(this, tr("select music file"), QString(), tr("wave file (*.wav)"));
    if (path.isEmpty())
        return;
    m_musicFile = path;
    lineEditMusicFilePath->setText(path);
}

// --- Training ---------------------------------------------------------------------------

void TouchDebugForm::on_btnStart_clicked()
{
    // Fixes the channel for the whole training; nothing is sent or recorded without a valid
    // choice.
    if (!takeChannelChoice())
        return;
    if (m_model) {
        const int channel = m_model->currentChannel();
        m_model->fireChangeMode(channel, m_channelIndex);
        // The order differs from the one received in on_touchDebugAnaCfg: charge current goes
        // first, then the upper and the lower limit. The default settings give 7, 3, 0. Each value
        // fits one byte because the maxima are either the small defaults or were bytes themselves.
        QByteArray cfg;
        cfg.append(char(boxChargeCurrentLevel->value()));
        cfg.append(char(boxVolUpperLimitLevel->value()));
        cfg.append(char(boxVolLowerLimitLevel->value()));
        m_model->sendRawGroupData(DeviceChannel::kTouchDebug, kAnaCfgGroup, 0, cfg);
        m_model->fireStartRecord(channel, kRecordArg);
    }
    startRun(Run::NoTouch);
}

// Puts the run in its wait state, asks the user to get ready, and starts recording when the box is
// closed. It blocks in that box, so the caller must not hold m_mutex: ticks and packets handled by
// the box's event loop lock it too.
void TouchDebugForm::startRun(Run run)
{
    const RunText& text = kRunTexts[int(run)];
    QSpinBox* timeBox = run == Run::NoTouch ? boxNoTouchRecordTime
                        : run == Run::Touch ? boxTouchRecordTime
                                            : boxRandomTouchRecordTime;
    // The first run starts the training afresh, so music and report of an earlier one go before
    // the box appears.
    if (run == Run::NoTouch) {
        MediaControl::instance().close();
        editOutput->clear();
        m_musicPlaying = false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_trainingState = text.waitState;
    }
    labelState->setText(tr(text.waitText));
    // The timer keeps running while the box is open; it ignores the wait states.
    Prompt::instance().information(this, tr(text.boxTitle), tr(text.boxText));
    labelState->setText(tr(text.runningText));
    labelCountDown->setText(tr("time left: %1 s").arg(timeBox->value()));
    // Done after the box and only for the first run, because the later runs must keep what was
    // recorded before them. The inner scope frees the mutex before it is locked again below;
    // locking it twice in one thread would hang.
    if (run == Run::NoTouch) {
        std::lock_guard<std::mutex> lock(m_mutex);
        preparePlots();
        m_touchStats = m_noTouchStats = m_randomStats = TouchRunStats();
        m_touchSummary = m_noTouchSummary = m_randomSummary = TouchRunSummary();
        m_touchPackets.clear();
        m_noTouchPackets.clear();
        m_randomPackets.clear();
    }
    // The time starts here, so the time the user spends reading the box is not taken from the run.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trainingState = text.recordState;
    m_startMs = now();
}

// Leaves each plot with one empty graph, which appendPacketToPlot fills as graph 0. The vertical
// range of 0 to 100 only lasts until the first packet sets its own.
void TouchDebugForm::preparePlots()
{
    const struct
    {
        QCustomPlot* plot;
        QColor colour;
    } plots[] = {{plotNoTouchData, QColor(255, 110, 40)},
                 {plotTouchData, QColor(40, 110, 255)},
                 {plotRandomTouchData, QColor(255, 110, 40)}};
    for (const auto& p : plots) {
        p.plot->clearGraphs();
        p.plot->addGraph();
        p.plot->yAxis->setRange(0, 100);
        p.plot->graph(0)->setPen(QPen(p.colour));
        p.plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    }
    for (const auto& p : plots)
        p.plot->replot();
}

// Whole seconds are cut off, not rounded: with 10 s set, 2500 ms shows 10 - 2 = 8. The callers
// pass no more than the total, so the last value is 0 and never negative.
void TouchDebugForm::countDown(QSpinBox* timeBox, int64_t elapsedMs)
{
    labelCountDown->setText(tr("time left: %1 s").arg(timeBox->value() - elapsedMs / 1000));
}

void TouchDebugForm::warnAbnormal()
{
    Prompt::instance().warning(this, tr("invalid operation"), tr("operation abnormal, please retry"));
}

void TouchDebugForm::on_timeout()
{
    TouchTrainingState state;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only a copy is taken and the mutex is freed at once, since the branches below call
        // startRun, which locks it again.
        state = m_trainingState;
    }
    const int64_t t = now() - m_startMs;
    switch (state) {
    case RecordNoTouch: {
        // The comparison below is strict: with 10 s the run ends at the first tick after 10000 ms,
        // so it may last slightly longer than set.
        const int64_t total = int64_t(boxNoTouchRecordTime->value()) * 1000;
        if (t > total) {
            labelCountDown->clear();
            MediaControl::instance().close();
            m_musicPlaying = false;
            bool empty = false;
            {
                // Leave the recording state before any box: the timer keeps firing
                // inside a box's event loop and must not open another one.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_trainingState = Idle;
                empty = touch::packetsToSamples(m_noTouchPackets).empty();
            }
            if (empty) {
                warnAbnormal();
                startRun(Run::NoTouch);
                return;
            }
            // The packet list can be read without the mutex here because the state is already Idle
            // and on_feedRawData adds nothing in it.
            if (isTwoRunDevice())
                touch::computePacketStats(m_noTouchPackets, m_noTouchSummary);
            startRun(Run::Touch);
            return;
        }
        // Music covers the second half of the no-touch run, so the samples are taken both without
        // and with playback. With 10 s it starts at the first tick after 5000 ms. The flag keeps
        // the following ticks from opening the file again.
        if (t > total / 2 && !m_musicFile.isEmpty() && !m_musicPlaying) {
            MediaControl& media = MediaControl::instance();
            media.close();
            media.open(m_musicFile);
            media.play();
            m_musicPlaying = true;
        }
        countDown(boxNoTouchRecordTime, t);
        return;
    }
    case RecordTouch: {
        const int64_t total = int64_t(boxTouchRecordTime->value()) * 1000;
        if (t <= total) {
            countDown(boxTouchRecordTime, t);
            return;
        }
        // No step through Idle is needed, because startRun enters the wait state before it opens
        // its box.
        if (!isTwoRunDevice()) {
            startRun(Run::Random);
            return;
        }
        bool empty = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Recording ends before the check, so no packet is added and no tick runs this branch
            // again while a box or the analysis is open.
            m_trainingState = Idle;
            empty = touch::packetsToSamples(m_touchPackets).empty();
        }
        labelState->setText(tr("stopped"));
        labelCountDown->clear();
        if (m_model)
            m_model->fireStopRecord(m_model->currentChannel(), kRecordArg);
        if (empty) {
            warnAbnormal();
            startRun(Run::NoTouch);
        } else {
            analyseTraining();
        }
        return;
    }
    case RecordRandomTouch: {
        const int64_t total = int64_t(boxRandomTouchRecordTime->value()) * 1000;
        if (t <= total) {
            countDown(boxRandomTouchRecordTime, t);
            return;
        }
        labelCountDown->clear();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Set before the analysis for the same reason as after the touch run: later ticks and
            // packets must find nothing to do.
            m_trainingState = Idle;
        }
        labelState->setText(tr("stopped"));
        analyseTraining();
        return;
    }
    // Idle and the three wait states: the timer runs on for the life of the form and these ticks
    // have no effect.
    default:
        return;
    }
}

// --- Packets ----------------------------------------------------------------------------

void TouchDebugForm::on_feedRawData(int rawId, std::shared_ptr<QByteArray> data)
{
    // An empty packet carries no sample: nothing to keep or plot.
    if (rawId != 0 || !data || data->isEmpty() || data->size() % 2 != 0)
        return;
    // Held over both the state check and the append, so a packet cannot land in a run that has
    // just ended. The lists keep the shared pointer, not a copy of the bytes.
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (m_trainingState) {
    case RecordTouch:
        m_touchPackets.push_back(data);
        appendPacketToPlot(plotTouchData, *data, m_touchStats, m_touchSummary.counter);
        break;
    case RecordNoTouch:
        m_noTouchPackets.push_back(data);
        appendPacketToPlot(plotNoTouchData, *data, m_noTouchStats, m_noTouchSummary.counter);
        break;
    case RecordRandomTouch:
        m_randomPackets.push_back(data);
        appendPacketToPlot(plotRandomTouchData, *data, m_randomStats, m_randomSummary.counter);
        break;
    // Packets that arrive between runs are dropped, so samples taken while a box is open do not
    // enter the analysis.
    default:
        break;
    }
}

// Called with m_mutex held and with at least one sample, which on_feedRawData ensures; without
// one, the average below would divide by a count of 0. stats and counter belong to the run and
// grow from packet to packet.
void TouchDebugForm::appendPacketToPlot(QCustomPlot* plot, const QByteArray& packet, TouchRunStats& stats,
                                        int32_t& counter)
{
    const int n = packet.size() / 2;
    QVector<double> keys(n), values(n);
    for (int i = 0; i < n; ++i) {
        const int32_t value = sampleAt(packet, i);
        // Numbering goes on across packets, so the keys rise strictly and addData can be told that
        // they are already sorted.
        keys[i] = counter++;
        values[i] = value;
        stats.min = std::min(stats.min, value);
        stats.max = std::max(stats.max, value);
        stats.sum += value;
        ++stats.count;
    }
    const int32_t diff = stats.max - stats.min;
    // Leaves half the spread free above and below. A nearly flat curve gets 10 more on each side:
    // samples from 100 to 104 give 98 to 106, and as 108 > 106 the axis becomes 88 to 116. Samples
    // are 16-bit, so none of this can overflow.
    int32_t lower = stats.min - diff / 2;
    int32_t upper = stats.max + diff / 2;
    if (lower + 10 > upper) {
        lower -= 10;
        upper += 10;
    }
    plot->yAxis->setRange(lower, upper);
    if (plot->graphCount() == 0)
        plot->addGraph();
    plot->graph(0)->addData(keys, values, true);
    // Shows the run from its first sample on, so a drag or zoom by the user lasts only until the
    // next packet of that run.
    plot->xAxis->setRange(0, counter);
    plot->xAxis->setLabel(tr("diff: %1, avg: %2").arg(diff).arg(double(stats.sum) / stats.count));
    plot->replot();
}
