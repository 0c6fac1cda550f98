/*
 * Checks crc16 against fixed vectors and against a plain bit-by-bit reference over many input
 * lengths, through both its QByteArray and its pointer-and-length form.
 */
#include "values/Crc16.h"

#include <QtTest>

class TestCrc16 : public QObject
{
    Q_OBJECT
private slots:
    void knownVectors_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("crc");
        QTest::newRow("check-string") << QByteArray("123456789") << 0x31C3;
        QTest::newRow("empty") << QByteArray() << 0x0000;
        QTest::newRow("single-A") << QByteArray("A") << 0x58E5;
        // A register that starts at 0 stays 0 on a zero byte, so this row equals the empty one.
        QTest::newRow("zero-byte") << QByteArray(1, '\0') << 0x0000;
        QTest::newRow("ff-byte") << QByteArray(1, '\xff') << 0x1EF0;
    }
    void knownVectors()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, crc);
        QCOMPARE(crc16(input), crc);
    }
    void nibbleFormAgreesWithBitwiseForm()
    {
        QByteArray data;
        for (int i = 0; i < 1024; ++i)
            data.append(char((i * 37 + 11) & 0xFF));
        for (int len = 0; len <= data.size(); len += 61) {
            uint16_t crc = 0;
            for (int i = 0; i < len; ++i) {
                // Each byte enters at the top of the register, then eight shifts each fold in
                // 0x1021 when a set bit leaves.
                crc ^= uint16_t(uint8_t(data[i]) << 8);
                for (int b = 0; b < 8; ++b)
                    crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
            }
            QCOMPARE(crc16(data.constData(), len), int(crc));
        }
    }
};

QTEST_APPLESS_MAIN(TestCrc16)
#include "tst_crc16.moc"
