/*
 * Applies the value rules of one EQ point and passes each change on to the handle, the property
 * column, the table row and the listeners. Writes go through live(), so the shared array, or the
 * model's own record when there is no array, changes in place. The plain setters only store; the
 * Notify setters also send an altered value back to the column. The FromInfoView slots store, move
 * the handle where its place or visibility can change, and emit valueChanged. A whole record goes
 * through setPara(), which ends in notifyChanged(); a finished user edit is reported separately by
 * notifyEdited().
 */
#include "eq/EQPointModel.h"

#include "values/EQPointModelValue.h"
#include "values/ListenerCalls.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

void eqGainStepForFormat(int formatCode, double* step, int* decimals)
{
    // A negative code passes this test too and gets the 0.01 dB step.
    if (formatCode > 11)
        return;
    const bool wholeDb = formatCode == 0 || formatCode == 8;
    if (step)
        *step = wholeDb ? 1.0 : 0.01;
    if (decimals)
        *decimals = wholeDb ? 0 : 2;
}

EQPointModel::EQPointModel(int index, EQPointParams point, EQPointParams* points, int eqFormat,
                           QObject* parent)
    : QObject(parent), m_index(index), m_initial(point), m_points(points), m_own(point), m_eqFormat(eqFormat)
{
    // These start values stay in force for a format above 11: 1 decimal gives scale 10 and half
    // unit 0.05. With 2 decimals they become 100 and 0.005.
    double step = 1.0;
    int decimals = 1;
    eqGainStepForFormat(eqFormat, &step, &decimals);
    m_gainDecimals = decimals;
    m_gainScale = std::pow(10.0, decimals);
    m_gainHalfUnit = 5.0 * std::pow(10.0, -(decimals + 1));
}

EQPointModel::~EQPointModel() = default;

std::unique_ptr<EQPointModel> EQPointModel::makeChecked(int index, const EQPointParams& record, EQPointParams* points,
                                                        int eqFormat)
{
    // The constructor does not write to the array; these setters fill points[index]. setQValue()
    // limits Q by the type already in that slot, which in EQPointSet is the record's own.
    auto model = std::make_unique<EQPointModel>(index, record, points, eqFormat);
    model->setCenterFreq(record.freq);
    model->setGain(record.gain);
    model->setQValue(record.q);
    model->setEnable(record.enabled != 0);
    model->setType(int(record.type));
    model->setRollOff(record.rollOff);
    return model;
}

EQPointParams& EQPointModel::live()
{
    return m_points ? m_points[m_index] : m_own;
}

const EQPointParams& EQPointModel::point() const
{
    return m_points ? m_points[m_index] : m_own;
}

double EQPointModel::setCenterFreq(double hz)
{
    // A NaN compares false with both limits, so std::clamp would let it through into the shared
    // record.
    if (std::isnan(hz))
        return live().freq;
    double stored;
    // Without a filter the value becomes whole Hz inside the limits: 999.5 gives 1000, and 12.3
    // gives 12, which is raised to 20. A filter's result is stored without clamping.
    if (m_freqFilter)
        stored = m_freqFilter(float(hz));
    else
        stored = std::clamp(std::floor(hz + 0.5), kMinFreq, kMaxFreq);
    live().freq = float(stored);
    return stored;
}

double EQPointModel::setGain(double db)
{
    if (std::isnan(db))
        return live().gain;
    double stored;
    if (m_gainFilter) {
        stored = m_gainFilter(float(db));
    } else {
        // Half away from zero at the model's number of decimals.
        const double rounded = db >= 0 ? std::floor((db + m_gainHalfUnit) * m_gainScale) / m_gainScale
                                       : std::ceil((db - m_gainHalfUnit) * m_gainScale) / m_gainScale;
        // With 2 decimals, -1.236 becomes -1.241, then -124.1, and the ceiling gives -1.24.
        // Clamping comes last, so the limits hold after rounding.
        stored = std::clamp(rounded, kMinGain, kMaxGain);
    }
    // A small negative gain rounds to -0.0, which a record would carry as 0x80000000
    // and a reread turn into +0.0: zero is stored as +0.0.
    if (stored == 0.0)
        stored = 0.0;
    // The returned double is not narrowed to float, so callers can compare it with their argument
    // to learn whether a rule changed it.
    live().gain = float(stored);
    return stored;
}

double EQPointModel::setQValue(double q)
{
    if (std::isnan(q))
        return live().q;
    double stored;
    if (m_qFilter) {
        stored = m_qFilter(float(q));
    } else {
        // The limit follows the type stored now, so a caller that changes both type and Q gets a
        // different result depending on which it sets first.
        const double upper = live().type <= EQPeaking ? kMaxQ : kMaxShelfQ;
        // Rounds to 3 decimals: 0.7076 becomes 0.7081, then 708.1, and the floor gives 0.708.
        stored = std::clamp(std::floor((q + 0.0005) * 1000.0) / 1000.0, kMinQ, upper);
    }
    live().q = float(stored);
    return stored;
}

void EQPointModel::setType(int type)
{
    if (type >= 0 && isValidEQPointType(uint32_t(type)))
        live().type = uint32_t(type);
}

void EQPointModel::setEnable(bool enabled)
{
    live().enabled = enabled ? 1 : 0;
}

