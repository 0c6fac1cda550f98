#pragma once

#include "eq/BiquadCoeffs.h"
#include "eq/EQPlotCoreVariant.h"
#include "eq/EQPointParams.h"

#include <QByteArray>

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

// Settings record placed in the whole-curve packet; its fields are copied
// into fixed places as given.
struct EQPackSettings {
    float gainDb = 0.0f;   // sent as the Q20 of its linear factor
    uint32_t word4 = 0;
    uint32_t word8 = 0;
    float value12 = 0.0f;  // sent times 1000, truncated
    uint8_t byte16 = 0;
};

// Turns a point list into second-order sections for the nine sample rates,
// caches each block's response on the plot frequencies and sums them into the
// dB curve of the chart. The variants (EQ versions 0..4) differ only by the
// row of EQPlotCoreVariant they are built with.
//
// Block layout: point k owns blocks firstBlock(k) .. firstBlock(k) +
// blocksOfPoint(k) - 1; a Butterworth point (types 7 and 8) owns
// floor(rollOff / 2) extra blocks in the cascade variants.
class EQPlotCore
{
public:
    static constexpr int kPackAllSize = 2120;
    static constexpr int kPackAllPoints = 10;

    EQPlotCore(const float* plotFreqs, int plotCount, const EQPointParams* points, int pointCount);
    virtual ~EQPlotCore();
    EQPlotCore(const EQPlotCore&) = delete;
    EQPlotCore& operator=(const EQPlotCore&) = delete;

    // The core of EQ version 0..4, or null for any other version.
    static std::unique_ptr<EQPlotCore> create(int version, const float* plotFreqs, int plotCount,
                                              const EQPointParams* points, int pointCount);

    const EQPlotCoreVariant& variant() const { return *m_variant; }

    // Recomputes one point's sections and responses and, when values is not
    // null, the whole dB curve into values[0 .. plotCount-1]. False (nothing
    // changed) for an index outside the list or a null point.
    bool updatePoint(float* values, const EQPointParams* point, int index);
    // Brings the Butterworth block counts in line with the list (pointCount
    // records) and recomputes every point when they change.
    void updateSectionCounts(const EQPointParams* points);
    // The block counts, then every point of the list (pointCount records), in that
    // order; values as for updatePoint.
    void updateAll(float* values, const EQPointParams* points, int pointCount);
    // The dB curve from the cached responses.
    void sumCurve(float* values) const;

    // One section of one point at one rate: 0 when computed, -1 when the
    // neutral (cascade) or empty (parallel) section was written instead.
    int computeCoeffs(const EQPointParams* point, BiquadCoeffs* out, float rate) const;
    void pointResponse(int block);

    // Fixed-point export in the variant's format and order; a Butterworth
    // point exports its first block. False (nothing written) for a bad index
    // or, for the rate form, a rate that is not one of the nine.
    bool exportPoint(int32_t out[kEQBlockFloats], int index) const;
    bool exportRate(int32_t out[kEQSectionFloats], int index, float rate) const;
    // The same words at Q20 scale in the variant's order, whatever its format.
    bool exportPointQ20(int32_t out[kEQBlockFloats], int index) const;
    bool exportRateQ20(int32_t out[kEQSectionFloats], int index, float rate) const;

    // The 2120-byte whole-curve packet of the cascade variants for the first
    // min(pointCount, 10) points, unwritten bytes 0. Empty for the parallel
    // variants, which take the point gains instead.
    QByteArray packAll(const EQPackSettings& settings) const;

    int plotCount() const { return m_plotCount; }
    int pointCount() const { return m_pointCount; }
    int extraHP() const { return m_extraHP; }
    int extraLP() const { return m_extraLP; }
    int blockCount() const { return int(m_blockStart.empty() ? 0 : m_blockStart.back()); }
    int firstBlock(int index) const;
    int blocksOfPoint(int index) const;
    // The section of a block at a rate index, or null when out of range.
    const float* section(int block, int rateIndex) const;
    std::complex<double> response(int block, int i) const;

protected:
    EQPlotCore(const EQPlotCoreVariant& variant, const float* plotFreqs, int plotCount,
               const EQPointParams* points, int pointCount);

    // Writes one stored section as five words of the variant's format.
    void exportSection(const float* section, int32_t out[kEQSectionFloats]) const;
    // A neutral section in the variant's export format.
    void exportNeutralSection(int32_t out[kEQSectionFloats]) const;
    // The coefficient table and CRC shared by both whole-curve packets.
    void finishPackAll(QByteArray* packet) const;
    const EQPointParams& storedPoint(int index) const { return m_points[size_t(index)]; }

private:
    int extraBlocksFor(const EQPointParams& point) const;
    void layoutBlocks(const EQPointParams* points);
    void computePoint(const EQPointParams& point, int index);
    void computeButterworth(const EQPointParams& point, int index);
    float* blockData(int block) { return m_coeffs.data() + size_t(block) * kEQBlockFloats; }

    const EQPlotCoreVariant* m_variant = nullptr;
    int m_plotCount = 0;
    int m_pointCount = 0;
    int m_extraHP = 0;
    int m_extraLP = 0;
    std::vector<EQPointParams> m_points;   // last record seen per index
    std::vector<int> m_blockStart;          // pointCount + 1 entries
    // e^-jw and e^-2jw at each plot frequency (w at 48 kHz), as separate
    // real and imaginary arrays so the response loops vectorise.
    std::vector<double> m_zRe, m_zIm, m_z2Re, m_z2Im;
    std::vector<double> m_phi;              // sin^2(w/2), for magnitude-only sections
    std::vector<float> m_coeffs;            // blockCount blocks of 45 floats
    // Cached per block and plot frequency, block-major: the complex response
    // for the parallel sum, float(|H|^2) for the cascade sum.
    std::vector<double> m_respRe, m_respIm;
    std::vector<float> m_blockPower;
    std::vector<uint8_t> m_blockPlain;      // per block: every power a positive finite float
    std::vector<float> m_power;             // scratch: one block's |H|^2
};
