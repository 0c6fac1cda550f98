/*
 * Checks reading and writing of little-endian fields over a byte array, with inputs given as hex
 * so that the expected values can be read off them. The reader tests follow one cursor: a read
 * that fits moves it, one that does not fit fails the reader for good and gives zero. A sub-reader
 * has an end and a failure state of its own. The last test goes the other way, writing placeholder
 * fields first and patching them once the value is known.
 */
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

#include <QtTest>

class TestByteReader : public QObject
{
    Q_OBJECT
private slots:
    void readsLittleEndianFields()
    {
        // The float bytes 00 00 80 3f form 0x3f800000, the IEEE 754 bits of 1.0f. The widths 1 + 1
        // + 2 + 4 + 4 add up to the 12 bytes given, so the end is reached only if each read moved
        // by its own width.
        const QByteArray in = QByteArray::fromHex("0102" "0304" "05060708" "0000803f");
        ByteReader r(in);
        QCOMPARE(r.u8(), uint8_t(0x01));
        QCOMPARE(r.u8(), uint8_t(0x02));
        QCOMPARE(r.u16(), uint16_t(0x0403));
        QCOMPARE(r.u32(), uint32_t(0x08070605));
        QCOMPARE(r.f32(), 1.0f);
        QVERIFY(r.ok());
        QVERIFY(r.atEnd());
    }
    void signedFieldsSignExtend()
    {
        const QByteArray in = QByteArray::fromHex("ff" "feff" "fdffffff");
        ByteReader r(in);
        QCOMPARE(r.i8(), int8_t(-1));
        QCOMPARE(r.i16(), int16_t(-2));
        QCOMPARE(r.i32(), int32_t(-3));
        QVERIFY(r.ok());
    }
    void readPastEndLatchesFailureAndReturnsZero_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("width");
        QTest::newRow("u16-of-1") << QByteArray::fromHex("aa") << 2;
        QTest::newRow("u32-of-3") << QByteArray::fromHex("aabbcc") << 4;
        QTest::newRow("u8-of-0") << QByteArray() << 1;
    }
    void readPastEndLatchesFailureAndReturnsZero()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, width);
        ByteReader r(input);
        const uint32_t v = width == 1 ? r.u8() : width == 2 ? r.u16() : r.u32();
        QCOMPARE(v, uint32_t(0));
        QVERIFY(!r.ok());
        // A refused read consumes nothing, not even the bytes that were there.
        QCOMPARE(r.pos(), 0);
        // Once failed, later reads that would fit still fail: a record is all or nothing.
        QCOMPARE(r.u8(), uint8_t(0));
        QVERIFY(!r.ok());
    }
    void negativeLengthsAreRefused()
    {
        const QByteArray in("abcd");
        ByteReader r(in);
        QVERIFY(r.bytes(-1).isEmpty());
        QVERIFY(!r.ok());
        ByteReader s(in);
        // Offset 5 lies past the four bytes. A second reader is needed because the first has
        // already failed and would hide the result.
        QVERIFY(!s.seek(5));
        QVERIFY(!s.ok());
    }
    void subReaderStopsAtItsOwnEnd()
    {
        const QByteArray in = QByteArray::fromHex("0102030405");
        ByteReader r(in);
        r.u8();
        ByteReader s = r.sub(2);
        // The parent steps over the range it hands out: 1 byte read + 2 given = 3.
        QCOMPARE(r.pos(), 3);
        QCOMPARE(s.u16(), uint16_t(0x0302));
        // The parent still has 04 and 05 here, but the sub-reader must not run on into them.
        QCOMPARE(s.u8(), uint8_t(0));
        QVERIFY(!s.ok());
        QVERIFY(r.ok());
        // Two bytes are left, so a range of three fails both the new reader and the parent.
        ByteReader tooLong = r.sub(3);
        QVERIFY(!tooLong.ok());
        QVERIFY(!r.ok());
    }
    void rangeConstructorClampsToArray()
    {
        const QByteArray in = QByteArray::fromHex("00112233");
        ByteReader r(in, 1, 100);
        QCOMPARE(r.end(), 4);
        QCOMPARE(r.u8(), uint8_t(0x11));
        ByteReader bad(in, 5);
        QVERIFY(!bad.ok());
    }
    void writerPatchesPlaceholders()
    {
        QByteArray out;
        ByteWriter w(&out);
        w.u16(0xFFFC);
        const int at = w.pos();
        w.u16(0);
        w.i32(-2);
        w.f32(1.0f);
        QVERIFY(w.patchU16(at, 8));
        // The array holds 2 + 2 + 4 + 4 = 12 bytes. A u32 at offset 10 would end at 14, so the
        // patch is refused and the bytes stay as they are.
        QVERIFY(!w.patchU32(out.size() - 2, 1));
        QCOMPARE(out, QByteArray::fromHex("fcff" "0800" "feffffff" "0000803f"));
    }
};

QTEST_APPLESS_MAIN(TestByteReader)
#include "tst_bytereader.moc"
