#pragma once

#include "values/Value.h"

#include <functional>

class ValueRegistry;

// An integer parameter of 1 to 4 bytes, little-endian in the group's image.
class IntValue : public Value
{
public:
    using Serializer = std::function<void(QByteArray&, int)>;
    // Returns 0 when it refuses the bytes.
    using Parser = std::function<int(const char* data, int length, int offset, int& out)>;

    explicit IntValue(int defaultValue);

    int value() const { return m_value; }
    int defaultValue() const { return m_defaultValue; }
    // Stores and notifies only when v differs from the current value.
    void setValue(int v);
    // Either callable may be empty: the built-in encoding is used for that side.
    void setCodec(Serializer serializer, Parser parser);

    // 1- and 2-byte fields decode sign-extended when set, zero-extended otherwise.
    // Set for values whose allowed range includes negative numbers; a negative
    // default sets it. The written bytes are the same either way.
    void setSigned(bool isSigned) { m_signed = isSigned; }
    bool isSigned() const { return m_signed; }

    void accept(ValueVisitor* visitor, Value* other) override;
    void serialize(QByteArray& out) override;
    int parse(const char* data, int length, int offset) override;
    void reset() override;
    int parsedSize(const char* data, int length, int offset) const override;

private:
    bool decode(const char* data, int length, int offset, int& out) const;

    int m_value = 0;
    int m_defaultValue = 0;
    Serializer m_serializer;
    Parser m_parser;
    bool m_signed = false;
};

// Makes the value (value = default), registers it and returns it; null without a registry.
IntValue* createIntValue(ValueRegistry* registry, int defaultValue);
