#pragma once

#include "atk/params/AtkTableParam.h"

class IntValue;
class DoubleValue;

namespace atk {

// Parameter sets whose device block is not the plain run of their values: the
// field table gives the values and rows, and each class writes and reads its own
// block. Every parser checks the whole block before it changes any value.

class AtkNodeGainParam final : public AtkTableParam
{
public:
    AtkNodeGainParam(AtkNodeContext* context, AtkNode* node);
};

// The two ADC gain sets share one block: mic gain, line-in gain, boost, 13 zeros.
class AtkAdcPgaBlockParam : public AtkTableParam
{
protected:
    AtkAdcPgaBlockParam(AtkNodeContext* context, AtkNode* node, std::vector<FieldSpec> fields, int mic, int line,
                        int boost);
};

class AtkNodeAdcPgaParam final : public AtkAdcPgaBlockParam
{
public:
    AtkNodeAdcPgaParam(AtkNodeContext* context, AtkNode* node);
};

class AtkNodeAdcPga2Param final : public AtkAdcPgaBlockParam
{
public:
    AtkNodeAdcPga2Param(AtkNodeContext* context, AtkNode* node);
};

// Four DAC levels; a set link keeps the two levels of its pair equal.
class AtkNodeDacPgaParam final : public AtkTableParam
{
public:
    enum Field { FrontLeft, FrontRight, FrontLink, RearLeft, RearRight, RearLink };
    AtkNodeDacPgaParam(AtkNodeContext* context, AtkNode* node, int maxLevel, int defaultLevel);

private:
    void linkPair(int left, int right, int link);
};

class AtkNodeCrossOverParam final : public AtkTableParam
{
public:
    AtkNodeCrossOverParam(AtkNodeContext* context, AtkNode* node, int bands);
    int bands() const { return m_bands; }

private:
    void installValidators();

    int m_bands;
};

class AtkNodeHowlingPitchShiftParam final : public AtkTableParam
{
public:
    AtkNodeHowlingPitchShiftParam(AtkNodeContext* context, AtkNode* node);
};

// One phase switch and gain per input, sent as linear factors.
class AtkNodeMixerParam final : public AtkTableParam
{
public:
    AtkNodeMixerParam(AtkNodeContext* context, AtkNode* node, int inputs);
    int inputs() const { return m_inputs; }

private:
    int m_inputs;
};

class AtkNodeSplitGainParam final : public AtkTableParam
{
public:
    AtkNodeSplitGainParam(AtkNodeContext* context, AtkNode* node, int channels);
};

class AtkNodeSteroMixParam final : public AtkTableParam
{
public:
    AtkNodeSteroMixParam(AtkNodeContext* context, AtkNode* node, int channels);
};

// Three filter sections, one editor tab each.
class AtkNodeTunningEQParam final : public AtkTableParam
{
public:
    AtkNodeTunningEQParam(AtkNodeContext* context, AtkNode* node, int sections);
    int sections() const { return m_sections; }

private:
    int m_sections;
};

// dB and phase switch to the linear factor the device takes (double, then float32).
float gainFactor(double db, bool inverted);
// Back from a factor: false for a NaN or infinite one. A factor of 0 gives -inf dB.
bool gainFromFactor(float factor, double* db, int* inverted);

} // namespace atk
