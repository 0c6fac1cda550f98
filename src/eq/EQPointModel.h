#pragma once

#include "eq/EQPointParams.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>

class EQPointInfoView;
class EQPointModelValue;
class EQPointView;
class StatiViewEQPointForm;
class Value;

// Gain step and decimals of an EQ format: codes 0 and 8 step 1 dB with 0 decimals,
// other codes up to 11 step 0.01 dB with 2 decimals; above 11 both are left as given.
void eqGainStepForFormat(int formatCode, double* step, int* decimals);

// The editing model of one point of an EQ curve. It owns no point data: it reads
// and writes points[index] of its curve's array, applies the value rules (or an
// installed filter), keeps the chart handle, the property column, the statistics
// row and the bound value in step, and reports finished user edits to its listeners.
class EQPointModel : public QObject
{
    Q_OBJECT
public:
    using Filter = std::function<float(float)>;
    using EditListener = std::function<void(Value*)>;

    static constexpr double kMinFreq = 20.0;
    static constexpr double kMaxFreq = 22000.0;
    static constexpr double kMinGain = -18.0;
    static constexpr double kMaxGain = 18.0;
    static constexpr double kMinQ = 0.3;
    static constexpr double kMaxQ = 30.0;      // types 0..2
    static constexpr double kMaxShelfQ = 5.0;  // every other type

    // points must hold at least index + 1 records and outlive the model; with a null
    // array the model keeps its own record.
    EQPointModel(int index, EQPointParams point, EQPointParams* points, int eqFormat,
                 QObject* parent = nullptr);
    ~EQPointModel() override;
    // A model whose initial record passes the value rules, written into points[index].
    static std::unique_ptr<EQPointModel> makeChecked(int index, const EQPointParams& record, EQPointParams* points,
                                                     int eqFormat);

    int index() const { return m_index; }
    const EQPointParams& point() const;
    const EQPointParams& initialPoint() const { return m_initial; }
    int eqFormat() const { return m_eqFormat; }
    int gainDecimals() const { return m_gainDecimals; }

    // Each filter, when set, replaces the built-in rule of its value completely.
    void setGainFilter(Filter filter) { m_gainFilter = std::move(filter); }
    void setFreqFilter(Filter filter) { m_freqFilter = std::move(filter); }
    void setQFilter(Filter filter) { m_qFilter = std::move(filter); }

    // Setters store the result as float in the live point and return it; no signal.
    // A NaN leaves the stored value as it is.
    double setCenterFreq(double hz);
    double setGain(double db);
    double setQValue(double q);
    // Types outside 0..8 and roll-off indexes outside 0..5 are refused.
    void setType(int type);
    void setEnable(bool enabled);
    void setRollOff(int index);

    // As the setters; tell the property column when the stored value differs from x.
    double setCenterFreqNotify(double hz);
    double setGainNotify(double db);
    double setQNotify(double q);

    void setFreqStep(int step);

    int addEditListener(EditListener listener);
    void removeEditListener(int id);
    // Calls every edit listener, in id order, with the bound value (null when unbound).
    void notifyEdited();

    // Moves and shows or hides the handle, emits every signal with the stored values,
    // refreshes the statistics row.
    void notifyChanged();
    // Gain, Q (clamped by the type stored before), type, frequency, enabled flag and
    // roll-off from the record, then notifyChanged().
    void setPara(const EQPointParams& record);
    void resetToDefault();
    // The name of the stored type; empty for a type outside the table.
    const char* typeName() const;
    void emitValueChanged();

    bool isDragging() const { return m_dragging; }
    void setDragging(bool dragging) { m_dragging = dragging; }

    EQPointModelValue* boundValue() const { return m_boundValue; }
    void setBoundValue(EQPointModelValue* value) { m_boundValue = value; }

    // The views bind themselves; each passes how the model reaches it and unbinds
    // (null, empty callable) in its destructor.
    // sync: moves the handle to the stored point, visible only while it is enabled.
    void setPointView(EQPointView* view, std::function<void()> sync);
    EQPointView* pointView() const { return m_pointView; }
    // freqStep: sets the single step of the column's frequency box.
    void setInfoView(EQPointInfoView* view, std::function<void(int)> freqStep);
    EQPointInfoView* infoView() const { return m_infoView; }
    void setTableRow(StatiViewEQPointForm* row, std::function<void()> refresh);
    StatiViewEQPointForm* tableRow() const { return m_tableRow; }

signals:
    void valueChanged(int index);
    void qValueChangedForInfoView(double val);
    void gainChangedForInfoView(double val);
    void centerFreqChangedForInfoView(int val);
    void typeChangedForInfoView(int idx);
    void enableChangedForInfoView(int idx);
    void rollOffChangedForInfoView(int index);

public slots:
    void typeChanged(int index);
    void centerFreqChangedFromInfoView(int val);
    void gainChangedFromInfoView(double val);
    void qValueChangedFromInfoView(double val);
    void enableChangedFromInfoView(bool enable);
    void rollOffChangedFromInfoView(int index);

private:
    EQPointParams& live();
    void syncHandle();

    int m_index = 0;
    EQPointParams m_initial;
    EQPointParams* m_points = nullptr;
    EQPointParams m_own;
    EQPointView* m_pointView = nullptr;
    std::function<void()> m_syncHandle;
    EQPointInfoView* m_infoView = nullptr;
    std::function<void(int)> m_setFreqStep;
    StatiViewEQPointForm* m_tableRow = nullptr;
    std::function<void()> m_refreshRow;
    int m_eqFormat = 0;
    int m_gainDecimals = 1;
    double m_gainScale = 10.0;
    double m_gainHalfUnit = 0.05;
    EQPointModelValue* m_boundValue = nullptr;
    bool m_dragging = false;
    int m_nextListenerId = 0;
    std::map<int, EditListener> m_editListeners;
    Filter m_gainFilter;
    Filter m_freqFilter;
    Filter m_qFilter;
};
