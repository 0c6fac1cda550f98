/*
 * Exercises the call settings values of group 0x3000 and the ways they travel: to and from a
 * packed image, out as pending single writes, and in from a channel file. A typical test makes a
 * PanelFixture, builds a Call on it, changes values through the group or a widget, then reads the
 * image or the fixture's pending list. Values are addressed by their position in values(), not by
 * id, so the tests depend on that order. A channel file is a length word followed by the group's
 * image.
 */
#include "effects/CallSettingsPanel.h"
#include "effects/EffectPanelRegistry.h"
#include "model/OfflineConfigReader.h"
#include "platform/ByteWriter.h"
#include "platform/ScriptedPrompt.h"
#include "support/EffectPanelFixture.h"
#include "values/ComboBoxView.h"
#include "values/Crc16.h"
#include "values/DoubleValue.h"
#include "values/IntValue.h"
#include "values/ValueRegistry.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <limits>

using effecttest::hex;
using effecttest::PanelFixture;

namespace {

constexpr int kAec = 8;

// The all-defaults image: header 5A 5C 82 04 (72 value bytes, tag 604, CRC low byte
// 0x5A), the four one-byte values 3, 22, 2, 1, then the seventeen floats.
const char* const kDefaults =
    "5a5c8204 03160201"
    " 6666a63f 3333333f 6666a63f 3333333f 00004041 00000000 000048c2 00004041 00000000 000020c2 00008cc2"
    " 0000803f 00008cc2 000040c0 00008040 0000a03f 0ad7233d";

// "aec:<group id> <value id> <value>" of every pending single write.
QStringList singleWrites(const PanelFixture& f)
{
    QStringList out;
    for (const QString& p : f.pending()) {
        // An entry is a channel number, a colon and a hex payload. Twelve bytes are three
        // little-endian words: group, id and value. Payloads of another size are passed over, so
        // the result can be shorter than the pending list.
        const QByteArray payload = QByteArray::fromHex(p.section(':', 1).toLatin1());
        if (payload.size() != 12)
            continue;
        // The casts to uint8_t stop a byte such as 0xA6 from being sign-extended where char is
        // signed. The bytes 00 30 read as 0x3000.
        const uint32_t group = uint8_t(payload[0]) | uint8_t(payload[1]) << 8;
        const uint32_t id = uint8_t(payload[4]) | uint8_t(payload[5]) << 8;
        out << QStringLiteral("%1:%2 %3 %4")
                   .arg(p.section(':', 0, 0))
                   .arg(group, 0, 16)
                   .arg(id, 0, 16)
                   .arg(QString::fromLatin1(payload.mid(8).toHex()));
    }
    return out;
}

// Builds the panel first and then looks up its group. Call frees neither pointer, and the group
// comes from the fixture's registry, so declare the fixture before the Call.
struct Call
{
    explicit Call(PanelFixture& f)
    {
        panel = f.keep(buildCallSettingsPanel(kAec, f.registry()));
        group = f.registry()->findGroup(0x3000);
    }
    QWidget* panel = nullptr;
    ValueGroup* group = nullptr;
};

} // namespace

class CallSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    void allDefaultsImage();
    void boxesAndIds();
    void comboChangeIsOneSingleWrite();
    void resyncSendsTheTwentyOneValuesInOrder();
    void valueBytesParseWithoutHeader();
    void storedImageRoundTrips();
    void damagedOrForeignImagesAreRefused_data();
    void damagedOrForeignImagesAreRefused();
    void numbersOutsideTheirRangeAreRefused_data();
    void numbersOutsideTheirRangeAreRefused();
    void channelReaderTakesTheToolsImageAndRefusesOthers();
    void exportedImageCanBeReadAgain();
    void channelReaderFillsAPanelMadeLater();
    void registeredForTheGroup();
    void foldButtonsLeaveThePanelAlone();
};

