/*
 * Tests small free-standing helpers: checksum, variable-length and 16-bit integers, a four-part
 * version, decibel and Q15 conversion, signal level, noise, percentage clamping, a scope guard and
 * layout deletion. Most tests take a table of rows from a matching _data slot and compare the
 * result together with its side effects, such as the position reached, the bytes appended or an
 * output left alone. The noise generator keeps its state between calls, so its tests seed it
 * first. The layout tests use real widgets and flush deferred deletes by hand, as no event loop
 * runs.
 */
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "values/AudioLevel.h"
#include "values/Crc16.h"
#include "values/EQVer.h"
#include "values/LayoutTree.h"
#include "values/ScopeGuard.h"
#include "values/UsagePercent.h"
#include "values/Varint.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

// The offscreen platform plugin of Qt 5.15 never frees its screen.
extern "C" const char* __lsan_default_suppressions()
{
    // One pattern per line; this one matches frames inside the plugin's library.
    return "leak:libqoffscreen\n";
}

namespace {
// The pointer refers to b's own buffer, so b must outlive it and stay unchanged. Passing a
// temporary is fine only within the same full expression.
const uint8_t* bytesOf(const QByteArray& b)
{
    return reinterpret_cast<const uint8_t*>(b.constData());
}

// Returns the generated samples, or an empty list when fillNoise wrote past count, which then
// fails the comparison with the samples expected.
QVector<int> noiseBlock(int amplitude, int count)
{
    // A negative count still leaves one element, so there is always a guard to check and a valid
    // pointer to pass.
    QVector<int16_t> samples(std::max(count, 0) + 1, int16_t(0x5A5A)); // the extra one stays untouched
    fillNoise(amplitude, samples.data(), count);
    if (samples.last() != 0x5A5A)
        return {};
    QVector<int> out;
    for (int i = 0; i < count; ++i)
        out << samples[i];
    return out;
}

// Gives a click handler a member of the button itself to write to. It adds no signals or slots, so
// it needs no Q_OBJECT.
struct CountingButton : QPushButton
{
    int m_handled = 0;
};

constexpr double kInf = std::numeric_limits<double>::infinity();
}

