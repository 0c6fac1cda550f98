#pragma once

#include "values/Value.h"

#include <functional>

class ValueRegistry;

// A real parameter: float32 in the image when its byte size is 4, float64 otherwise.
class DoubleValue : public Value
{
public:
    using Serializer = std::function<void(QByteArray&, double)>;
    // Returns the bytes consumed, 0 when it refuses them.
    using Parser = std::function<int(const char* data, int length, int offset, double& out)>;

    explicit DoubleValue(double defaultValue);

    double value() const { return m_value; }
    double defaultValue() const { return m_defaultValue; }
    // Stores and notifies only when v differs (a NaN always differs).
    void setValue(double v);
    void setCodec(Serializer serializer, Parser parser);

    // The numbers an image may bring: a decoded number outside them, or not finite, is
    // refused like a short image. Open until set (a view's range does not set it: the
    // audio-toolkit blocks take stored numbers as they are); widening never narrows.
    void setRange(double minimum, double maximum);
    void widenRange(double minimum, double maximum);
    bool hasRange() const { return m_hasRange; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    // Whether a decoded number would be taken: finite and, once a range is set, inside it
    // (compared at the field's width, so that a float32 field takes its own bounds).
    bool accepts(double v) const;

    void accept(ValueVisitor* visitor, Value* other) override;
    void serialize(QByteArray& out) override;
    int parse(const char* data, int length, int offset) override;
    void reset() override;
    int parsedSize(const char* data, int length, int offset) const override;

private:
    int decode(const char* data, int length, int offset, double& out) const;

    double m_value = 0.0;
    double m_defaultValue = 0.0;
    Serializer m_serializer;
    Parser m_parser;
    bool m_hasRange = false;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
};

DoubleValue* createDoubleValue(ValueRegistry* registry, double defaultValue);
