#pragma once

#include "atk/params/AtkTableParam.h"
#include "values/EQVer.h"

namespace atk {

// What the device version decides about the DynamicEQ block and editor.
struct DynamicEqLayout
{
    bool singleBypass = false;    // one "bypass" row; otherwise a main bypass and one per section
    bool floatRmsTime = false;    // RMS times as floats, flagged 0x20; otherwise integers
    bool rmsDetectBlocked = false; // the "RMS" detect mode is not offered
};
// The layouts of 1.0.0.0 .. 1.0.0.3 come from one table; other versions follow the rule
// of their neighbours (float RMS times from 1.0.0.2 on).
DynamicEqLayout dynamicEqLayout(const EQVer& version);

// A dynamic EQ of one or two band sections, each enhancing or decaying; 204-byte block.
class AtkNodeDynamicEQParam final : public AtkTableParam
{
public:
    static constexpr int kMaxSections = 2; // the editor's rows exist for two sections
    static constexpr int kBlockSections = 4;
    static constexpr int kBlockSize = 204;
    static constexpr int kSectionFields = 15;
    // Field offsets within a section.
    enum SectionField {
        Fc, Q, EnhanceGain, DecayGain, Gain, Type, Attack, Release, RmsTime, DetectMode, DecayRatio,
        EnhanceRatio, Threshold, NoiseGateThreshold, EffectMode
    };

    AtkNodeDynamicEQParam(AtkNodeContext* context, AtkNode* node, int segmentCount);

    void buildViews() override;
    int sections() const { return m_sections; }
    const EQVer& version() const { return m_version; }
    const DynamicEqLayout& layout() const { return m_layout; }
    // The field index of a section's value, and of the bypass values.
    int sectionField(int section, SectionField f) const { return m_head + section * kSectionFields + f; }
    int sectionBypassField(int section) const { return m_layout.singleBypass ? -1 : 1 + section; }
    int qualityField() const { return m_head - 2; }
    int bitWidthField() const { return m_head - 1; }

private:
    AtkNodeDynamicEQParam(AtkNodeContext* context, AtkNode* node, int sections, const EQVer& version);
    void serialize(QByteArray& out) const;
    bool parse(const char* data, int length);
    void showEffectRows(int section);
    void enableRmsTime(int section);
    void installThresholdValidators(int section);

    int m_sections;
    EQVer m_version;
    DynamicEqLayout m_layout;
    int m_head = 0; // fields before the first section
};

// A dynamic EQ of up to four peaking or shelving sections; 120-byte block. Gain and the
// two thresholds of a section hold each other in range.
class AtkNodeDynamicEQProParam final : public AtkTableParam
{
public:
    static constexpr int kMaxSections = 4;
    static constexpr int kBlockSize = 120;
    static constexpr int kSectionFields = 9;
    enum SectionField { Enable, Fc, Q, Gain, Attack, Release, LowThreshold, HighThreshold, Type };

    AtkNodeDynamicEQProParam(AtkNodeContext* context, AtkNode* node, int segmentCount);

    int sections() const { return m_sections; }
    int sectionField(int section, SectionField f) const { return 1 + section * kSectionFields + f; }
    // How often the interlock ran an adjustment (its own changes do not re-enter it).
    int interlockRuns() const { return m_interlockRuns; }

private:
    void interlock(int section, SectionField changed);

    int m_sections;
    bool m_adjusting = false;
    bool m_parsing = false;
    int m_interlockRuns = 0;
};

} // namespace atk