class TestHelpers : public QObject
{
    Q_OBJECT
private slots:
    // --- CRC-16/XMODEM -------------------------------------------------------------
    void crc16KnownVectors_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("crc");
        QTest::newRow("check-string") << QByteArray("123456789") << 0x31C3;
        QTest::newRow("empty") << QByteArray() << 0x0000;
        QTest::newRow("single-A") << QByteArray("A") << 0x58E5;
        QTest::newRow("zero-byte") << QByteArray(1, '\0') << 0x0000;
        // The byte is negative where char is signed, so this row fails if the code uses it without
        // going through an unsigned type.
        QTest::newRow("ff-byte") << QByteArray(1, '\xff') << 0x1EF0;
    }
    void crc16KnownVectors()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, crc);
        QCOMPARE(crc16(input), crc);
    }
    void crc16NibbleFormAgreesWithBitwiseForm()
    {
        QByteArray data;
        for (int i = 0; i < 1024; ++i)
            data.append(char((i * 37 + 11) & 0xFF));
        // Lengths run 0, 61, 122 up to 976. The odd step mixes odd and even lengths.
        for (int len = 0; len <= data.size(); len += 61) {
            uint16_t crc = 0;
            for (int i = 0; i < len; ++i) {
                // The reference puts the byte into the upper half of the register and shifts eight
                // times, applying 0x1021 whenever the top bit was set.
                crc ^= uint16_t(uint8_t(data[i]) << 8);
                for (int b = 0; b < 8; ++b)
                    crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
            }
            QCOMPARE(crc16(data.constData(), len), int(crc));
        }
    }

    // --- varint and u16 ------------------------------------------------------------
    void writeVarintEncodesEdgeValues_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("readsBackAs");
        QTest::newRow("zero") << 0 << QByteArray::fromHex("00") << 0;
        QTest::newRow("small-5") << 5 << QByteArray::fromHex("05") << 5;
        QTest::newRow("one-byte-max-127") << 127 << QByteArray::fromHex("7f") << 127;
        QTest::newRow("two-byte-min-128") << 128 << QByteArray::fromHex("8001") << 128;
        // Values above 127 store the low 7 bits with the top bit set, then the rest in a second
        // byte. 200 is 1 * 128 + 72, so 72 + 128 gives c8 and 01 follows.
        QTest::newRow("200") << 200 << QByteArray::fromHex("c801") << 200;
        // The second byte carries 8 bits and no continuation flag, which makes 15 bits in total
        // and 32767 the largest value.
        QTest::newRow("two-byte-max-32767") << 32767 << QByteArray::fromHex("ffff") << 32767;
        // 32768 >> 7 is 256, whose low byte is 0, so the value is lost and reads back as 0.
        QTest::newRow("past-range-32768") << 32768 << QByteArray::fromHex("8000") << 0;
        // All 15 stored bits of -1 are set, so it comes back as 32767. Callers must keep values
        // within 0 to 32767.
        QTest::newRow("negative-is-two-bytes") << -1 << QByteArray::fromHex("ffff") << 32767;
    }
    void writeVarintEncodesEdgeValues()
    {
        QFETCH(int, value);
        QFETCH(QByteArray, bytes);
        QFETCH(int, readsBackAs);

        QBuffer device;
        device.open(QIODevice::WriteOnly);
        QCOMPARE(writeVarint(&device, value), bytes.size());
        QCOMPARE(device.data(), bytes);

        // The byte already there shows that the writer appends and does not overwrite.
        QByteArray viaWriter("\x11", 1);
        ByteWriter writer(&viaWriter);
        QCOMPARE(writeVarint(writer, value), bytes.size());
        QCOMPARE(viaWriter, QByteArray("\x11", 1) + bytes);

        int pos = 0;
        QCOMPARE(readVarint(bytesOf(bytes), pos), readsBackAs);
        QCOMPARE(pos, bytes.size());
    }
    void writeVarintReportsRefusedDevice()
    {
        QBuffer closed;
        // QIODevice prints this warning when written to while closed. The text must match exactly,
        // and the test fails if the warning does not appear.
        QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): device not open");
        QCOMPARE(writeVarint(&closed, 200), 0);
        // A null device is reported like a closed one, by 0 bytes written.
        QCOMPARE(writeVarint(nullptr, 5), 0);
    }
    void readVarintTwoByteValueAdvancesTwo()
    {
        const QByteArray bytes = QByteArray::fromHex("aa8101");
        int pos = 1;
        // Starting after the aa byte, 81 gives 1 with the continue bit, and 01 adds 1 * 128, so
        // the value is 129.
        QCOMPARE(readVarint(bytesOf(bytes), pos), 129);
        QCOMPARE(pos, 3);
    }
    void readU16IsLittleEndian()
    {
        const QByteArray bytes = QByteArray::fromHex("003412ff");
        int pos = 1;
        // The low byte comes first: 34 12 reads as 0x1234, and the position moves by two.
        QCOMPARE(int(readU16(bytesOf(bytes), pos)), 0x1234);
        QCOMPARE(pos, 3);
    }
    void checkedReadersStopAtTheEnd_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("varint"); // false: readU16
        QTest::addColumn<bool>("fits");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("endPos");
        QTest::newRow("varint-one-byte-at-last") << QByteArray::fromHex("0005") << 1 << true << true << 5 << 2;
        // 81 announces a second byte that is not there. The reader returns 0, clears ok and leaves
        // the position at 1, not behind the byte it has looked at.
        QTest::newRow("varint-second-byte-missing") << QByteArray::fromHex("0081") << 1 << true << false << 0 << 1;
        QTest::newRow("varint-at-end") << QByteArray::fromHex("05") << 1 << true << false << 0 << 1;
        // A negative position is refused before any byte is read.
        QTest::newRow("varint-negative-pos") << QByteArray::fromHex("05") << -1 << true << false << 0 << -1;
        QTest::newRow("varint-two-bytes-exact") << QByteArray::fromHex("8101") << 0 << true << true << 129 << 2;
        QTest::newRow("u16-exact") << QByteArray::fromHex("3412") << 0 << false << true << 0x1234 << 2;
        QTest::newRow("u16-one-byte-left") << QByteArray::fromHex("003412") << 2 << false << false << 0 << 2;
        QTest::newRow("u16-past-end") << QByteArray::fromHex("3412") << 3 << false << false << 0 << 3;
    }
    void checkedReadersStopAtTheEnd()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, start);
        QFETCH(bool, varint);
        QFETCH(bool, fits);
        QFETCH(int, value);
        QFETCH(int, endPos);

        // A copy of exactly the bytes given, so ASan sees any read past them.
        std::vector<uint8_t> exact(bytes.begin(), bytes.end());
        int pos = start;
        bool ok = true;
        // The last two arguments are the end of the data and the success flag, which the checked
        // overloads clear on failure.
        const int got = varint ? readVarint(exact.data(), pos, int(exact.size()), ok)
                               : int(readU16(exact.data(), pos, int(exact.size()), ok));
        QCOMPARE(ok, fits);
        QCOMPARE(got, value);
        QCOMPARE(pos, endPos);

        // ByteReader must agree with the pointer form on value and success. The row with a
        // negative start is left out.
        if (varint && start >= 0) {
            ByteReader reader(bytes, start);
            QCOMPARE(readVarint(reader), value);
            QCOMPARE(reader.ok(), fits);
        }
    }
    void checkedReaderFailureLatches()
    {
        const QByteArray bytes = QByteArray::fromHex("81");
        int pos = 0;
        bool ok = true;
        // The failed read leaves pos at 0, so the next read starts at the first byte of its own
        // buffer.
        readVarint(bytesOf(bytes), pos, bytes.size(), ok);
        QVERIFY(!ok);
        const QByteArray good = QByteArray::fromHex("05");
        QCOMPARE(readVarint(bytesOf(good), pos, good.size(), ok), 5);
        // Success does not set the flag again. A caller can therefore do several reads with one
        // flag and test it once at the end.
        QVERIFY(!ok);
    }

    // --- EQVer -------------------------------------------------------------------------
    void eqVerFromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVector<int>>("fields");
        QTest::newRow("four-parts") << "1.0.0.2" << QVector<int>{1, 0, 0, 2};
        QTest::newRow("three-parts") << "1.0.2" << QVector<int>{0, 0, 0, 0};
        QTest::newRow("five-parts") << "1.0.0.2.5" << QVector<int>{0, 0, 0, 0};
        QTest::newRow("empty-text") << "" << QVector<int>{0, 0, 0, 0};
        // An empty part still counts as a part, so the text has four and only that field becomes
        // 0.
        QTest::newRow("empty-part-is-zero") << "1..0.2" << QVector<int>{1, 0, 0, 2};
        QTest::newRow("non-number-part-is-zero") << "3.x.7.9" << QVector<int>{3, 0, 7, 9};
        // Parts are kept as plain integers and are not cut to a byte when read from text.
        QTest::newRow("large-parts") << "300.65536.-1.12" << QVector<int>{300, 65536, -1, 12};
    }
    void eqVerFromString()
    {
        QFETCH(QString, text);
        QFETCH(QVector<int>, fields);
        const EQVer v = EQVer::fromString(text);
        // The outer parentheses are needed: the preprocessor would otherwise split the macro's
        // arguments at the commas inside the braces.
        QCOMPARE((QVector<int>{v.a, v.b, v.c, v.d}), fields);
    }
    void eqVerFromBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QVector<int>>("fields");
        QTest::newRow("three-bytes") << QByteArray::fromHex("010000") << 0 << QVector<int>{0, 0, 0, 0};
        QTest::newRow("four-bytes") << QByteArray::fromHex("01000002") << 0 << QVector<int>{1, 0, 0, 2};
        QTest::newRow("at-offset") << QByteArray::fromHex("ee01020304") << 1 << QVector<int>{1, 2, 3, 4};
        // Four bytes must remain from the offset on. Five bytes with offset 1 are enough, four are
        // not.
        QTest::newRow("offset-leaves-three") << QByteArray::fromHex("ee010203") << 1 << QVector<int>{0, 0, 0, 0};
        QTest::newRow("negative-offset") << QByteArray::fromHex("01020304") << -1 << QVector<int>{0, 0, 0, 0};
        QTest::newRow("bytes-are-unsigned") << QByteArray::fromHex("ff80007f") << 0 << QVector<int>{255, 128, 0, 127};
    }
    void eqVerFromBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, offset);
        QFETCH(QVector<int>, fields);
        const EQVer v = EQVer::fromBytes(bytes, offset);
        QCOMPARE((QVector<int>{v.a, v.b, v.c, v.d}), fields);
    }
    void eqVerBytesAndTextRoundTrip()
    {
        const EQVer v = EQVer::fromBytes(QByteArray::fromHex("01000002"), 0);
        QCOMPARE(v.toBytes(), QByteArray::fromHex("01000002"));
        // The static forms must give the same result as the member functions.
        QCOMPARE(EQVer::toBytes(v), QByteArray::fromHex("01000002"));
        QCOMPARE(v.toString(), QStringLiteral("1.0.0.2"));
        QCOMPARE(EQVer::toString(v), QStringLiteral("1.0.0.2"));
        QCOMPARE(EQVer::fromString(v.toString()), v);
    }
    void eqVerToBytesKeepsLowBytes()
    {
        const EQVer v{258, -1, 0x7F, 256};
        // Each field is cut to its low byte: 258 is 0x102 and gives 02, -1 gives ff, 256 gives 00.
        // Such a version does not survive a trip through bytes.
        QCOMPARE(v.toBytes(), QByteArray::fromHex("02ff7f00"));
    }
    void eqVerComparesFieldByField_data()
    {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<bool>("equal");
        QTest::addColumn<bool>("less");
        QTest::newRow("same") << "1.2.3.4" << "1.2.3.4" << true << false;
        QTest::newRow("first-decides") << "1.9.9.9" << "2.0.0.0" << false << true;
        QTest::newRow("first-decides-reverse") << "2.0.0.0" << "1.9.9.9" << false << false;
        QTest::newRow("last-decides") << "1.2.3.4" << "1.2.3.5" << false << true;
        // As text "10" sorts before "9"; as numbers 10 is larger, so x is not less than y.
        QTest::newRow("numeric-not-text") << "1.2.3.10" << "1.2.3.9" << false << false;
        QTest::newRow("negative-part") << "1.-1.0.0" << "1.0.0.0" << false << true;
    }
    void eqVerComparesFieldByField()
    {
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(bool, equal);
        QFETCH(bool, less);
        const EQVer a = EQVer::fromString(x);
        const EQVer b = EQVer::fromString(y);
        QCOMPARE(a == b, equal);
        QCOMPARE(a != b, !equal);
        QCOMPARE(a < b, less);
    }
    void eqVerIsRegisteredAsMetatype()
    {
        // Registration has to come first, as the lookup by name below finds only registered types.
        EQVer::registerMetaType();
        const int id = QMetaType::type("EQVer");
        QVERIFY(id != QMetaType::UnknownType);
        QCOMPARE(id, qMetaTypeId<EQVer>());
        const QVariant carried = QVariant::fromValue(EQVer{1, 0, 0, 2});
        QCOMPARE(carried.value<EQVer>(), (EQVer{1, 0, 0, 2}));
    }

    // --- dB and Q15 ----------------------------------------------------------------------
    void dbToQ15AppendsRoundedGain_data()
    {
        QTest::addColumn<double>("dB");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("0dB") << 0.0 << QByteArray::fromHex("00800000");
        // The gain is 10^(dB / 20) * 32768, rounded and stored as 32 bits, low byte first. For -6
        // dB that is 0.50119 * 32768 = 16422.9, so 16423 or 0x4027.
        QTest::newRow("-6dB") << -6.0 << QByteArray::fromHex("27400000");     // 16423
        QTest::newRow("-20dB") << -20.0 << QByteArray::fromHex("cd0c0000");   // 3277
        QTest::newRow("+6dB") << 6.0 << QByteArray::fromHex("65ff0000");      // 65381
        QTest::newRow("minus-inf") << -kInf << QByteArray::fromHex("00000000");
        // NaN has no gain and is written as 0, like minus infinity.
        QTest::newRow("nan") << std::nan("") << QByteArray::fromHex("00000000");
        QTest::newRow("plus-inf-saturates") << kInf << QByteArray::fromHex("ffffff7f");
        // A gain of 10^10 does not fit, so the largest signed 32-bit value is stored.
        QTest::newRow("200dB-saturates") << 200.0 << QByteArray::fromHex("ffffff7f");
        // 10^-6 * 32768 is about 0.03, which rounds to 0.
        QTest::newRow("very-quiet-rounds-to-0") << -120.0 << QByteArray::fromHex("00000000");
    }
    void dbToQ15AppendsRoundedGain()
    {
        QFETCH(double, dB);
        QFETCH(QByteArray, bytes);
        QByteArray out("\xAB", 1);
        dbToQ15(out, dB);
        QCOMPARE(out, QByteArray("\xAB", 1) + bytes);
    }
    void q15ToDbReadsGain_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("offset");
        QTest::addColumn<double>("dB");
        // The reverse is 20 * log10(v / 32768), so half of 32768 gives -6.0206 dB.
        QTest::newRow("16384-is-minus-6.0206") << QByteArray::fromHex("00400000") << 0 << -6.0206;
        QTest::newRow("32768-is-0") << QByteArray::fromHex("00800000") << 0 << 0.0;
        QTest::newRow("at-offset") << QByteArray::fromHex("ffff00400000") << 2 << -6.0206;
        QTest::newRow("65536-is-plus-6.0206") << QByteArray::fromHex("00000100") << 0 << 6.0206;
        QTest::newRow("zero-is-minus-inf") << QByteArray::fromHex("00000000") << 0 << -kInf;
        // The four bytes are read as signed. A gain of -1 has no logarithm, so it is treated like
        // 0.
        QTest::newRow("negative-is-minus-inf") << QByteArray::fromHex("ffffffff") << 0 << -kInf;
    }
    void q15ToDbReadsGain()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, offset);
        QFETCH(double, dB);
        double out = 123.0;
        // The result is the number of bytes used, 4 on success and 0 when the input is too short.
        QCOMPARE(q15ToDb(bytes.constData(), bytes.size(), offset, out), 4);
        // Infinity minus infinity is NaN, so the tolerance test would fail even for the right
        // answer.
        if (std::isinf(dB))
            QCOMPARE(out, dB);
        else
            QVERIFY2(std::fabs(out - dB) < 1e-4, qPrintable(QString::number(out, 'g', 10)));
    }
    void q15ToDbRefusesShortInput_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("offset");
        QTest::newRow("three-bytes") << 3 << 0;
        QTest::newRow("offset-leaves-three") << 6 << 3;
        QTest::newRow("offset-past-end") << 4 << 5;
        QTest::newRow("negative-offset") << 4 << -1;
        QTest::newRow("empty") << 0 << 0;
    }
    void q15ToDbRefusesShortInput()
    {
        QFETCH(int, length);
        QFETCH(int, offset);
        // The buffer has exactly the stated length, so ASan reports a read beyond it.
        std::vector<char> exact(size_t(length), 0x40);
        double out = 123.0;
        QCOMPARE(q15ToDb(exact.data(), length, offset, out), 0);
        // A refused read must not touch the output.
        QCOMPARE(out, 123.0);
    }
    void dbSurvivesQ15RoundTrip_data()
    {
        QTest::addColumn<double>("dB");
        for (double dB : {-40.0, -20.0, -6.0, -0.5, 0.0, 3.0, 6.0, 24.0})
            QTest::newRow(qPrintable(QString::number(dB))) << dB;
    }
    void dbSurvivesQ15RoundTrip()
    {
        QFETCH(double, dB);
        QByteArray q15;
        dbToQ15(q15, dB);
        double back = 0.0;
        QCOMPARE(q15ToDb(q15.constData(), q15.size(), 0, back), 4);
        // One Q15 step at -40 dB (328) is below 0.03 dB.
        QVERIFY2(std::fabs(back - dB) < 0.03, qPrintable(QString::number(back, 'g', 10)));
        // Encoding the decoded value gives the same bytes, so repeated loading and saving does not
        // drift.
        QByteArray again;
        dbToQ15(again, back);
        QCOMPARE(again, q15);
    }
    void codecsFitTheDoubleValueCodecShape()
    {
        // These assignments are part of the test: they stop compiling if a helper's parameters no
        // longer fit the types. The two int arguments of the parser are length, then offset.
        const std::function<void(QByteArray&, double)> serializer = dbToQ15;
        const std::function<int(const char*, int, int, double&)> parser = q15ToDb;
        QByteArray image;
        serializer(image, -6.0);
        double dB = 0.0;
        QCOMPARE(parser(image.constData(), image.size(), 0, dB), 4);
        QVERIFY(std::fabs(dB - -6.0) < 0.03);
    }
    void zeroGainRoundTripsThroughMinusInfinity()
    {
        const QByteArray zero = QByteArray::fromHex("00000000");
        double dB = 0.0;
        QCOMPARE(q15ToDb(zero.constData(), 4, 0, dB), 4);
        QByteArray back;
        // The decoded value is minus infinity, which must encode to 0 again.
        dbToQ15(back, dB);
        QCOMPARE(back, zero);
    }

    // --- RMS level -------------------------------------------------------------------------
    void rmsDbfsLevels_data()
    {
        QTest::addColumn<QVector<int>>("samples");
        QTest::addColumn<double>("dBfs");
        // The level is 10 * log10(mean square) - 90.309, where 90.309 dB is 20 * log10(32768).
        // Silence has mean 0, becomes 1 and lands on -90.309 instead of minus infinity.
        QTest::newRow("silence") << QVector<int>(480, 0) << -90.309;
        // 16384 squared is 2^28, or 84.288 dB, which leaves -6.0206.
        QTest::newRow("constant-16384") << QVector<int>(480, 16384) << -6.0206;
        QTest::newRow("full-scale") << QVector<int>(64, -32768) << 0.0;
        // Mean 0.5 is below 1, so 1 is added: 10 log10(1.5) - 90.309.
        QTest::newRow("mean-below-one") << QVector<int>{1, 0} << -88.548;
        QTest::newRow("alternating-8192") << QVector<int>{8192, -8192, 8192, -8192} << -12.0412;
    }
    void rmsDbfsLevels()
    {
        QFETCH(QVector<int>, samples);
        QFETCH(double, dBfs);
        QVector<int16_t> pcm;
        for (int s : samples)
            pcm << int16_t(s);
        const float level = rmsDbfs(pcm.constData(), pcm.size());
        QVERIFY2(std::fabs(level - dBfs) < 1e-3, qPrintable(QString::number(level, 'g', 8)));
    }
    void rmsDbfsOfNothingIsSilence()
    {
        const int16_t one = 0;
        // A zero count, a negative count and a null pointer all give the level of one silent
        // sample.
        QCOMPARE(rmsDbfs(&one, 0), rmsDbfs(&one, 1));
        QCOMPARE(rmsDbfs(&one, -3), rmsDbfs(&one, 1));
        QCOMPARE(rmsDbfs(nullptr, 5), rmsDbfs(&one, 1));
        QVERIFY(std::fabs(silenceDbfs() - -90.309f) < 1e-3f);
    }

    // --- noise -------------------------------------------------------------------------------
    void noiseSequenceAfterSeed_data()
    {
        QTest::addColumn<int>("amplitude");
        QTest::addColumn<QVector<int>>("samples");
        QTest::newRow("amplitude-2^20-is-raw-state")
            << (1 << 20) << QVector<int>{27394, 18465, 1914, -16387, -20332, -2440};
        // The shift rounds toward minus infinity: -2.33 gives -3.
        QTest::newRow("amplitude-1000") << 1000 << QVector<int>{26, 17, 1, -16, -20, -3};
        // The factor is 16 here: 1914 becomes 30624 and fits, while 27394 and -2440 leave the
        // 16-bit range and are clamped.
        QTest::newRow("amplitude-2^24-clamps")
            << (1 << 24) << QVector<int>{32767, 32767, 30624, -32768, -32768, -32768};
        QTest::newRow("amplitude-0") << 0 << QVector<int>(6, 0);
    }
    void noiseSequenceAfterSeed()
    {
        QFETCH(int, amplitude);
        QFETCH(QVector<int>, samples);
        // The state is shared by all rows, so each must seed again to start from the same point.
        seedNoise(457);
        QCOMPARE(noiseBlock(amplitude, samples.size()), samples);
    }
    void noiseStateCarriesOverAndReseedRepeats()
    {
        seedNoise(457);
        const QVector<int> first = noiseBlock(1 << 20, 64);
        const QVector<int> second = noiseBlock(1 << 20, 64);
        QCOMPARE(first.size(), 64);
        QVERIFY(first != second);

        seedNoise(457);
        // Zero and negative counts must not advance the state; otherwise the split blocks below
        // would no longer match the first one.
        QCOMPARE(noiseBlock(1 << 20, 0), QVector<int>());
        QCOMPARE(noiseBlock(1 << 20, -4), QVector<int>());
        // 40 samples and then 24 equal one block of 64, so the size of the blocks does not affect
        // the sequence.
        QVector<int> split = noiseBlock(1 << 20, 40);
        split += noiseBlock(1 << 20, 24);
        QCOMPARE(split, first);
    }

    // --- usage percent -------------------------------------------------------------------------
    void clampUsagePercentLimits_data()
    {
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        // The lower limit is 1, not 0, so even no usage is shown as 1.
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -7 << 1;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("57") << 57 << 57;
        QTest::newRow("hundred") << 100 << 100;
        QTest::newRow("101") << 101 << 100;
        QTest::newRow("250") << 250 << 100;
    }
    void clampUsagePercentLimits()
    {
        QFETCH(int, in);
        QFETCH(int, out);
        QCOMPARE(clampUsagePercent(in), out);
    }

    // --- ScopeGuard ----------------------------------------------------------------------------
    void scopeGuardRunsOnceAtScopeExit()
    {
        int calls = 0;
        {
            ScopeGuard guard([&calls] { ++calls; });
            // The function must not run when the guard is built, only when the block is left.
            QCOMPARE(calls, 0);
        }
        QCOMPARE(calls, 1);
    }
    void scopeGuardRunsOnEarlyReturn()
    {
        int calls = 0;
        auto work = [&calls](bool leaveEarly) {
            ScopeGuard guard([&calls] { ++calls; });
            if (leaveEarly)
                return 1;
            return 2;
        };
        QCOMPARE(work(true), 1);
        QCOMPARE(work(false), 2);
        // Each call of work has its own guard, and both return paths run it once.
        QCOMPARE(calls, 2);
    }
    void scopeGuardWithoutFunctionDoesNothing()
    {
        // An empty std::function throws when called, so the guard has to check it first. The
        // braces keep the line from being read as a function declaration.
        ScopeGuard guard{std::function<void()>()};
        Q_UNUSED(guard);
    }

    // --- deleteLayoutTree ----------------------------------------------------------------------
    void deleteLayoutTreeRemovesEverything()
    {
        QWidget host;
        auto* top = new QVBoxLayout(&host);
        auto* label = new QLabel(QStringLiteral("gain"));
        top->addWidget(label);
        auto* row = new QHBoxLayout;
        auto* button = new QPushButton(QStringLiteral("reset"));
        row->addWidget(button);
        row->addStretch();
        top->addLayout(row);
        top->addItem(new QSpacerItem(10, 10));
        // A child counts as visible only while its parent is shown. Without this the hidden checks
        // below would pass without any work done.
        host.show();

        // A QPointer turns null when its object is destroyed, which allows looking at the layouts
        // and widgets after the call.
        QPointer<QLayout> topGuard(top);
        QPointer<QLayout> rowGuard(row);
        QPointer<QLabel> labelGuard(label);
        QPointer<QPushButton> buttonGuard(button);

        deleteLayoutTree(top);
        QVERIFY(topGuard.isNull());
        QVERIFY(rowGuard.isNull());
        // The host has no layout any more, so a new one can be installed right away.
        QVERIFY(host.layout() == nullptr);
        // Widgets are hidden now and deleted once the event loop runs.
        QVERIFY(!labelGuard.isNull() && !labelGuard->isVisible());
        QVERIFY(!buttonGuard.isNull() && !buttonGuard->isVisible());
        // The widgets were released with a deferred delete, and this delivers those events in
        // place of an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(labelGuard.isNull());
        QVERIFY(buttonGuard.isNull());
    }
    void deleteLayoutTreeFromSignalOfWidgetInside()
    {
        QWidget host;
        auto* top = new QVBoxLayout(&host);
        auto* button = new CountingButton;
        top->addWidget(button);
        QPointer<QPushButton> buttonGuard(button);
        // The handler still uses its sender after clearing (so does the button's own code
        // after the emit); the member lives in this file so ASan sees the access.
        connect(button, &QPushButton::clicked, &host, [&host, button] {
            // Clears the layout while the button is still inside its own clicked signal.
            deleteLayoutTree(host.layout());
            ++button->m_handled;
        });

        // click() runs the handler before it returns, so the checks below see its effects.
        button->click();
        QVERIFY(!buttonGuard.isNull());
        QCOMPARE(button->m_handled, 1);
        QVERIFY(host.layout() == nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(buttonGuard.isNull());
    }
    void deleteLayoutTreeOfNullDoesNothing()
    {
        // Passing null is allowed, so a caller can hand over host.layout() even when there is
        // none.
        deleteLayoutTree(nullptr);
    }
};

QTEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
