#pragma once

#include "values/Value.h"

#include <QPointer>

#include <functional>

class EQPlotCore;
class EQPointModel;
class ValueRegistry;

// One point of an EQ curve as a 16-byte record in its group's image: u16 point index,
// u16 type, i32 frequency (Hz, truncated), then gain and Q as float32 (float format) or
// as int32 Q20 gain and Q24 Q; pass types 7 and 8 carry float32 (roll-off + 1), or 0.0
// when disabled, and 0. The point itself lives in its EQPointModel.
class EQPointModelValue : public Value
{
public:
    static constexpr int kRecordSize = 16;

    // Binds itself to the model and forwards the model's user edits to notifyEdited.
    EQPointModelValue(bool floatFormat, EQPointModel* model, EQPlotCore* plotCore);
    ~EQPointModelValue() override;

    // Null once the model (owned by its chart) is gone.
    EQPointModel* model() const;
    EQPlotCore* plotCore() const { return m_plotCore; }
    bool floatFormat() const { return m_floatFormat; }

    void accept(ValueVisitor* visitor, Value* other) override;
    // A disabled point is written as the record its model was created with, unless
    // saving disabled point data is switched on.
    void serialize(QByteArray& out) override;
    // Refuses a record of another point index, a type outside 0..8, a pass-filter
    // order that is not a number from 0 to 6 and a float gain or Q that is no number.
    int parse(const char* data, int length, int offset) override;
    void reset() override;
    int parsedSize(const char* data, int length, int offset) const override;

    // Where the controller's "save disabled EQ point data" setting is read; unset: off.
    static void setSaveDisabledPointDataSource(std::function<bool()> source);
    static bool saveDisabledPointData();

private:
    QPointer<EQPointModel> m_model;
    EQPlotCore* m_plotCore = nullptr;
    bool m_floatFormat = false;
    int m_editListenerId = -1;
};

EQPointModelValue* createEQPointModelValue(ValueRegistry* registry, bool floatFormat,
                                           EQPointModel* model, EQPlotCore* plotCore);
