/*
 * Shows and edits one EQ point through paired boxes and sliders for frequency, gain and Q, combo
 * boxes for type and roll-off, and an enable button. A user's change lands in a box, which
 * realigns its slider, updates the model and then reports an edit; during a slider drag the report
 * waits for the release. Changes from the model run through the show methods, which block widget
 * signals so that nothing is sent back. setModel() must fill the lists before refresh() can select
 * rows in them.
 */
#include "eq/EQPointInfoView.h"

#include "eq/EQPointModel.h"
#include "model/EffectModel.h"
#include "model/GlobalModel.h"
#include "platform/UiScale.h"
#include "values/EQVer.h"
#include "widgets/ComboItems.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QListView>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A click anywhere on a slider jumps there, with any button.
class AbsoluteSliderStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton | Qt::RightButton | Qt::MiddleButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

int scaled(int n)
{
    return int(n * uiScaleFactor());
}

QSlider* makeSlider(int low, int high, int value, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    auto* style = new AbsoluteSliderStyle;
    // QWidget::setStyle() does not take ownership, so the style is parented to the slider, which
    // then deletes it.
    style->setParent(slider);
    slider->setStyle(style);
    // The range goes in before the value, because a new slider spans 0 to 99 and would clamp 700
    // to 99.
    slider->setRange(low, high);
    slider->setSingleStep(1);
    slider->setValue(value);
    slider->setMaximumHeight(scaled(8));
    return slider;
}

bool qShelfItemsAllowed()
{
    GlobalModel* model = effectModel();
    if (!model)
        return false;
    const EQVer version = model->versions()[model->currentChannel()];
    return version == EQVer{1, 0, 0, 1} || version == EQVer{1, 0, 0, 3};
}

constexpr double kQLow = EQPointModel::kMinQ;

} // namespace

EQPointInfoView::EQPointInfoView(QWidget* parent) : QWidget(parent)
{
    m_indexButton = new QPushButton(this);
    m_indexButton->setMaximumHeight(scaled(20));
    m_indexButton->setAutoDefault(false);

    m_freqBox = new QSpinBox(this);
    m_freqBox->setRange(20, 22000);
    m_freqBox->setSingleStep(1);
    m_freqBox->setValue(20);
    m_freqBox->setMaximumHeight(scaled(20));
    m_freqSlider = makeSlider(20, 22000, 20, this);

    m_gainBox = new QDoubleSpinBox(this);
    m_gainBox->setRange(-18, 18);
    m_gainBox->setValue(0);
    m_gainBox->setSingleStep(1);
    m_gainBox->setDecimals(0);
    m_gainBox->setMaximumHeight(scaled(20));
    // Sliders hold integers, so gain is kept in hundredths of a dB: -1800 to 1800 spans the box's
    // -18 to 18. Q uses thousandths in the same way.
    m_gainSlider = makeSlider(-1800, 1800, 0, this);

    m_qBox = new QDoubleSpinBox(this);
    m_qBox->setDecimals(3);
    m_qBox->setRange(kQLow, EQPointModel::kMaxQ);
    m_qBox->setSingleStep(0.001);
    m_qBox->setValue(0.7);
    m_qBox->setMaximumHeight(scaled(20));
    m_qSlider = makeSlider(300, 30000, 700, this);

    m_typeBox = new QComboBox(this);
    m_typeBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_typeBox->setMaximumHeight(scaled(20));
    m_rollOffBox = new QComboBox(this);
    m_rollOffBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_rollOffBox->setMaximumHeight(scaled(20));

    // Typed digits count only once entry is finished; otherwise typing 1500 would send 150 to the
    // model on the way.
    for (QAbstractSpinBox* box : {static_cast<QAbstractSpinBox*>(m_freqBox), static_cast<QAbstractSpinBox*>(m_gainBox),
                                  static_cast<QAbstractSpinBox*>(m_qBox)})
        box->setKeyboardTracking(false);

    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : std::initializer_list<QWidget*>{m_indexButton, m_freqBox, m_freqSlider, m_gainBox, m_gainSlider,
                                                      m_qBox, m_qSlider, m_typeBox, m_rollOffBox})
        layout->addWidget(w);
    layout->addStretch();
    setMaximumWidth(scaled(110));
    retranslate();

    // Slider and box move together; the box carries the change to the model.
    connect(m_freqSlider, &QSlider::valueChanged, this, [this](int v) { m_freqBox->setValue(v); });
    // The box rounds what it is given: with 0 decimals, moving from 0 to slider 260 gives 2.6,
    // shown as 3, and the box's own signal then puts the slider at 300.
    connect(m_gainSlider, &QSlider::valueChanged, this, [this](int v) { m_gainBox->setValue(v / 100.0); });
    connect(m_qSlider, &QSlider::valueChanged, this, [this](int v) { m_qBox->setValue(v / 1000.0); });
    connect(m_freqBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int v) {
        const QSignalBlocker block(m_freqSlider);
        m_freqSlider->setValue(v);
    });
    // The blocker stops the slider from setting the box again. Rounding matters because 0.29 * 100
    // is slightly below 29 in binary and a plain cast would give 28.
    connect(m_gainBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this](double v) {
        const QSignalBlocker block(m_gainSlider);
        m_gainSlider->setValue(int(std::lround(v * 100)));
    });
    connect(m_qBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this](double v) {
        const QSignalBlocker block(m_qSlider);
        m_qSlider->setValue(int(std::lround(v * 1000)));
    });
    // Qt emits sliderMoved before the valueChanged of the same step, so the model already knows of
    // the drag when the box handlers ask isDragging().
    for (QSlider* s : {m_freqSlider, m_gainSlider, m_qSlider}) {
        connect(s, &QSlider::sliderMoved, this, [this] {
            if (m_model)
                m_model->setDragging(true);
        });
        connect(s, &QSlider::sliderReleased, this, [this] {
            // A press without movement emits no sliderMoved and leaves the flag unset, so its
            // release reports nothing more.
            if (m_model && m_model->isDragging()) {
                m_model->setDragging(false);
                m_model->notifyEdited();
            }
        });
    }
    connect(m_indexButton, &QPushButton::clicked, this, &EQPointInfoView::indexButtonToggle);
    applyEnabled();
}