void EQPointModel::setRollOff(int index)
{
    if (index >= 0 && index <= kEQMaxRollOff)
        live().rollOff = index;
}

double EQPointModel::setCenterFreqNotify(double hz)
{
    const double stored = setCenterFreq(hz);
    if (stored != hz)
        emit centerFreqChangedForInfoView(int(stored));
    return stored;
}

double EQPointModel::setGainNotify(double db)
{
    const double stored = setGain(db);
    if (stored != db)
        emit gainChangedForInfoView(stored);
    return stored;
}

double EQPointModel::setQNotify(double q)
{
    const double stored = setQValue(q);
    if (stored != q) {
        emit qValueChangedForInfoView(stored);
        emit valueChanged(m_index);
    }
    return stored;
}

void EQPointModel::setFreqStep(int step)
{
    if (m_setFreqStep)
        m_setFreqStep(step);
}

int EQPointModel::addEditListener(EditListener listener)
{
    const int id = m_nextListenerId++;
    m_editListeners[id] = std::move(listener);
    return id;
}

void EQPointModel::removeEditListener(int id)
{
    m_editListeners.erase(id);
}

void EQPointModel::notifyEdited()
{
    // The cast to the base class needs the full definition of EQPointModelValue, hence its include
    // above. A null pointer stays null.
    callListenersInIdOrder(m_editListeners, static_cast<Value*>(m_boundValue));
}

void EQPointModel::syncHandle()
{
    if (m_syncHandle)
        m_syncHandle();
}

void EQPointModel::notifyChanged()
{
    syncHandle();
    // The copy is taken before the signals go out, so each slot gets values of the same moment
    // even if an earlier slot writes to the point.
    const EQPointParams p = point();
    emit valueChanged(m_index);
    emit centerFreqChangedForInfoView(int(p.freq));
    emit gainChangedForInfoView(p.gain);
    emit qValueChangedForInfoView(p.q);
    emit typeChangedForInfoView(int(p.type));
    emit enableChangedForInfoView(p.enabled);
    emit rollOffChangedForInfoView(p.rollOff);
    if (m_refreshRow)
        m_refreshRow();
}

void EQPointModel::setPara(const EQPointParams& record)
{
    qDebug().nospace() << "setPara: " << record.freq << ", " << record.gain;
    // The order matters: a peaking record with Q 10 loaded over a shelf point ends with Q 5,
    // because the shelf's limit still applies when Q is stored.
    setGain(record.gain);
    setQValue(record.q);
    setType(int(record.type));
    setCenterFreq(record.freq);
    setEnable(record.enabled != 0);
    setRollOff(record.rollOff);
    notifyChanged();
}

void EQPointModel::resetToDefault()
{
    // m_initial is the record as it was passed in, before any rule, so it goes through the rules
    // and the current filters again.
    setPara(m_initial);
}

const char* EQPointModel::typeName() const
{
    return eqPointTypeName(point().type);
}

void EQPointModel::emitValueChanged()
{
    emit valueChanged(m_index);
}

// Pointer and callable are replaced together, because the callable reaches into the view and must
// not outlive it. An empty callable turns syncHandle() into a no-op.
void EQPointModel::setPointView(EQPointView* view, std::function<void()> sync)
{
    m_pointView = view;
    m_syncHandle = std::move(sync);
}

void EQPointModel::setInfoView(EQPointInfoView* view, std::function<void(int)> freqStep)
{
    m_infoView = view;
    m_setFreqStep = std::move(freqStep);
}

void EQPointModel::setTableRow(StatiViewEQPointForm* row, std::function<void()> refresh)
{
    m_tableRow = row;
    m_refreshRow = std::move(refresh);
}

void EQPointModel::typeChanged(int index)
{
    setType(index);
    emit valueChanged(m_index);
}

void EQPointModel::centerFreqChangedFromInfoView(int val)
{
    // A value equal to the stored one ends here, so a widget that repeats it causes no further
    // valueChanged.
    if (double(point().freq) == double(val))
        return;
    const double stored = setCenterFreq(val);
    syncHandle();
    emit valueChanged(m_index);
    // Only an altered value goes back to the column: under the built-in rule 10 is stored as 20,
    // and 20 is sent.
    if (int(stored) != val)
        emit centerFreqChangedForInfoView(int(stored));
}

void EQPointModel::gainChangedFromInfoView(double val)
{
    // Compared as float because the field is one: 0.01 as a double differs from its float copy and
    // would look like a new value.
    if (point().gain == float(val))
        return;
    if (setGain(val) != val)
        emit gainChangedForInfoView(point().gain);
    syncHandle();
    emit valueChanged(m_index);
}

void EQPointModel::qValueChangedFromInfoView(double val)
{
    if (point().q == float(val))
        return;
    if (setQValue(val) != val)
        emit qValueChangedForInfoView(point().q);
    // The handle's place depends on frequency and gain and its visibility on the enabled flag, so
    // a Q change needs no syncHandle().
    emit valueChanged(m_index);
}

void EQPointModel::enableChangedFromInfoView(bool enable)
{
    if ((point().enabled != 0) == enable)
        return;
    setEnable(enable);
    syncHandle();
    emit valueChanged(m_index);
}

void EQPointModel::rollOffChangedFromInfoView(int index)
{
    if (point().rollOff == index)
        return;
    setRollOff(index);
    emit valueChanged(m_index);
}
