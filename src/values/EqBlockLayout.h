#pragma once

class QByteArray;

// How an EQ group's image is laid out, for everything that reads images without
// building panels (the offline reader, the effect registry): which group ids hold an
// EQ block, and the segment count an image gives one.
namespace EqBlockLayout {

constexpr int kCoefficientGroup = 0x2021;       // the coefficient form of the EQ block
constexpr int kCoefficientSectionBytes = 180;   // per enabled point: 9 rates x 5 floats
constexpr int kHeaderBytes = 12;                // gain, count or enabled points, mask

// Whether the group's image is an EQ block (its curve panel shows points).
bool isEqGroup(int groupId);

// The segment count of the EQ group whose payload of length bytes starts at offset
// (length -1: up to the end of data): the 32-bit word 4 bytes in; for the coefficient
// group the count of its embedded point block, behind its coefficient sections. Nothing
// is read outside the payload: 0 when it is too short or the layout is impossible.
int segmentCountAt(const QByteArray& data, int groupId, int offset, int length = -1);

} // namespace EqBlockLayout