EQPointInfoView::~EQPointInfoView()
{
    // Another view may have registered since, and it must keep its place. Passing an empty
    // callback also replaces the lambda that captured this view.
    if (m_model && m_model->infoView() == this)
        m_model->setInfoView(nullptr, {});
}

void EQPointInfoView::retranslate()
{
    m_indexButton->setToolTip(tr("Enable Switch"));
    m_freqBox->setToolTip(tr("Centeral Frequency"));
    m_gainBox->setToolTip(tr("Gain"));
    m_qBox->setToolTip(tr("Q/S Value"));
    m_typeBox->setToolTip(tr("Type"));
    m_rollOffBox->setToolTip(tr("Rolloff"));
}

void EQPointInfoView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Only the first non-null model is bound; a later call skips the setup but repeats the shelf-type
// check and the row hiding at the end.
void EQPointInfoView::setModel(EQPointModel* model)
{
    if (!m_model && model) {
        m_model = model;
        m_gainBox->setDecimals(model->gainDecimals());
        m_gainBox->setSingleStep(std::pow(10.0, -model->gainDecimals()));
        const int format = model->eqFormat();
        {
            const QSignalBlocker block(m_typeBox);
            // Formats 0 and 8 offer three types, the others up to 11 offer every type, and above
            // 11 the list stays empty. The type number travels as item data, since a row in the
            // short list need not equal it.
            if (format == 0 || format == 8) {
                for (uint32_t t : {EQHighPass, EQLowPass, EQPeaking})
                    m_typeBox->addItem(QString::fromLatin1(eqPointTypeName(t)), int(t));
            } else if (format <= 11) {
                for (uint32_t t = 0; t < kEQPointTypeCount; ++t)
                    m_typeBox->addItem(QString::fromLatin1(eqPointTypeName(t)), int(t));
            }
        }
        {
            const QSignalBlocker block(m_rollOffBox);
            // Row r stands for 6 * (r + 1) dB per octave, so row 3 is 24. The row, not the slope,
            // is what the model receives and showRollOff() expects.
            for (int db : {6, 12, 18, 24, 30, 36})
                m_rollOffBox->addItem(tr("%1dB/Oct").arg(db));
        }
        model->setInfoView(this, [this](int step) { m_freqBox->setSingleStep(step); });
        connectModel();
        const uint32_t type = model->point().type;
        const bool pass = type == EQHighPassAdvance || type == EQLowPassAdvance;
        // The two pass types are set by frequency and roll-off, so gain, Q and type are hidden for
        // them. This is settled once, at binding.
        for (QWidget* w : std::initializer_list<QWidget*>{m_gainBox, m_gainSlider, m_qBox, m_qSlider, m_typeBox})
            w->setVisible(!pass);
        m_rollOffBox->setVisible(pass);
        refresh();
    }
    if (!qShelfItemsAllowed())
        disableComboItems(m_typeBox, {QStringLiteral("High Shelf-Q Type"), QStringLiteral("Low Shelf-Q Type")});
    if (auto* view = qobject_cast<QListView*>(m_typeBox->view())) {
        // Here type numbers double as rows, which fits the full list, filled from 0 upwards; the
        // count test skips a row that a shorter list lacks.
        for (int row : {int(EQHighPassAdvance), int(EQLowPassAdvance)})
            if (row < m_typeBox->count())
                view->setRowHidden(row, true);
    }
}