void CallSettingsTest::allDefaultsImage()
{
    PanelFixture f(kAec);
    Call c(f);
    QVERIFY(c.group);
    const QByteArray image = c.group->toBytes();
    // 4 header bytes + 4 one-byte values + 17 * 4 float bytes = 76.
    QCOMPARE(image.size(), 76);
    QCOMPARE(image.toHex(' '), hex(kDefaults).toHex(' '));
    QVERIFY(c.group->toExtraBytes().isEmpty());
}

void CallSettingsTest::boxesAndIds()
{
    PanelFixture f(kAec);
    Call c(f);
    QStringList titles;
    for (QGroupBox* b : c.panel->findChildren<QGroupBox*>())
        titles << b->title();
    QCOMPARE(titles, (QStringList{"", "AGC", "AEC", "ES", "ANS"}));
    QList<int> ids;
    for (Value* v : c.group->values())
        ids << v->id();
    // Positions and ids differ: values()[0] is id 1 and values()[1] is id 0. The floats run from
    // position 4, id 0x7000, to position 20, id 0x6001.
    QCOMPARE(ids, (QList<int>{1, 0, 2, 3, 0x7000, 0x7001, 0x7002, 0x7003, 0x7004, 0x7005, 0x7006, 0x7007, 0x7008,
                              0x7009, 0x700A, 0x2000, 0x2001, 0x4000, 0x4001, 0x6000, 0x6001}));
    // Float defaults as the device holds them.
    QCOMPARE(static_cast<DoubleValue*>(c.group->values()[4])->value(), double(1.3f));
    // double(0.04f) differs from 0.04 by more than QCOMPARE's fuzzy match for doubles allows, so a
    // value kept in double precision would fail.
    QCOMPARE(static_cast<DoubleValue*>(c.group->values()[20])->value(), double(0.04f));
}

void CallSettingsTest::comboChangeIsOneSingleWrite()
{
    PanelFixture f(kAec);
    Call c(f);
    auto* combo = static_cast<ComboBoxView*>(c.group->values()[2]->view())->comboBox();
    QCOMPARE(combo->itemText(1), QStringLiteral("reduce"));
    // The default is 2, so index 1 is a real change; QComboBox emits no change signal when the
    // index stays the same.
    combo->setCurrentIndex(1);
    QCOMPARE(singleWrites(f), QStringList{"8:3000 2 01000000"});
    // singleWrites() passes over payloads of another size, so the full count is compared too.
    QCOMPARE(f.pending().size(), 1);
}

void CallSettingsTest::resyncSendsTheTwentyOneValuesInOrder()
{
    PanelFixture f(kAec);
    Call c(f);
    f.model.sendModeValues(kAec, &f.mode());
    const QStringList writes = singleWrites(f);
    QCOMPARE(writes.size(), 21);
    QStringList ids;
    for (const QString& w : writes)
        ids << w.section(' ', 1, 1);
    QCOMPARE(ids, (QStringList{"1", "0", "2", "3", "7000", "7001", "7002", "7003", "7004", "7005", "7006", "7007",
                               "7008", "7009", "700a", "2000", "2001", "4000", "4001", "6000", "6001"}));
    // A one-byte value goes out as a full 32-bit word: 3 takes one byte in the image and four
    // here.
    QCOMPARE(writes[0], QStringLiteral("8:3000 1 03000000"));
    // 6666a63f is 0x3fa66666 in little-endian order, the float 1.3.
    QCOMPARE(writes[4], QStringLiteral("8:3000 7000 6666a63f"));
}

void CallSettingsTest::valueBytesParseWithoutHeader()
{
    PanelFixture f(kAec);
    Call c(f);
    const QByteArray four = hex("05 06 01 00");
    // Four bytes cover just the one-byte values, giving 5, 6, 1 and 0. The parse still succeeds,
    // and the first float keeps its default 1.3.
    QVERIFY(parseCallSettings(c.group, four.constData(), four.size()));
    QCOMPARE(static_cast<IntValue*>(c.group->values()[0])->value(), 5);
    QCOMPARE(static_cast<IntValue*>(c.group->values()[3])->value(), 0);
    QCOMPARE(static_cast<DoubleValue*>(c.group->values()[4])->value(), double(1.3f));
}