// Runs after the constructor has made its own box connections. Qt calls slots in connection order,
// so the slider is realigned first and the model is updated after it.
void EQPointInfoView::connectModel()
{
    EQPointModel* model = m_model;
    // User changes: model first, then one edit (sliders report at their release).
    connect(m_typeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index < 0 || !m_model)
            return;
        // The Q range changes first. If that clamps Q, the new Q reaches the model while the old
        // type is still stored there.
        typeChanged(index);
        m_model->typeChanged(m_typeBox->itemData(index).toInt());
        reportEdit();
    });
    connect(m_qBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this](double v) {
        if (!m_model)
            return;
        m_model->qValueChangedFromInfoView(v);
        if (!m_model->isDragging())
            reportEdit();
    });
    connect(m_gainBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this](double v) {
        if (!m_model)
            return;
        m_model->gainChangedFromInfoView(v);
        if (!m_model->isDragging())
            reportEdit();
    });
    connect(m_freqBox, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int v) {
        if (!m_model)
            return;
        m_model->centerFreqChangedFromInfoView(v);
        if (!m_model->isDragging())
            reportEdit();
    });
    connect(m_rollOffBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index < 0 || !m_model)
            return;
        m_model->rollOffChangedFromInfoView(index);
        rolloffValueChanged(index);
    });
    connect(this, &EQPointInfoView::updateEnableSignal, model, &EQPointModel::enableChangedFromInfoView);

    // Model changes: shown only.
    connect(model, &EQPointModel::qValueChangedForInfoView, this, &EQPointInfoView::showQ);
    connect(model, &EQPointModel::gainChangedForInfoView, this, &EQPointInfoView::showGain);
    connect(model, &EQPointModel::centerFreqChangedForInfoView, this, &EQPointInfoView::showFreq);
    connect(model, &EQPointModel::typeChangedForInfoView, this, &EQPointInfoView::showType);
    connect(model, &EQPointModel::enableChangedForInfoView, this, &EQPointInfoView::setEnabledFromModel);
    connect(model, &EQPointModel::rollOffChangedForInfoView, this, &EQPointInfoView::showRollOff);
}

void EQPointInfoView::reportEdit()
{
    if (m_model)
        m_model->notifyEdited();
}

// Types from 0 to EQPeaking get kMaxQ, all others kMaxShelfQ. The box is not blocked here: showQ()
// blocks it beforehand, while typeChanged() lets a clamped value through. The slider is blocked
// either way, or its own clamping would write to the box.
void EQPointInfoView::applyQRange(int type)
{
    const double high = type >= 0 && type <= int(EQPeaking) ? EQPointModel::kMaxQ : EQPointModel::kMaxShelfQ;
    m_qBox->setRange(kQLow, high);
    const QSignalBlocker block(m_qSlider);
    m_qSlider->setRange(int(std::lround(kQLow * 1000)), int(std::lround(high * 1000)));
}