void CallSettingsTest::storedImageRoundTrips()
{
    PanelFixture f(kAec);
    Call c(f);
    static_cast<IntValue*>(c.group->values()[1])->setValue(30);
    static_cast<DoubleValue*>(c.group->values()[19])->setValue(1.5);
    const QByteArray image = c.group->toBytes();
    // The second fixture starts from the defaults, so the 30 found in it can only have come from
    // the image.
    PanelFixture g(kAec);
    Call d(g);
    QVERIFY(d.group->fromBytes(image));
    QCOMPARE(d.group->toBytes(), image);
    QCOMPARE(static_cast<IntValue*>(d.group->values()[1])->value(), 30);
}

void CallSettingsTest::damagedOrForeignImagesAreRefused_data()
{
    QTest::addColumn<QByteArray>("image");
    QByteArray crc = hex(kDefaults);
    // Offset 10 is byte 6 of the values, inside the first float: a6 becomes a7 and 1.3 becomes
    // about 1.308. That is still within the value's range, so the check byte has to refuse it.
    crc[10] = char(crc[10] ^ 0x01); // a value byte changed: the CRC no longer fits
    QTest::newRow("damaged value") << crc;
    QByteArray tag = hex(kDefaults);
    // Header byte 1 holds the low eight bits of the tag: 0x25C, or 604, turns into 0x25D.
    tag[1] = char(0x5D); // tag 605
    QTest::newRow("other tag") << tag;
    QByteArray size = hex(kDefaults);
    size[3] = char(0x05); // 80 value bytes
    QTest::newRow("other size") << size;
    QTest::newRow("short") << hex(kDefaults).left(75);
    // The length is right, but the header word reads 0x41414141.
    QTest::newRow("foreign") << QByteArray(76, char(0x41));
}

void CallSettingsTest::damagedOrForeignImagesAreRefused()
{
    QFETCH(QByteArray, image);
    PanelFixture f(kAec);
    Call c(f);
    // 7 is not the default 3, so a refusal that reset the group would show up as well as one that
    // took part of the image.
    static_cast<IntValue*>(c.group->values()[0])->setValue(7);
    const QByteArray before = c.group->toBytes();
    QVERIFY(!c.group->fromBytes(image));
    QCOMPARE(c.group->toBytes(), before);
}

void CallSettingsTest::numbersOutsideTheirRangeAreRefused_data()
{
    QTest::addColumn<int>("offset"); // in the value bytes
    QTest::addColumn<float>("number");
    QTest::addColumn<bool>("taken");
    // "ndt fade in" (0.1 .. 5.0) is the first float, "anc_suppress" (0.0 .. 0.1) the last.
    QTest::newRow("fade in -3.4e38") << 4 << -3.4e38f << false;
    // NaN compares false with both limits, so a check for "below or above" would let it pass; it
    // has to be refused all the same.
    QTest::newRow("fade in NaN") << 4 << std::numeric_limits<float>::quiet_NaN() << false;
    QTest::newRow("fade in infinite") << 4 << std::numeric_limits<float>::infinity() << false;
    QTest::newRow("fade in 5.5, above") << 4 << 5.5f << false;
    QTest::newRow("fade in 0.05, below") << 4 << 0.05f << false;
    QTest::newRow("fade in 5.0, the top") << 4 << 5.0f << true;
    QTest::newRow("fade in 0.1, the bottom") << 4 << 0.1f << true;
    // Offset 68 = 4 + 16 * 4 is the last float. 0.1f widens to slightly more than the double 0.1
    // and still has to count as the top of the range.
    QTest::newRow("anc_suppress 0.1, the top") << 68 << 0.1f << true;
    QTest::newRow("anc_suppress 0.11, above") << 68 << 0.11f << false;
}

// A header that fits (size, tag, check byte) around a number the value cannot hold:
// refused whole, nothing changed or sent.
void CallSettingsTest::numbersOutsideTheirRangeAreRefused()
{
    QFETCH(int, offset);
    QFETCH(float, number);
    QFETCH(bool, taken);
    PanelFixture f(kAec);
    Call c(f);
    static_cast<IntValue*>(c.group->values()[0])->setValue(7);
    const QByteArray before = c.group->toBytes();
    // Taken after setValue(7), so that anything this edit queued is not counted against the image.
    const QStringList sent = f.pending();
    QByteArray values = hex(kDefaults).mid(4);
    values.replace(offset, 4, QByteArray(reinterpret_cast<const char*>(&number), 4));
    QByteArray image;
    // The check byte is computed with the number already in place, which leaves the range as the
    // reason to refuse. For the defaults, 72 << 20 | 604 << 8 | 0x5A = 0x04825C5A, stored as 5a 5c
    // 82 04.
    ByteWriter(&image).u32((uint32_t(values.size()) << 20) | (604u << 8) | uint32_t(crc16(values) & 0xFF));
    image += values;
    // Offset 4 gives position 4 and offset 68 gives position 20.
    const int index = 4 + (offset - 4) / 4;
    auto* value = static_cast<DoubleValue*>(c.group->values()[size_t(index)]);
    QCOMPARE(c.group->fromBytes(image), taken);
    if (!taken) {
        QCOMPARE(c.group->toBytes(), before);
        QCOMPARE(f.pending(), sent);
        return;
    }
    QCOMPARE(value->value(), double(number));
    // Back from 7 to the image's 3: an accepted image replaces the other values too.
    QCOMPARE(static_cast<IntValue*>(c.group->values()[0])->value(), 3);
}

void CallSettingsTest::channelReaderTakesTheToolsImageAndRefusesOthers()
{
    PanelFixture f(kAec);
    Call c(f);
    static_cast<IntValue*>(c.group->values()[0])->setValue(9);
    // The channel's file as the tool writes it: its total length, then the group's image.
    QByteArray file;
    // The length word counts itself: 4 + 76 = 80.
    ByteWriter(&file).u32(80);
    file += c.group->toBytes();
    // Moves the value off 9 once the file is made, so that 9 can only come back through apply().
    static_cast<IntValue*>(c.group->values()[0])->setValue(4);
    const std::vector<std::shared_ptr<ModeContext>> modes{f.m_mode};
    QString error;
    QVERIFY2(OfflineConfigReader::apply(modes, kAec, file, &error), qPrintable(error));
    QCOMPARE(static_cast<IntValue*>(c.group->values()[0])->value(), 9);
    QByteArray foreign = file;
    // Offset 20 is value byte 12, the lowest byte of the third float: 0x66 becomes 0x76, a change
    // of about 0.000002 that stays in range, so the checksum has to catch it.
    foreign[20] = char(foreign[20] ^ 0x10);
    QVERIFY(!OfflineConfigReader::apply(modes, kAec, foreign, &error));
    QCOMPARE(static_cast<IntValue*>(c.group->values()[0])->value(), 9);
    QVERIFY(!OfflineConfigReader::apply(modes, kAec, QByteArray(80, char(0x33)), &error));
}

void CallSettingsTest::exportedImageCanBeReadAgain()
{
    PanelFixture f(kAec);
    Call c(f);
    QByteArray file;
    ByteWriter(&file).u32(80);
    file += c.group->toBytes();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("aec_cfg.bin"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(file), qint64(file.size()));
    // Closed before the model opens the path, so the buffered bytes have reached the file.
    out.close();
    ScriptedPrompt prompt;
    // Success returns the whole file, length word included, and asks nothing.
    QCOMPARE(f.model.readOfflineConfigFile(nullptr, path, kAec), file);
    QVERIFY(prompt.asks().isEmpty());
    // Not a configuration image for another channel.
    QVERIFY(f.model.readOfflineConfigFile(nullptr, path, 6).isEmpty());
    QCOMPARE(prompt.asks().size(), 1);
    QCOMPARE(prompt.asks().first().text, QStringLiteral("File Format Error"));
    // A length word that does not fit the file is no channel-8 image either.
    QByteArray wrong = file;
    wrong[0] = char(81);
    // WriteOnly truncates, so the file is again 80 bytes long while its length word says 81.
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(wrong);
    out.close();
    QVERIFY(f.model.readOfflineConfigFile(nullptr, path, kAec).isEmpty());
}