void EQPointInfoView::showFreq(int hz)
{
    const QSignalBlocker a(m_freqBox);
    const QSignalBlocker b(m_freqSlider);
    m_freqBox->setValue(hz);
    // Reading the box back gives the slider the clamped value: 5 Hz shows as 20 in both.
    m_freqSlider->setValue(m_freqBox->value());
}

void EQPointInfoView::showGain(double db)
{
    const QSignalBlocker a(m_gainBox);
    const QSignalBlocker b(m_gainSlider);
    m_gainBox->setValue(db);
    m_gainSlider->setValue(int(std::lround(m_gainBox->value() * 100)));
}

void EQPointInfoView::showQ(double q)
{
    const QSignalBlocker a(m_qBox);
    const QSignalBlocker b(m_qSlider);
    // The range must fit the stored type before the value is set, or the old limit could cut a
    // valid Q.
    if (m_model)
        applyQRange(int(m_model->point().type));
    m_qBox->setValue(q);
    m_qSlider->setValue(int(std::lround(m_qBox->value() * 1000)));
}

void EQPointInfoView::showType(int type)
{
    {
        const QSignalBlocker block(m_typeBox);
        // Searches by type number because rows differ between lists; a type not listed gives -1,
        // which clears the selection.
        const int index = m_typeBox->findData(type);
        m_typeBox->setCurrentIndex(index);
    }
    // The range of the type now stored; the value shown is the model's.
    if (m_model)
        showQ(m_model->point().q);
    showIndexText();
}

void EQPointInfoView::showRollOff(int index)
{
    const QSignalBlocker block(m_rollOffBox);
    m_rollOffBox->setCurrentIndex(index);
}

void EQPointInfoView::showIndexText()
{
    if (!m_model)
        return;
    const uint32_t type = m_model->point().type;
    m_indexButton->setText(type == EQHighPassAdvance ? QStringLiteral("HP")
                           : type == EQLowPassAdvance ? QStringLiteral("LP")
                                                      : QString::number(m_model->index() + 1));
}

void EQPointInfoView::refresh()
{
    if (!m_model)
        return;
    const EQPointParams& p = m_model->point();
    // Set before applyEnabled(), which reads it; the show calls in between block signals, so
    // loading a point reports no edit.
    m_enabled = p.enabled != 0;
    showIndexText();
    showFreq(int(p.freq));
    showGain(p.gain);
    showType(int(p.type)); // also the Q range and Q
    showRollOff(p.rollOff);
    applyEnabled();
}

void EQPointInfoView::applyEnabled()
{
    // The index button is left out, since it is the way to switch the point back on.
    for (QWidget* w : std::initializer_list<QWidget*>{m_freqBox, m_freqSlider, m_gainBox, m_gainSlider, m_qBox,
                                                      m_qSlider, m_typeBox, m_rollOffBox})
        w->setEnabled(m_enabled);
    m_indexButton->setStyleSheet(m_enabled ? QStringLiteral("QPushButton { background-color: green; }")
                                           : QStringLiteral("QPushButton { background-color: gray; }"));
}

void EQPointInfoView::indexButtonToggle(bool)
{
    // The state is kept in m_enabled, as the button is not checkable and its argument carries
    // nothing. It flips before the signal, so an echo from the model finds the same state in
    // setEnabledFromModel() and ends there.
    m_enabled = !m_enabled;
    applyEnabled();
    if (m_model)
        emit updateEnableSignal(m_enabled);
    reportEdit();
}

void EQPointInfoView::setEnabledFromModel(int enabled)
{
    // Shown, never reported: only the user's click is an edit.
    if ((enabled != 0) == m_enabled)
        return;
    m_enabled = enabled != 0;
    applyEnabled();
}

void EQPointInfoView::typeChanged(int index)
{
    // A user's type choice: the Q range of the new type. Narrowing it clamps the box,
    // and that Q goes to the model like any box change.
    applyQRange(m_typeBox->itemData(index).toInt());
}

void EQPointInfoView::rolloffValueChanged(int)
{
    // The caller has already handed the new row to the model, so only the report remains.
    reportEdit();
}