// The mode's values are read from the file before its page exists; the page made
// afterwards shows them, and its edits go out one value at a time.
void CallSettingsTest::channelReaderFillsAPanelMadeLater()
{
    registerEffectPanels();
    QByteArray file;
    {
        PanelFixture scratch(kAec);
        Call c(scratch);
        static_cast<IntValue*>(c.group->values()[0])->setValue(9); // mic_gain
        static_cast<DoubleValue*>(c.group->values()[8])->setValue(20.5); // ndt max gain
        ByteWriter(&file).u32(80);
        file += c.group->toBytes();
    }
    PanelFixture f(kAec);
    // Makes the group and its values but no widgets yet; the views are there after panelLayout()
    // is called below, so the file has to be applied before that call.
    createEffectPanels(kAec, f.registry(), {0x3000});
    ValueGroup* group = f.registry()->findGroup(0x3000);
    QVERIFY(group);
    QVERIFY(!group->values()[0]->view());
    QString error;
    QVERIFY2(OfflineConfigReader::apply({f.m_mode}, kAec, file, &error), qPrintable(error));
    QCOMPARE(group->toBytes(), file.mid(4));

    QWidget page;
    page.setLayout(f.registry()->panelLayout());
    // setLayout() hands the layout to the page, so the registry's pointer is cleared to leave it
    // with one owner.
    f.registry()->setPanelLayout(nullptr);
    auto* mic = page.findChildren<QSpinBox*>().value(0);
    QVERIFY(mic && mic == group->values()[0]->view()->widget()->findChild<QSpinBox*>());
    QCOMPARE(mic->value(), 9);
    auto* gain = group->values()[8]->view()->widget()->findChild<QDoubleSpinBox*>();
    QVERIFY(gain && page.isAncestorOf(gain));
    QCOMPARE(gain->value(), 20.5);
    QStringList titles;
    for (QGroupBox* b : page.findChildren<QGroupBox*>())
        titles << b->title();
    QCOMPARE(titles, (QStringList{"", "AGC", "AEC", "ES", "ANS"}));

    // Counted once the page is built, so the one new entry belongs to the edit.
    const int sent = f.pending().size();
    mic->setValue(4);
    QCOMPARE(f.pending().size(), sent + 1);
    QCOMPARE(singleWrites(f).last(), QStringLiteral("8:3000 1 04000000"));
}

void CallSettingsTest::registeredForTheGroup()
{
    registerEffectPanels();
    QVERIFY(EffectPanelRegistry::builder(0x3000) == &buildCallSettingsPanel);
    // Its values come with the mode, its boxes with the page.
    QVERIFY(EffectPanelRegistry::valueBuilder(0x3000) == &createCallSettingsValues);
}

void CallSettingsTest::foldButtonsLeaveThePanelAlone()
{
    registerEffectPanels();
    PanelFixture f(kAec);
    // Four other groups share the page with the call settings, so the fold button has something
    // else to act on.
    createEffectPanels(kAec, f.registry(), {0x3000, 0x1001, 0x1002, 0x1003, 0x1004});
    QWidget page;
    page.setLayout(f.registry()->panelLayout());
    f.registry()->setPanelLayout(nullptr);
    // isVisible() is true only while the ancestors are shown too, and the heights compared below
    // need a page that has been laid out.
    page.show();
    QPushButton* fold = nullptr;
    for (QPushButton* b : page.findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Fold All"))
            fold = b;
    }
    QVERIFY(fold && fold->isVisible());
    QGroupBox* agc = nullptr;
    for (QGroupBox* b : page.findChildren<QGroupBox*>()) {
        if (b->title() == QStringLiteral("AGC"))
            agc = b;
    }
    QVERIFY(agc);
    const int height = agc->parentWidget()->height();
    fold->click();
    QTest::qWait(400); // the sections' fold animation
    QVERIFY(agc->isVisible());
    QCOMPARE(agc->parentWidget()->height(), height);
}

QTEST_MAIN(CallSettingsTest)
#include "tst_call_settings.moc"
