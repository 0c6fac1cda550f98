/*
 * Checks the config image format from three sides: a writer that turns a plain description into
 * bytes, a parser that turns bytes into ordered steps, and ConfigFile, which joins both to live
 * modes and groups. An image is a format byte, four version bytes and then blocks of marker,
 * 16-bit length and content, low byte first, with a compressed section as the last block. Expected
 * bytes are typed by hand, so the offsets in them can be followed. Reading runs in two stages, a
 * check of the whole image and then the calls on the loader actions, and many tests rest on a
 * failed check leaving the modes untouched.
 */
#include "platform/ScriptedPrompt.h"
#include "values/ConfigBlockReader.h"
#include "values/ConfigBlockWriter.h"
#include "values/ConfigFile.h"
#include "values/ConfigFileLoaderActions.h"
#include "values/ConfigImage.h"
#include "values/ConfigImageParser.h"
#include "values/ConfigImageWriter.h"
#include "values/EQVer.h"
#include "values/IntValue.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QBuffer>
#include <QtTest>

namespace {

// qUncompress warns about every corrupt stream it is given; these tests give it many.
void quietHandler(QtMsgType, const QMessageLogContext&, const QString&) {}

// The message handler is global to the process. This guard swaps it for one scope and puts the
// former one back in its destructor, also when a failed QCOMPARE returns early.
class QuietWarnings
{
public:
    QuietWarnings() : m_previous(qInstallMessageHandler(quietHandler)) {}
    ~QuietWarnings() { qInstallMessageHandler(m_previous); }
    // A copy would restore the handler a second time, possibly after another guard had installed
    // its own.
    QuietWarnings(const QuietWarnings&) = delete;
    QuietWarnings& operator=(const QuietWarnings&) = delete;

private:
    QtMessageHandler m_previous;
};

QByteArray hex(const char* text)
{
    // fromHex skips characters that are not hex digits, so the texts below can use spaces to show
    // the fields.
    return QByteArray::fromHex(QByteArray(text));
}

// A graph writer as the audio-toolkit editor has one: tag, placeholder, content, then
// the length patched by seeking back.
std::function<void(QIODevice*)> graphWriter(const QByteArray& content = QByteArray())
{
    // The length is known only once the content is written, so the device must be seekable and the
    // final seek must go back to the end, or the next block would overwrite this content.
    return [content](QIODevice* device) {
        device->write(hex("FCFF"));
        const qint64 lengthAt = device->pos();
        device->write(hex("0000"));
        device->write(content);
        const qint64 end = device->pos();
        // With 3 bytes of content in an empty device, lengthAt is 2 and end is 7, which gives 7 -
        // 2 - 2 = 3.
        const int length = int(end - lengthAt - 2);
        device->seek(lengthAt);
        // Keeps the low 16 bits only: a content of 65536 bytes is recorded as length 0.
        const char le[2] = {char(length & 0xFF), char((length >> 8) & 0xFF)};
        device->write(le, 2);
        device->seek(end);
    };
}

std::function<void(QIODevice*)> rawGraphWriter(const QByteArray& bytes)
{
    // Writes the bytes as they are, with no tag or length added, so that a test can hand over a
    // malformed block.
    return [bytes](QIODevice* device) { device->write(bytes); };
}

ConfigImageMode mode(int seq, const QString& name, std::vector<ConfigImageGroup> groups)
{
    ConfigImageMode m;
    m.seq = seq;
    m.name = name;
    m.groups = std::move(groups);
    // The default graph is an empty block, FC FF 00 00. A test that needs graph content replaces
    // this function afterwards.
    m.writeGraphBlock = graphWriter();
    return m;
}

ConfigImageGroup group(int id, const QByteArray& image, const QByteArray& extra = QByteArray(),
                       std::vector<ConfigImageCase> cases = {})
{
    ConfigImageGroup g;
    g.id = id;
    g.image = image;
    g.extra = extra;
    g.cases = std::move(cases);
    return g;
}

// The worked example: one mode (seq 1, no name), group 0x1001 with AA BB.
ConfigImage exampleOne()
{
    ConfigImage image;
    // These are the four version bytes; in the image they follow the format byte 02, and they read
    // as version 1.0.0.2.
    image.header = hex("01000002");
    image.modes.push_back(mode(1, QString(), {group(0x1001, hex("AABB"))}));
    return image;
}

// As the worked example, with name "A", two cases, extra data EE and password "pw".
ConfigImage exampleCases(bool caseNamesCompressed)
{
    ConfigImage image;
    image.header = hex("01000002");
    image.password = QStringLiteral("pw");
    image.caseNamesCompressed = caseNamesCompressed;
    image.modes.push_back(mode(1, QStringLiteral("A"),
                               {group(0x1001, hex("AABB"), hex("EE"),
                                      {{QStringLiteral("c0"), hex("1122")}, {QStringLiteral("c1"), hex("3344")}})}));
    return image;
}

QByteArray writeImage(const ConfigImage& image)
{
    QByteArray out;
    QString error;
    // A refusal is logged and the caller gets an empty array, so a test that expects bytes fails
    // with the reason in its output.
    if (!ConfigImageWriter::write(image, &out, &error))
        qWarning() << "write refused:" << error;
    return out;
}

// Splits an image at its trailing 0xFFFA block and decompresses that block's content.
bool splitSection(const QByteArray& image, int mainSize, QByteArray* section)
{
    const QByteArray tail = image.mid(mainSize);
    // 8 bytes are the least a section can have: 4 for marker and length, and 4 for the size that
    // qCompress puts before its stream.
    if (tail.size() < 8 || tail.left(2) != hex("FAFF"))
        return false;
    const int length = uint8_t(tail.at(2)) | (uint8_t(tail.at(3)) << 8);
    // The section has to be the last block, so its stated length must cover exactly what is left
    // of the image.
    if (length != tail.size() - 4)
        return false;
    const QByteArray compressed = tail.mid(4);
    *section = qUncompress(compressed);
    // qCompress stores the uncompressed size with the high byte first, unlike the block lengths. A
    // section of 9 bytes begins with 00 00 00 09.
    const uint32_t stated = (uint32_t(uint8_t(compressed.at(0))) << 24) | (uint8_t(compressed.at(1)) << 16)
        | (uint8_t(compressed.at(2)) << 8) | uint8_t(compressed.at(3));
    // qUncompress returns an empty array on failure, which cannot equal a stated size above 0, so
    // a broken stream is reported here too.
    return stated == uint32_t(section->size());
}

// The main part byte for byte, the section after decompression (zlib's bytes vary).
void compareImage(const QByteArray& image, const QByteArray& main, const QByteArray& section)
{
    // Comparing hex text with spaces makes a failure print the bytes instead of raw data.
    QCOMPARE(image.left(main.size()).toHex(' '), main.toHex(' '));
    QByteArray actual;
    // A failure in here leaves only this helper, so the tests call it as their last step.
    QVERIFY(splitSection(image, main.size(), &actual));
    QCOMPARE(actual.toHex(' '), section.toHex(' '));
}

} // namespace

// Lets a ConfigImage be a column of a data table, since QFETCH passes values through QVariant. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ConfigImage)

class TestConfigFile : public QObject
{
    Q_OBJECT

private slots:
    // --- writer, plain description ---
    void writerMatchesWorkedExample();
    void writerMatchesCasesExample_data();
    void writerMatchesCasesExample();
    void writerMatchesTwoModeExample();
    void noModesGiveAnEmptyImage();
    void longNamesAreCutAtACharacterBoundary_data();
    void longNamesAreCutAtACharacterBoundary();
    void writerRefusesWhatDoesNotFit_data();
    void writerRefusesWhatDoesNotFit();
    void largestMainPartThatFitsIsWritten();

    // --- parser, plain content ---
    void parserReadsBackWhatTheWriterWrote_data();
    void parserReadsBackWhatTheWriterWrote();
    void parserVectors_data();
    void parserVectors();
    void emptyAndCorruptSectionsAreToldApart_data();
    void emptyAndCorruptSectionsAreToldApart();
    void everyTruncationFailsUnlessItEndsOnABlock();
    void everyByteFlipIsCaughtWhereACrcOrFrameCoversIt();

    // --- ConfigFile over modes and groups ---
    void roundTripRestoresEverything_data();
    void roundTripRestoresEverything();
    void writerWarnsOnceForADuplicatedGroupAndRefusesTheImage();
    void writerRefusesTwoModesNumberedAlike();
    void writerRefusalGivesNoBufferAndAReason();
    void sectionAndCaseNamesAreWrittenAlone();
    void readerVectors_data();
    void readerVectors();
    void wrongPasswordChangesNothing_data();
    void wrongPasswordChangesNothing();
    void corruptImageNeverAsksOrChanges();
    void checkThenApplyLeavesRoomToClearTheModes();
    void refusedGraphFailsTheRead();
    void damagedImagesThroughTheCallbacksChangeNothingWhenRefused();
    void passwordsMatchWholeTextsOnly_data();
    void passwordsMatchWholeTextsOnly();
};

void TestConfigFile::writerMatchesWorkedExample()
{
    const QByteArray image = writeImage(exampleOne());
    // The table starts at 5 with a 4-byte header and the mode count at 9. Mode 1's entry gives its
    // group list at 0x10 = 16 and its block at 0x15 = 21. Group 0x1001 has its item at 0x19 = 25,
    // just past the block's header. The item holds a CRC, the group id, a length of 2 and AA BB.
    const QByteArray main = hex("02 01000002"
                                "FDFF 0C00 01 0100 1000 1500 01 0110 1900"
                                "0100 0800 9748 0110 0200 AABB");
    compareImage(image, main, hex("FFFF 0100 00 FCFF 0000"));
}

void TestConfigFile::writerMatchesCasesExample_data()
{
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<QByteArray>("main");
    QTest::addColumn<QByteArray>("section");
    // The case index moves the mode block from 21 to 0x26 = 38. The index begins at 21 and puts
    // its case list at 0x21 = 33: two cases whose records start at 0x38 = 56 and 0x3C = 60. Those
    // records sit in the case image block at 50, behind its 4-byte header and 2-byte count.
    const QByteArray start = hex("02 01000002"
                                 "FDFF 0C00 01 0100 1000 2600 01 0110 2A00"
                                 "F7FF 0D00 0100 0100 0110 2100 02 3800 3C00"
                                 "0100 0800 9748 0110 0200 AABB"
                                 "F8FF 0A00 0200 0200 1122 0200 3344");
    // A count of 2, followed by the names "c0" and "c1", each behind its own length byte.
    const QByteArray caseNames = hex("F6FF 0700 02 02 6330 02 6331");
    // The section's order is fixed: password, mode names, extra data for mode 1 and group 0x1001,
    // graph block. When case names go into the section they come last.
    const QByteArray sectionStart = hex("F9FF 0200 7077"
                                        "FFFF 0200 01 41"
                                        "FEFF 0500 0100 0110 EE"
                                        "FCFF 0000");
    QTest::newRow("case names in the main part") << false << start + caseNames << sectionStart;
    QTest::newRow("case names in the section") << true << start << sectionStart + caseNames;
}

void TestConfigFile::writerMatchesCasesExample()
{
    QFETCH(bool, compressed);
    QFETCH(QByteArray, main);
    QFETCH(QByteArray, section);
    compareImage(writeImage(exampleCases(compressed)), main, section);
}

void TestConfigFile::writerMatchesTwoModeExample()
{
    ConfigImage image;
    image.header = hex("00070100");
    image.modes.push_back(mode(1, QStringLiteral("M1"), {group(0x1001, hex("01"))}));
    image.modes.push_back(mode(2, QStringLiteral("M2"), {group(0x1001, hex("02")), group(0x1002, hex("0304"))}));
    const QByteArray bytes = writeImage(image);
    // The table takes 4 + 27 bytes from 5, so mode 1's block starts at 0x24 = 36. It holds 4 + 7
    // bytes, which puts mode 2's block at 0x2F = 47. That block has items at 0x33 = 51 and 0x3A =
    // 58, because the first one takes 6 header bytes and 1 image byte.
    const QByteArray main = hex("02 00070100"
                                "FDFF 1B00 02 0100 1600 2400 0200 1B00 2F00 01 0110 2800 02 0110 3300 0210 3A00"
                                "0100 0700 E796 0110 0100 01"
                                "0200 0F00 84A6 0110 0100 02 A577 0210 0200 0304");
    // All mode names share one block, while each mode has a graph block of its own, in mode order.
    compareImage(bytes, main, hex("FFFF 0600 02 4D31 02 4D32 FCFF 0000 FCFF 0000"));
}

void TestConfigFile::noModesGiveAnEmptyImage()
{
    ConfigImage image;
    image.header = hex("01000002");
    // Starting with old content shows that the writer clears the output itself.
    QByteArray out = "stale";
    QString error;
    // No modes is not an error: the call succeeds and gives no bytes, not even the format byte and
    // version.
    QVERIFY(ConfigImageWriter::write(image, &out, &error));
    QVERIFY(out.isEmpty());
}

void TestConfigFile::longNamesAreCutAtACharacterBoundary_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("storedBytes");
    // Names are stored behind a one-byte length, so 255 bytes of UTF-8 is the most that fits.
    QTest::newRow("255 ASCII bytes kept whole") << QString(255, QLatin1Char('a')) << 255;
    // Stored as length mod 256 this was an empty name.
    QTest::newRow("256 ASCII bytes cut to 255") << QString(256, QLatin1Char('a')) << 255;
    QTest::newRow("300 ASCII bytes cut to 255, not 44") << QString(300, QLatin1Char('a')) << 255;
    // 128 characters of 2 bytes make 256. Cutting at 255 would split the last one, so 127
    // characters stay, which is 254 bytes.
    QTest::newRow("two-byte characters end at 254") << QString(128, QChar(0x00E9)) << 254;
    // 100 characters need 300 bytes, and 85 of them end exactly at 255, so nothing below the limit
    // is lost.
    QTest::newRow("three-byte characters end at 255") << QString(100, QChar(0x4E2D)) << 255;
    QString emoji;
    for (int i = 0; i < 64; ++i)
        emoji += QString::fromUcs4(U"\U0001F600", 1);
    // 64 characters of 4 bytes make 256; 63 of them fit and take 252 bytes.
    QTest::newRow("four-byte characters end at 252") << emoji << 252;
}

void TestConfigFile::longNamesAreCutAtACharacterBoundary()
{
    QFETCH(QString, name);
    QFETCH(int, storedBytes);
    ConfigImage image = exampleOne();
    image.modes[0].name = name;
    // The same text serves as mode name and case name, so both places that store names are held to
    // one rule.
    image.modes[0].groups[0].cases = {{name, hex("01")}};
    image.caseNamesCompressed = false;
    const QByteArray bytes = writeImage(image);
    QVERIFY(!bytes.isEmpty());

    ConfigImageContent content;
    QString error;
    QVERIFY2(ConfigImageParser::parse(bytes, &content, &error), qPrintable(error));
    // Cutting the UTF-8 form at storedBytes falls between two characters in each row, so the bytes
    // can be compared with what was decoded.
    const QByteArray expected = name.toUtf8().left(storedBytes);
    QCOMPARE(content.cases.at(0).names.at(0).toUtf8(), expected);
    bool sawName = false;
    for (const ConfigImageContent::ModeStep& step : content.modeSteps) {
        if (step.kind == ConfigImageContent::ModeStep::Kind::SetName) {
            QCOMPARE(step.name.toUtf8(), expected);
            sawName = true;
        }
    }
    // Without this, an image that lost the mode name would pass, because the loop would compare
    // nothing.
    QVERIFY(sawName);
    // The name went out whole: decoding it gave no replacement character.
    QVERIFY(!content.cases.at(0).names.at(0).contains(QChar(0xFFFD)));
}

void TestConfigFile::writerRefusesWhatDoesNotFit_data()
{
    QTest::addColumn<ConfigImage>("image");
    QTest::addColumn<QString>("reason");

    ConfigImage many = exampleOne();
    // Adds modes 2 to 256 to the one already there. The numbers are all different, so the count is
    // the reason for the refusal and not a repeated number.
    for (int i = 2; i <= 256; ++i)
        many.modes.push_back(mode(i, QString(), {}));
    QTest::newRow("256 modes") << many << "256 modes";

    ConfigImage groups = exampleOne();
    // 255 more groups make 256, one above what the one-byte group count can hold. Their ids start
    // at 0x2000 and do not collide with 0x1001.
    for (int i = 0; i < 255; ++i)
        groups.modes[0].groups.push_back(group(0x2000 + i, hex("00")));
    QTest::newRow("256 groups in a mode") << groups << "256 groups";

    ConfigImage cases = exampleOne();
    for (int i = 0; i < 256; ++i)
        cases.modes[0].groups[0].cases.push_back({QString::number(i), hex("00")});
    QTest::newRow("256 cases in a group") << cases << "256 cases";

    ConfigImage bigImage = exampleOne();
    // 65535 is the largest length that the item's 16-bit field can state.
    bigImage.modes[0].groups[0].image = QByteArray(65536, 'x');
    QTest::newRow("group image of 65536 bytes") << bigImage << "image of 65536 bytes";

    ConfigImage bigBlock = exampleOne();
    // Each image fits by itself, but the block needs 2 * (6 + 40000) = 80012 bytes, which its
    // length field cannot state.
    bigBlock.modes[0].groups = {group(0x1001, QByteArray(40000, 'x')), group(0x1002, QByteArray(40000, 'y'))};
    QTest::newRow("mode block over 65535 bytes") << bigBlock << "block of mode 1";

    ConfigImage farItems = exampleOne();
    // Each block stays under its own limit. Mode 3's block still starts at 60076, but it ends at
    // 120086, where mode 4's block would begin, and a 16-bit offset cannot reach that.
    farItems.modes.push_back(mode(2, QString(), {group(0x1001, QByteArray(60000, 'x'))}));
    farItems.modes.push_back(mode(3, QString(), {group(0x1001, QByteArray(60000, 'x'))}));
    farItems.modes.push_back(mode(4, QString(), {group(0x1001, hex("01"))}));
    QTest::newRow("item offsets past 64 KiB") << farItems << "beyond 64 KiB";

    ConfigImage farCases = exampleOne();
    // The mode block ends at 60048, so the record of "a" starts at 60054. It takes 2 + 6000 bytes,
    // which would put the record of "b" at 66056, beyond 65535.
    farCases.modes[0].groups[0].image = QByteArray(60000, 'x');
    farCases.modes[0].groups[0].cases = {{QStringLiteral("a"), QByteArray(6000, 'a')}, {QStringLiteral("b"), QByteArray(6000, 'b')}};
    QTest::newRow("case record offset past 64 KiB") << farCases << "beyond 64 KiB";

    ConfigImage wideId = exampleOne();
    wideId.modes[0].groups[0].id = 0x10000;
    QTest::newRow("group id of 17 bits") << wideId << "does not fit in 16 bits";

    ConfigImage markerSeq = exampleOne();
    // A mode block carries the mode's number where other blocks carry their marker. Number 0xFFF6
    // would make this block look like the one for case names.
    markerSeq.modes[0].seq = 0xFFF6;
    QTest::newRow("sequence number equal to a marker") << markerSeq << "sequence number";

    ConfigImage negativeSeq = exampleOne();
    negativeSeq.modes[0].seq = -1;
    QTest::newRow("negative sequence number") << negativeSeq << "sequence number";

    ConfigImage shortHeader = exampleOne();
    shortHeader.header = hex("010000");
    QTest::newRow("version of 3 bytes") << shortHeader << "version";

    ConfigImage bigPassword = exampleOne();
    bigPassword.password = QString(65536, QLatin1Char('p'));
    QTest::newRow("password of 65536 bytes") << bigPassword << "password";

    ConfigImage bigExtra = exampleOne();
    // The block also holds mode number and group id, so 65532 + 4 = 65536 bytes, one too many.
    bigExtra.modes[0].groups[0].extra = QByteArray(65532, 'e');
    QTest::newRow("extra data block over 65535 bytes") << bigExtra << "extra data";

    ConfigImage bigGraph = exampleOne();
    // The graph writer itself patches in length 0 here, because only 16 bits are kept. The refusal
    // must come from counting the bytes that were really written.
    bigGraph.modes[0].writeGraphBlock = graphWriter(QByteArray(65536, 'g'));
    QTest::newRow("graph of 65536 bytes") << bigGraph << "graph of 65536 bytes";

    ConfigImage wrongTag = exampleOne();
    wrongTag.modes[0].writeGraphBlock = rawGraphWriter(hex("FBFF0000"));
    QTest::newRow("graph block with another tag") << wrongTag << "graph block has tag";

    ConfigImage wrongLength = exampleOne();
    // The block states 3 bytes of content but brings only 2. Copied as it is, it would make a
    // reader take a byte of the next block.
    wrongLength.modes[0].writeGraphBlock = rawGraphWriter(hex("FCFF0300AABB"));
    QTest::newRow("graph block whose length disagrees") << wrongLength << "says 3 bytes, holds 2";

    ConfigImage noGraph = exampleOne();
    noGraph.modes[0].writeGraphBlock = rawGraphWriter(QByteArray());
    QTest::newRow("graph writer that writes nothing") << noGraph << "no block";

    ConfigImage missingGraph = exampleOne();
    missingGraph.modes[0].writeGraphBlock = nullptr;
    QTest::newRow("mode without graph writer") << missingGraph << "no graph writer";

    // Extra data that does not compress: the section's compressed form passes 65535 bytes.
    ConfigImage bigSection = exampleOne();
    QByteArray noise;
    uint32_t state = 457;
    for (int i = 0; i < 40000; ++i) {
        // A linear congruential generator that wraps at 32 bits, so the noise is the same on each
        // run. The top byte is taken because the low bits of such a generator repeat after a short
        // period.
        state = state * 1103515245u + 12345u;
        noise.append(char(state >> 24));
    }
    bigSection.modes[0].groups[0].extra = noise;
    // Each extra block alone fits in 65535 bytes. The second is the same noise turned by 7 bytes,
    // about 40000 bytes after the first, which is beyond deflate's 32 KiB window, so it cannot be
    // stored as a reference back.
    bigSection.modes[0].groups.push_back(group(0x1002, hex("00"), noise.mid(7) + noise.left(7)));
    QTest::newRow("compressed section over 65535 bytes") << bigSection << "compressed section";
}

void TestConfigFile::writerRefusesWhatDoesNotFit()
{
    QFETCH(ConfigImage, image);
    QFETCH(QString, reason);
    QByteArray out = "stale";
    QString error;
    QVERIFY(!ConfigImageWriter::write(image, &out, &error));
    // The output held old bytes before the call, so a refusal must clear it and may not leave part
    // of an image.
    QVERIFY(out.isEmpty());
    QVERIFY2(error.contains(reason), qPrintable(error));
    // The password row uses a long run of "p"; the reason may name the password field but must not
    // quote its text.
    QVERIFY(!error.contains(QStringLiteral("pppp")));
}

void TestConfigFile::largestMainPartThatFitsIsWritten()
{
    // The last item starts just below 64 KiB: every offset still fits.
    ConfigImage image = exampleOne();
    // The image plus its 6 header bytes brings mode 2's block just under the limit, the opposite
    // case to the far offsets that the writer refuses.
    image.modes[0].groups = {group(0x1001, QByteArray(65000, 'x'))};
    image.modes.push_back(mode(2, QString(), {group(0x1001, hex("01"))}));
    QByteArray out;
    QString error;
    QVERIFY2(ConfigImageWriter::write(image, &out, &error), qPrintable(error));
    // Table: 5 + 7*2 + 4*2 = 27 bytes from offset 5; mode 1's block at 32, its item at
    // 36, 65006 bytes; mode 2's block at 65042 (0xFE12), its item at 65046 (0xFE16).
    QCOMPARE(out.mid(5, 27).toHex(' '),
             hex("FDFF 1700 02 0100 1600 2000 0200 1B00 12FE 01 0110 2400 01 0110 16FE").toHex(' '));
    // The CRC E7 96 also stands in the two-mode example, because the item has the same group id
    // and the same single byte 01.
    QCOMPARE(out.mid(0xFE12, 11).toHex(' '), hex("0200 0700 E796 0110 0100 01").toHex(' '));
}

void TestConfigFile::parserReadsBackWhatTheWriterWrote_data()
{
    QTest::addColumn<bool>("compressed");
    QTest::newRow("case names in the main part") << false;
    QTest::newRow("case names in the section") << true;
}

void TestConfigFile::parserReadsBackWhatTheWriterWrote()
{
    QFETCH(bool, compressed);
    ConfigImage image = exampleCases(compressed);
    image.modes[0].writeGraphBlock = graphWriter(hex("0102"));
    // Sequence number 7 at index 1 tells the two ways of numbering apart. The second group has an
    // empty image, which is a valid item of length 0.
    image.modes.push_back(mode(7, QStringLiteral("B"), {group(0x2001, hex("55")), group(0x2002, QByteArray())}));
    image.modes[1].writeGraphBlock = graphWriter(hex("030405"));
    const QByteArray bytes = writeImage(image);

    ConfigImageContent content;
    QString error;
    QVERIFY2(ConfigImageParser::parse(bytes, &content, &error), qPrintable(error));
    QCOMPARE(content.header, hex("01000002"));
    QCOMPARE(content.passwords, QStringList{QStringLiteral("pw")});
    QCOMPARE(content.caseNamesCompressed, compressed);
    QCOMPARE(content.modeCount, 2);
    QCOMPARE(content.sections.size(), size_t(1));

    using Kind = ConfigImageContent::ModeStep::Kind;
    // The steps are turned into text so that one comparison checks their kind, their arguments and
    // their order.
    QStringList steps;
    for (const ConfigImageContent::ModeStep& step : content.modeSteps) {
        switch (step.kind) {
        case Kind::AddMode:
            steps << QStringLiteral("add %1").arg(step.seq);
            break;
        case Kind::SetName:
            steps << QStringLiteral("name %1 %2").arg(step.index).arg(step.name);
            break;
        case Kind::LoadGraph:
            // A source of 0 picks the first decompressed section; pos and end are offsets in that
            // section and enclose the graph's content without its 4-byte block header.
            QCOMPARE(step.source, 0);
            steps << QStringLiteral("graph %1 %2")
                         .arg(step.index)
                         .arg(QString::fromLatin1(content.sections[0].mid(step.pos, step.end - step.pos).toHex()));
            break;
        }
    }
    // Modes are all added before the first is named, and all named before the first graph. Steps
    // after the adding use the index 0 or 1, not the sequence numbers 1 and 7.
    QCOMPARE(steps, (QStringList{"add 1", "add 7", "name 0 A", "name 1 B", "graph 0 0102", "graph 1 030405"}));

    // Extra data (from the section) comes before the mode blocks.
    QCOMPARE(content.params.size(), size_t(3));
    QVERIFY(content.params[0].isExtra);
    QCOMPARE(content.params[0].seq, uint16_t(1));
    QCOMPARE(content.params[0].groupId, uint16_t(0x1001));
    QCOMPARE(content.params[0].extra, hex("EE"));
    QCOMPARE(content.params[1].seq, uint16_t(1));
    QCOMPARE(content.params[1].items.size(), size_t(1));
    QCOMPARE(content.params[1].items[0].image, hex("AABB"));
    QCOMPARE(content.params[2].seq, uint16_t(7));
    QCOMPARE(content.params[2].items.size(), size_t(2));
    QCOMPARE(content.params[2].items[0].groupId, uint16_t(0x2001));
    QCOMPARE(content.params[2].items[1].image, QByteArray());

    QCOMPARE(content.cases.size(), size_t(1));
    QCOMPARE(content.cases[0].seq, uint16_t(1));
    QCOMPARE(content.cases[0].groupId, uint16_t(0x1001));
    // Images and names come from separate blocks and are matched by position, so "c0" belongs to
    // 11 22 and "c1" to 33 44.
    QCOMPARE(content.cases[0].images, (std::vector<QByteArray>{hex("1122"), hex("3344")}));
    QCOMPARE(content.cases[0].names, (QStringList{"c0", "c1"}));
}

void TestConfigFile::parserVectors_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("error"); // empty: the image is accepted
    QTest::addColumn<QStringList>("names");

    const QByteArray start = hex("0201000002");
    // Announces one case for group 0x1001 of mode 1. Its offsets are left at 0, which the reader
    // accepts: it goes through the blocks in turn and does not follow the stored offsets.
    const QByteArray caseIndex = hex("F7FF 0B00 0100 0100 0110 0000 01 0000");
    const QStringList none;
    // The format byte and the version take 5 bytes, so 4 cannot be an image.
    QTest::newRow("4 bytes") << hex("02010000") << "too short" << none;
    QTest::newRow("format byte and version only") << start << QString() << none;
    // A block header takes 4 bytes, so 3 leftover bytes cannot start one.
    QTest::newRow("3 trailing bytes") << start + hex("FBFF00") << "trailing" << none;
    QTest::newRow("block past the end") << start + hex("0100 0500 AABB") << "runs past the end" << none;
    // The length field lets a reader step over a block it does not know.
    QTest::newRow("unknown marker skipped") << start + hex("FBFF 0100 00") << QString() << none;
    // The stored bytes 98 48 are the number 0x4898; for this id and these bytes the CRC should be
    // 0x4897.
    QTest::newRow("item CRC mismatch") << start + hex("0100 0800 9848 0110 0200 AABB") << "CRC 0x4898, expected 0x4897" << none;
    QTest::newRow("item shorter than its header") << start + hex("0100 0500 9748 011002") << "too few for an item header" << none;
    // The block has room for the 6-byte item header and 1 more byte, while the item asks for an
    // image of 2.
    QTest::newRow("image past its block") << start + hex("0100 0700 9748 0110 0200 AA") << "runs past its block" << none;
    // Two modes need 2 * 6 = 12 bytes of entries, and the table has only 2 bytes after its count.
    QTest::newRow("mode entries past the table") << start + hex("FDFF 0300 02 0100") << "mode entries run past" << none;
    QTest::newRow("group list past the table") << start + hex("FDFF 0800 01 0100 1000 1500 02") << "group lists run past" << none;
    // Content must be used up exactly: the table ends with a group count of 0, so the extra EE is
    // an error.
    QTest::newRow("bytes after the group lists") << start + hex("FDFF 0900 01 0100 0000 0000 00 EE") << "after the group lists" << none;
    QTest::newRow("case entries past the index") << start + hex("F7FF 0200 0100") << "entries run past" << none;
    QTest::newRow("case lists past the index") << start + hex("F7FF 0800 0100 0100 0110 0000") << "case lists run past" << none;
    // Case images do not say which group they belong to. That comes from the case index, so images
    // or names without an index entry have no owner.
    QTest::newRow("case images without an index entry") << start + hex("F8FF 0200 0000") << "no case-index entry" << none;
    QTest::newRow("case names without an index entry") << start + hex("F6FF 0100 00") << "no case-index entry" << none;
    QTest::newRow("case image past its block") << start + caseIndex + hex("F8FF 0400 0100 0500") << "case image 0 runs past" << none;
    QTest::newRow("case name past its block") << start + caseIndex + hex("F6FF 0300 01 05 41") << "5 bytes run past its block" << none;
    // The count says 2 but the block ends after the first name, so even the second name's length
    // byte is missing. The message then speaks of 0 bytes.
    QTest::newRow("case names short of their count") << start + caseIndex + hex("F6FF 0300 02 01 41") << "0 bytes run past its block" << none;
    QTest::newRow("mode name past its block") << start + hex("FFFF 0200 05 41") << "5 bytes run past its block" << none;
    // The final 00 is a name of length 0 and has to be kept as an entry, or the number of names
    // would no longer match the number of modes.
    QTest::newRow("empty last mode name") << start + hex("FFFF 0300 01 41 00") << QString() << QStringList{"A", ""};
    QTest::newRow("extra data shorter than its header") << start + hex("FEFF 0300 010001") << "too few for mode and group" << none;
    // The device and the values address a mode by its number.
    QTest::newRow("mode table repeating sequence number 3")
        << start + hex("FDFF 0F00 02 0300 0000 0000 0300 0000 0000 00 00") << "mode 3 listed twice" << none;
    // Has the same shape as the row before with numbers 3 and 4, which shows that the repeated
    // number alone causes the refusal.
    QTest::newRow("mode table of two numbers") << start + hex("FDFF 0F00 02 0300 0000 0000 0400 0000 0000 00 00")
                                                << QString() << none;
    // Two items of one group in a mode block: the second would land in the same group.
    QTest::newRow("group twice in its mode")
        << start + hex("0100 1000 9748 0110 0200 AABB 9748 0110 0200 AABB") << "group 0x1001 listed twice" << none;
    // The item with the wrong CRC from above, now compressed. The error shows that blocks inside
    // the section are parsed with the same checks as those in the main part.
    const QByteArray badItem = qCompress(hex("0100 0800 9848 0110 0200 AABB"));
    QTest::newRow("mode block inside the section is read")
        << start + hex("FAFF") + QByteArray(1, char(badItem.size())) + QByteArray(1, '\0') + badItem << "CRC" << none;
}

void TestConfigFile::parserVectors()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, error);
    QFETCH(QStringList, names);
    ConfigImageContent content;
    QString message;
    const bool ok = ConfigImageParser::parse(image, &content, &message);
    if (error.isEmpty()) {
        QVERIFY2(ok, qPrintable(message));
        QStringList got;
        for (const ConfigImageContent::ModeStep& step : content.modeSteps)
            if (step.kind == ConfigImageContent::ModeStep::Kind::SetName)
                got << step.name;
        QCOMPARE(got, names);
        QVERIFY(content.passwords.isEmpty());
    } else {
        QVERIFY(!ok);
        QVERIFY2(message.contains(error), qPrintable(message));
        // A refused image leaves no steps or values behind, so a caller cannot apply half of one
        // by mistake.
        QVERIFY(content.modeSteps.empty());
        QVERIFY(content.params.empty());
    }
}

void TestConfigFile::emptyAndCorruptSectionsAreToldApart_data()
{
    QTest::addColumn<QByteArray>("compressed");
    QTest::addColumn<QString>("error"); // empty: an empty section

    // This is what qCompress returns for empty input: a size of 0 and no stream after it.
    QTest::newRow("compressed nothing") << hex("00000000") << QString();
    QTest::newRow("zlib stream of nothing") << hex("00000000 789C030000000001") << QString();
    QTest::newRow("no bytes at all") << QByteArray() << "corrupt";
    QTest::newRow("three bytes") << hex("000000") << "corrupt";
    // Both this row and the first have a size and no stream. A size of 5 promises data that is not
    // there, so only the size 0 is valid.
    QTest::newRow("stated length without data") << hex("00000005") << "holds no data";
    QTest::newRow("not a zlib stream") << hex("00000009 00112233") << "corrupt";
    // 0x7F000000 asks for about 2 GB from a stream of 8 bytes. Deflate reaches at most about 1032
    // to 1, so the size can be refused before memory is reserved for it.
    QTest::newRow("stated length beyond any deflate ratio") << hex("7F000000 789C030000000001") << "more than";
    QTest::newRow("stated length that differs") << hex("00000001 789C030000000001") << "corrupt";
    QTest::newRow("checksum mismatch") << hex("00000009 789CFBFF9F9181E1CF7F06060017EC03FC") << "corrupt";
}

void TestConfigFile::emptyAndCorruptSectionsAreToldApart()
{
    QFETCH(QByteArray, compressed);
    QFETCH(QString, error);
    QByteArray plain = "stale";
    QString message;
    // Declared before the calls that warn and kept to the end of the function, since the second
    // half decompresses the same bytes again.
    const QuietWarnings quiet;
    const bool ok = ConfigImageParser::uncompress(compressed, &plain, &message);
    QCOMPARE(ok, error.isEmpty());
    QVERIFY(plain.isEmpty());
    if (!ok)
        QVERIFY2(message.contains(error), qPrintable(message));

    // The same inside an image: an empty section is a valid image with nothing in it.
    ConfigImageContent content;
    // One byte is enough for the low half of the length because these samples are far shorter than
    // 256 bytes; the high byte is written as 0.
    const QByteArray length(1, char(compressed.size()));
    const QByteArray image = hex("0201000002 FAFF") + length + QByteArray(1, '\0') + compressed;
    const bool parsed = ConfigImageParser::parse(image, &content, &message);
    QCOMPARE(parsed, error.isEmpty());
}

namespace {
// Block boundaries of exampleCases(false), from its hand-typed layout: format and
// version, mode table, case index, mode block, case images, case names, section.
const int kCaseBoundaries[] = {5, 21, 38, 50, 64, 75};
// Ranges of that image that a CRC or the zlib stream covers: the one item, and the
// section's content (everything after its 4-byte header at 75).
bool coveredByCheck(int pos, int size)
{
    // The item follows the mode block's 4-byte header at 38, so it spans 42 to 49: CRC, id, length
    // and the two image bytes.
    return (pos >= 42 && pos < 50) || (pos >= 79 && pos < size);
}
// The two length bytes of each block, 2 and 3 bytes past its start: the block at 5 gives 7 and 8,
// the one at 75 gives 77 and 78. Like the boundaries above, these positions hold only for
// exampleCases(false) and must change with it.
const int kCaseLengthFields[] = {7, 8, 23, 24, 40, 41, 52, 53, 66, 67, 77, 78};
} // namespace

void TestConfigFile::everyTruncationFailsUnlessItEndsOnABlock()
{
    const QByteArray bytes = writeImage(exampleCases(false));
    // Guards the position tables: if the section moved away from 75, the results below would be
    // measured against the wrong places.
    QCOMPARE(bytes.mid(75, 2), hex("FAFF"));
    const QuietWarnings quiet;
    // Stops one short of the full size, so each image here has lost at least its last byte.
    for (int length = 0; length < bytes.size(); ++length) {
        ConfigImageContent content;
        QString error;
        const bool ok = ConfigImageParser::parse(bytes.left(length), &content, &error);
        // A cut between two blocks leaves an image that is complete in form and must be accepted.
        // At 5 only the format byte and version remain; at 75 just the section is gone.
        const bool boundary = std::find(std::begin(kCaseBoundaries), std::end(kCaseBoundaries), length) != std::end(kCaseBoundaries);
        if (ok != boundary)
            QFAIL(qPrintable(QStringLiteral("length %1: %2").arg(length).arg(ok ? "accepted" : error)));
    }
}

void TestConfigFile::everyByteFlipIsCaughtWhereACrcOrFrameCoversIt()
{
    const QByteArray bytes = writeImage(exampleCases(false));
    const QuietWarnings quiet;
    QStringList missed;
    for (int pos = 0; pos < bytes.size(); ++pos) {
        // The values turn over all bits, the lowest, the highest and one in the middle of the
        // byte.
        for (const uint8_t flip : {uint8_t(0xFF), uint8_t(0x01), uint8_t(0x80), uint8_t(0x10)}) {
            QByteArray damaged = bytes;
            damaged[pos] = char(uint8_t(damaged.at(pos)) ^ flip);
            ConfigImageContent content;
            QString error;
            const bool ok = ConfigImageParser::parse(damaged, &content, &error);
            const bool lengthField = std::find(std::begin(kCaseLengthFields), std::end(kCaseLengthFields), pos)
                != std::end(kCaseLengthFields);
            // The last deflate byte may end in padding bits that no check covers; a flip
            // there decompresses to the same section and is harmless.
            const bool harmless = pos >= 79 && qUncompress(damaged.mid(79)) == qUncompress(bytes.mid(79));
            // Accepted damage counts as missed only where something should notice it: under the
            // CRC or the zlib stream, or in a length field whose bits are all turned over.
            // Elsewhere, for example in the version bytes, a flip may simply give another valid
            // image.
            if (ok && !harmless && (coveredByCheck(pos, bytes.size()) || (lengthField && flip == 0xFF)))
                missed << QStringLiteral("%1^%2").arg(pos).arg(flip, 2, 16);
        }
    }
    // A bounded random walk over several flips at once, for the sanitizers.
    uint32_t state = 12345;
    // The start value is fixed, so a crash found in one of these rounds can be repeated.
    for (int round = 0; round < 2000; ++round) {
        QByteArray damaged = bytes;
        for (int i = 0; i < 3; ++i) {
            state = state * 1664525u + 1013904223u;
            const int pos = int((state >> 8) % uint32_t(damaged.size()));
            damaged[pos] = char(state >> 24);
        }
        state = state * 1664525u + 1013904223u;
        // Cuts to a random length from 0 up to the full size, which is why the divisor is one
        // larger than the size.
        damaged.truncate(int((state >> 8) % uint32_t(damaged.size() + 1)));
        ConfigImageContent content;
        QString error;
        // The result is not looked at, since random damage may or may not be accepted; the parser
        // only has to come through without a memory error.
        ConfigImageParser::parse(damaged, &content, &error);
    }
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QLatin1Char(' '))));
}

// --- ConfigFile over modes and groups ---

namespace {

// The groups a mode's graph creates: 0x1001 (two 16-bit values, the second signed, and
// extra data) in every
// mode; 0x2001 (one 32-bit value) in modes with an even sequence number.
void buildGroups(ModeContext* mode)
{
    ValueRegistry* r = mode->registry();
    ValueGroup* first = createValueGroup(r, 0x1001);
    IntValue* level = createIntValue(r, 0);
    // Without the sign, the stored FE FF would read back as 65534 and not as the -2 that the round
    // trip expects.
    level->setSigned(true);
    first->addValue(createIntValue(r, 0), 2)->addValue(level, 2);
    // Both functions of the codec share this array, and the shared pointer keeps it alive after
    // buildGroups returns. What the decoder stores is what the encoder gives out later.
    auto extra = std::make_shared<QByteArray>();
    first->setExtraCodec([extra](ValueGroup*, QByteArray& out) { out = *extra; },
                         [extra](ValueGroup*, const QByteArray& in) {
                             // Refusing empty input leaves the stored data as it was.
                             if (in.isEmpty())
                                 return false;
                             *extra = in;
                             return true;
                         });
    // Gives modes 1 and 2 different groups, so values that landed in the wrong mode would show.
    if (mode->seq() % 2 == 0)
        createValueGroup(r, 0x2001)->addValue(createIntValue(r, 0), 4);
}

IntValue* intValue(ModeContext* mode, int groupId, int index)
{
    ValueGroup* group = mode->registry()->findGroup(groupId);
    // The cast relies on buildGroups putting nothing but IntValue objects into its groups. An
    // unknown group gives null, and an index past the end throws.
    return group ? static_cast<IntValue*>(group->values().at(size_t(index))) : nullptr;
}

std::shared_ptr<ModeContext> makeMode(int seq, const QString& name)
{
    auto mode = std::make_shared<ModeContext>(seq, name);
    buildGroups(mode.get());
    return mode;
}

// What a mode's state looks like, for "nothing changed" and "same as written".
QString stateOf(const std::vector<std::shared_ptr<ModeContext>>& modes)
{
    // Puts names, value images, extra data and cases into one text. A test compares it before and
    // after, and a failure then shows which line differs.
    QStringList parts;
    for (const auto& mode : modes) {
        parts << QStringLiteral("mode %1 '%2'").arg(mode->seq()).arg(mode->name());
        for (const auto& group : mode->registry()->groups()) {
            QString cases;
            for (const auto& c : group->cases())
                cases += QStringLiteral(" [%1:%2]").arg(c.first, QString::fromLatin1(c.second.toHex()));
            parts << QStringLiteral("  %1 %2 extra %3%4")
                         .arg(group->id(), 0, 16)
                         .arg(QString::fromLatin1(group->toBytes().toHex()))
                         .arg(QString::fromLatin1(group->toExtraBytes().toHex()))
                         .arg(cases);
        }
    }
    return parts.join(QLatin1Char('\n'));
}

// The audio-toolkit editor's side of a read, recorded: modes it creates get the groups
// their graph would create.
class RecordingActions : public ConfigFileLoaderActions
{
public:
    void addMode(int seq) override
    {
        // Each call is logged before it can fail, so the log also shows a refused call as its last
        // entry.
        log << QStringLiteral("add %1").arg(seq);
        // The mode starts with a default name; a name from the image replaces it later through
        // setModeName.
        auto mode = std::make_shared<ModeContext>(seq, QStringLiteral("Mode %1").arg(seq));
        modes.push_back(mode);
    }
    bool setModeName(unsigned index, const QString& name) override
    {
        log << QStringLiteral("name %1 '%2'").arg(index).arg(name);
        if (index >= modes.size())
            return false;
        modes[index]->setName(name);
        return true;
    }
    bool loadModeGraph(unsigned index, const uchar* data, int* pos, int end) override
    {
        log << QStringLiteral("graph %1 %2")
                   .arg(index)
                   .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(data + *pos), end - *pos).toHex()));
        // Refusing comes before buildGroups, so a mode whose graph was refused gets no groups.
        if (index >= modes.size() || !acceptGraphs)
            return false;
        buildGroups(modes[index].get());
        *pos = end;
        return true;
    }
    std::shared_ptr<ModeContext> findMode(int seq) override
    {
        for (const auto& mode : modes)
            if (mode->seq() == seq)
                return mode;
        return {};
    }
    bool checkPassword(const QString& password) override
    {
        // Records that the question was put but not the password itself, so the log can be printed
        // on failure.
        log << QStringLiteral("password asked");
        return passwordsMatch(password, typed);
    }

    QStringList log;
    std::vector<std::shared_ptr<ModeContext>> modes;
    // Stands for what a user would enter when asked for the password.
    QString typed;
    bool acceptGraphs = true;
};

// Two modes as the tests write them: seq 1 "A" and seq 2 "B", with values, extra data
// and two cases on group 0x1001 of mode 1.
std::vector<std::shared_ptr<ModeContext>> sourceModes()
{
    auto a = makeMode(1, QStringLiteral("A"));
    auto b = makeMode(2, QStringLiteral("B"));
    // 7 and -2 give the group image 07 00 FE FF.
    intValue(a.get(), 0x1001, 0)->setValue(7);
    intValue(a.get(), 0x1001, 1)->setValue(-2);
    a->registry()->findGroup(0x1001)->fromExtraBytes(hex("EE"));
    // Case images are 4 bytes long, like the group's own image with its two 16-bit values.
    a->registry()->findGroup(0x1001)->addCase(QStringLiteral("c0"), hex("11223344"));
    a->registry()->findGroup(0x1001)->addCase(QStringLiteral("c1"), hex("55667788"));
    intValue(b.get(), 0x1001, 0)->setValue(300);
    // Uses all four bytes with different digits, so a wrong width or byte order changes the value.
    intValue(b.get(), 0x2001, 0)->setValue(0x12345678);
    return {a, b};
}

QByteArray writeModes(const std::vector<std::shared_ptr<ModeContext>>& modes, const QString& password,
                      bool caseNamesCompressed)
{
    std::vector<ConfigFileMode> sources;
    // The graph of each mode is one byte holding its sequence number, so a log line such as "graph
    // 1 02" shows that index 1 got mode 2's graph.
    for (const auto& mode : modes)
        sources.push_back({mode, graphWriter(QByteArray(1, char(mode->seq())))});
    ConfigFile file(sources, hex("01000002"), password, caseNamesCompressed);
    std::unique_ptr<QIODevice> device = file.write();
    // A null device means refusal; an image without modes would come back as a device with no
    // bytes.
    if (!device) {
        qWarning() << "write refused:" << file.errorString();
        return QByteArray();
    }
    device->seek(0);
    return device->readAll();
}

} // namespace

void TestConfigFile::roundTripRestoresEverything_data()
{
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<QString>("password");
    QTest::newRow("case names in the main part, no password") << false << QString();
    QTest::newRow("case names in the section, no password") << true << QString();
    QTest::newRow("case names in the main part, password") << false << QStringLiteral("s3cret");
    QTest::newRow("case names in the section, password") << true << QStringLiteral("s3cret");
}

void TestConfigFile::roundTripRestoresEverything()
{
    QFETCH(bool, compressed);
    QFETCH(QString, password);
    const auto source = sourceModes();
    const QByteArray bytes = writeModes(source, password, compressed);
    QVERIFY(!bytes.isEmpty());

    RecordingActions actions;
    // The loader is given the same password that went into the image. Without one in the image, no
    // question may appear in the log.
    actions.typed = password;
    ConfigFile file(&actions);
    EQVer stored;
    file.setVersionStore([&stored](const EQVer& version) { stored = version; });
    QVERIFY2(file.read(bytes, true, true), qPrintable(file.errorString()));

    // The question comes before the first mode is added, which is what lets a wrong password leave
    // the modes alone.
    QStringList expected;
    if (!password.isEmpty())
        expected << "password asked";
    expected << "add 1" << "add 2" << "name 0 'A'" << "name 1 'B'" << "graph 0 01" << "graph 1 02";
    QCOMPARE(actions.log, expected);
    // Compares names, values, extra data and cases with the source modes that were written.
    QCOMPARE(stateOf(actions.modes), stateOf(source));
    QCOMPARE(intValue(actions.modes[0].get(), 0x1001, 1)->value(), -2);
    QCOMPARE(file.header(), hex("01000002"));
    QCOMPARE(EQVer::toString(stored), QStringLiteral("1.0.0.2"));
    QCOMPARE(file.password(), password);
    QCOMPARE(file.caseNamesCompressed(), compressed);
    // The image a reader would write back is the same.
    QCOMPARE(writeModes(actions.modes, password, compressed), bytes);
}

// Two items of one group id would both be decoded into the first group on reading: the
// warning is shown, and the image is refused with a reason instead of written.
void TestConfigFile::writerWarnsOnceForADuplicatedGroupAndRefusesTheImage()
{
    auto mode = makeMode(1, QStringLiteral("A"));
    // makeMode has already created group 0x1001, so this adds a second group with the same id to
    // the registry.
    createValueGroup(mode->registry(), 0x1001)->addValue(createIntValue(mode->registry(), 5), 1);
    ScriptedPrompt prompt;
    ConfigFile file({{mode, graphWriter()}}, hex("01000002"), QString(), true);
    QVERIFY(!file.write());
    QVERIFY2(file.errorString().contains(QStringLiteral("group 0x1001 of mode 1")), qPrintable(file.errorString()));
    QVERIFY2(file.errorString().contains(QStringLiteral("group id")), qPrintable(file.errorString()));
    QCOMPARE(prompt.asks().size(), 1);
    QCOMPARE(prompt.asks().at(0).kind, Prompt::Kind::Warning);
    QCOMPARE(prompt.asks().at(0).title, QStringLiteral("duplicated group id"));
    // The box shows the id in decimal: 0x1001 is 4097. The reason kept in errorString uses the hex
    // form.
    QCOMPARE(prompt.asks().at(0).text, QStringLiteral("duplicated group id 4097"));
}

void TestConfigFile::writerRefusesTwoModesNumberedAlike()
{
    ConfigImage image = exampleOne();
    // Group id 0x1001 may occur in several modes, so the repeated mode number is what the writer
    // objects to.
    image.modes.push_back(mode(1, QStringLiteral("B"), {group(0x1001, hex("CCDD"))}));
    QByteArray out;
    QString error;
    QVERIFY(!ConfigImageWriter::write(image, &out, &error));
    QVERIFY2(error.contains(QStringLiteral("mode 1: two modes")), qPrintable(error));
}

void TestConfigFile::writerRefusalGivesNoBufferAndAReason()
{
    // A mode can be created with this number; it is the image writer that refuses it, and
    // ConfigFile passes the reason on.
    auto mode = makeMode(0xFFF6, QStringLiteral("A"));
    ConfigFile file({{mode, graphWriter()}}, hex("01000002"), QString(), true);
    QVERIFY(!file.write());
    QVERIFY2(file.errorString().contains(QStringLiteral("sequence number")), qPrintable(file.errorString()));
    ConfigFile none({}, hex("01000002"), QString(), true);
    std::unique_ptr<QIODevice> empty = none.write();
    // An empty set of modes gives a device with no content, while a refusal gives no device.
    // Callers can therefore tell the two apart by the pointer.
    QVERIFY(empty);
    QCOMPARE(empty->size(), qint64(0));
}

void TestConfigFile::sectionAndCaseNamesAreWrittenAlone()
{
    const auto modes = sourceModes();
    std::vector<ConfigFileMode> sources;
    for (const auto& mode : modes)
        sources.push_back({mode, graphWriter(QByteArray(1, char(mode->seq())))});
    ConfigFile file(sources, hex("01000002"), QString(), true);
    const QByteArray caseNames = hex("F6FF 0700 02 02 6330 02 6331");

    // The returned device holds the section's content before compression, so its blocks can be
    // compared directly.
    std::unique_ptr<QIODevice> section = file.writeCompressedSection();
    QVERIFY(section);
    section->seek(0);
    // Mode 2's group 0x1001 has an extra codec but no extra data: no block for it.
    QCOMPARE(section->readAll().toHex(' '), (hex("FFFF 0400 01 41 01 42"
                                                  "FEFF 0500 0100 0110 EE"
                                                  "FCFF 0100 01 FCFF 0100 02")
                                              + caseNames)
                                                 .toHex(' '));
    QByteArray names = hex("AB");
    QBuffer buffer(&names);
    buffer.open(QIODevice::ReadWrite);
    // The block must go in at the current position: the byte AB before it stays, and no earlier
    // content is overwritten.
    buffer.seek(1);
    QVERIFY(file.writeCaseNames(&buffer));
    QCOMPARE(names.toHex(' '), (hex("AB") + caseNames).toHex(' '));
}

void TestConfigFile::readerVectors_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("loadGraph");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("state"); // of the existing modes 1 and 2 afterwards; empty: unchanged

    // In each row with loadGraph off, the image is read into existing modes 1 and 2 with values of
    // 0. Offsets in the tables are 0, since reading does not need them.
    const QByteArray start = hex("0201000002");
    // Mode 1, group 0x1001 = 07 00 FE FF; mode 2, group 0x2001 = 01 00 00 00.
    const QByteArray mode1 = hex("0100 0A00 1A09 0110 0400 0700FEFF");
    const QByteArray mode2 = hex("0200 0A00 3059 0120 0400 01000000");
    const QStringList none;
    QTest::newRow("format byte and version only") << start << false << true << none << QString();
    QTest::newRow("four bytes") << hex("02010000") << false << false << none << QString();
    QTest::newRow("values of two modes")
        << start + mode1 + mode2 << false << true << none
        << "mode 1 'A'\n  1001 0700feff extra \nmode 2 'B'\n  1001 00000000 extra \n  2001 01000000 extra ";
    // A block for mode 9, which is not present, is passed over and the read still succeeds.
    QTest::newRow("block of an unknown mode skipped")
        << start + hex("0900 0A00 1A09 0110 0400 0700FEFF") << false << true << none << QString();
    // Extra data for an unknown group is skipped, while values for an unknown group in a known
    // mode make the read fail.
    QTest::newRow("extra data of an unknown group skipped")
        << start + hex("FEFF 0500 0100 0130 EE") << false << true << none << QString();
    QTest::newRow("extra data applied before the values")
        << start + mode1 + hex("FEFF 0500 0100 0110 EE") << false << true << none
        << "mode 1 'A'\n  1001 0700feff extra ee\nmode 2 'B'\n  1001 00000000 extra \n  2001 00000000 extra ";
    // Mended: the first mode's values are not loaded when a later item is bad.
    QTest::newRow("bad CRC in a later block changes nothing")
        << start + mode1 + hex("0200 0A00 3159 0120 0400 01000000") << false << false << none << QString();
    // The CRC is right here, so the missing group 0x3001 is the reason. It takes in the id as
    // well: the same four bytes have 30 59 under group 0x2001 and 4B 6E here.
    QTest::newRow("unknown group in a known mode changes nothing")
        << start + mode1 + hex("0200 0A00 4B6E 0130 0400 01000000") << false << false << none << QString();
    // The item is complete and its CRC is right, but 2 bytes cannot fill a group of two 16-bit
    // values.
    QTest::newRow("image too short for its group")
        << start + hex("0100 0800 0535 0110 0200 0700") << false << false << none << QString();
    // The mode stays "A" although the image names it "Z": with loadGraph off, mode table and mode
    // names have no effect, while cases are still restored.
    QTest::newRow("case restored with loadGraph off, tables passed over")
        << start + hex("FDFF 0C00 01 0100 1000 1500 01 0110 1900"
                       "F7FF 0B00 0100 0100 0110 0000 01 0000"
                       "F8FF 0800 0100 0400 AABBCCDD"
                       "F6FF 0400 01 02 7878"
                       "FFFF 0200 01 5A")
        << false << true << none
        << "mode 1 'A'\n  1001 00000000 extra  [xx:aabbccdd]\nmode 2 'B'\n  1001 00000000 extra \n  2001 00000000 extra ";
    // The third image has no name and is called after its index, snap_2. Images of 2 bytes are
    // kept although the group needs 4, since cases are not measured against the group here.
    QTest::newRow("three images and two names")
        << start + hex("F7FF 0F00 0100 0100 0110 0000 03 0000 0000 0000"
                       "F8FF 0E00 0300 0200 0102 0200 0304 0200 0506"
                       "F6FF 0500 02 01 61 01 62")
        << false << true << none
        << "mode 1 'A'\n  1001 00000000 extra  [a:0102] [b:0304] [snap_2:0506]\nmode 2 'B'\n  1001 00000000 extra \n  2001 00000000 extra ";
    // Mended: equal or empty names no longer make one case replace another.
    QTest::newRow("repeated and empty case names keep every case")
        << start + hex("F7FF 0F00 0100 0100 0110 0000 03 0000 0000 0000"
                       "F8FF 0E00 0300 0200 0102 0200 0304 0200 0506"
                       "F6FF 0600 03 01 61 01 61 00")
        << false << true << none
        << "mode 1 'A'\n  1001 00000000 extra  [a:0102] [a_2:0304] [snap_2:0506]\nmode 2 'B'\n  1001 00000000 extra \n  2001 00000000 extra ";
    QTest::newRow("empty last mode name")
        << start + hex("FDFF 0F00 02 0500 0000 0000 0600 0000 0000 00 00") + hex("FFFF 0300 01 41 00") + hex("FCFF 0000 FCFF 0000")
        << true << true << QStringList{"add 5", "add 6", "name 0 'A'", "name 1 ''", "graph 0 ", "graph 1 "} << QString();
    // Two names for one mode make the read fail before mode 5 is added, as the empty log shows.
    QTest::newRow("names for more modes than the image has")
        << start + hex("FDFF 0800 01 0500 0000 0000 00") + hex("FFFF 0400 01 41 01 42") << true << false << none << QString();
    QTest::newRow("modes without their graphs")
        << start + hex("FDFF 0800 01 0500 0000 0000 00") << true << false << none << QString();
    QTest::newRow("graphs for more modes than the image has")
        << start + hex("FDFF 0800 01 0500 0000 0000 00") + hex("FCFF 0000 FCFF 0000") << true << false << none << QString();
    QTest::newRow("mode names of an effects image, no mode table")
        << start + hex("FFFF 0200 01 41") << true << false << none << QString();
}

void TestConfigFile::readerVectors()
{
    QFETCH(QByteArray, image);
    QFETCH(bool, loadGraph);
    QFETCH(bool, ok);
    QFETCH(QStringList, log);
    QFETCH(QString, state);

    RecordingActions actions;
    actions.modes = {makeMode(1, QStringLiteral("A")), makeMode(2, QStringLiteral("B"))};
    const QString before = stateOf(actions.modes);
    // With loadGraph on, the modes come from the image, so the list has to start empty or the
    // indices would point at the old modes.
    if (loadGraph)
        actions.modes.clear();
    ConfigFile file(&actions);
    int stores = 0;
    EQVer version;
    file.setVersionStore([&stores, &version](const EQVer& v) {
        ++stores;
        version = v;
    });
    QCOMPARE(file.read(image, true, loadGraph), ok);
    QCOMPARE(actions.log, log);
    // The version is stored once the whole image checked, before anything is applied.
    if (ok) {
        QCOMPARE(stores, 1);
        QCOMPARE(EQVer::toString(version), QStringLiteral("1.0.0.2"));
    }
    // When the modes are rebuilt successfully, the log above is the check; for the other cases the
    // state tells whether anything changed.
    if (!loadGraph)
        QCOMPARE(stateOf(actions.modes), state.isEmpty() ? before : state);
    else if (!ok)
        QVERIFY(actions.modes.empty());
}

void TestConfigFile::wrongPasswordChangesNothing_data()
{
    QTest::addColumn<bool>("loadGraph");
    QTest::newRow("into existing modes") << false;
    QTest::newRow("rebuilding the modes") << true;
}

void TestConfigFile::wrongPasswordChangesNothing()
{
    QFETCH(bool, loadGraph);
    const QByteArray bytes = writeModes(sourceModes(), QStringLiteral("right"), true);
    RecordingActions actions;
    if (!loadGraph)
        actions.modes = {makeMode(1, QStringLiteral("A")), makeMode(2, QStringLiteral("B"))};
    const QString before = stateOf(actions.modes);
    actions.typed = QStringLiteral("wrong");
    ConfigFile file(&actions);
    bool stored = false;
    file.setVersionStore([&stored](const EQVer&) { stored = true; });
    QVERIFY(!file.read(bytes, true, loadGraph));
    // The log ends with the question: no mode was added, named or given a graph after the wrong
    // answer.
    QCOMPARE(actions.log, QStringList{"password asked"});
    QCOMPARE(stateOf(actions.modes), before);
    // The version is not stored either, so the password is checked before the version is handed
    // out.
    QVERIFY(!stored);
    QVERIFY(file.password().isEmpty());
    // Neither the stored nor the entered password may appear in a message that could be shown or
    // logged.
    QVERIFY(!file.errorString().contains(QStringLiteral("right")));
    QVERIFY(!file.errorString().contains(QStringLiteral("wrong")));
}

void TestConfigFile::corruptImageNeverAsksOrChanges()
{
    QByteArray bytes = writeModes(sourceModes(), QStringLiteral("right"), true);
    // Last byte of the compressed section's checksum.
    bytes[bytes.size() - 1] = char(bytes.at(bytes.size() - 1) ^ 0x01);
    const QuietWarnings quiet;
    RecordingActions actions;
    // The right password is ready, so a failure can only come from the damaged section.
    actions.typed = QStringLiteral("right");
    ConfigFile file(&actions);
    const bool ok = file.read(bytes, true, true);
    QVERIFY(!ok);
    QVERIFY2(file.errorString().contains(QStringLiteral("corrupt")), qPrintable(file.errorString()));
    // The damage is found before the password is asked for, so nobody has to answer for an image
    // that cannot be loaded.
    QVERIFY(actions.log.isEmpty());
    QVERIFY(actions.modes.empty());
}

void TestConfigFile::checkThenApplyLeavesRoomToClearTheModes()
{
    const QByteArray bytes = writeModes(sourceModes(), QString(), false);
    RecordingActions actions;
    // An old mode that the image does not contain, to see that checking leaves it and that the
    // caller has the chance to remove it.
    actions.modes = {makeMode(9, QStringLiteral("old"))};
    ConfigFile file(&actions);
    QVERIFY(!file.apply(true)); // nothing checked yet
    QVERIFY2(file.check(bytes, true), qPrintable(file.errorString()));
    // The check makes no call on the actions, neither for the password nor for a mode.
    QVERIFY(actions.log.isEmpty());
    actions.modes.clear(); // what the editor does once the image is known to be good
    QVERIFY2(file.apply(true), qPrintable(file.errorString()));
    QCOMPARE(stateOf(actions.modes), stateOf(sourceModes()));
    // A successful apply uses up the checked content, so a second one without a new check fails
    // and cannot add the modes twice.
    QVERIFY(!file.apply(true)); // one apply per check
}

void TestConfigFile::refusedGraphFailsTheRead()
{
    const QByteArray bytes = writeModes(sourceModes(), QString(), true);
    RecordingActions actions;
    actions.acceptGraphs = false;
    ConfigFile file(&actions);
    QVERIFY(!file.read(bytes, true, true));
    QVERIFY2(file.errorString().contains(QStringLiteral("graph refused")), qPrintable(file.errorString()));
    // The read stops at the first refused graph; mode 2's graph is not offered.
    QCOMPARE(actions.log.last(), QStringLiteral("graph 0 01"));
}

void TestConfigFile::damagedImagesThroughTheCallbacksChangeNothingWhenRefused()
{
    const QByteArray bytes = writeModes(sourceModes(), QStringLiteral("pw"), false);
    const QuietWarnings quiet;
    int accepted = 0;
    QStringList changed;
    // The last position lies one past the end. There nothing is flipped and nothing is cut, so the
    // unharmed image is read as well.
    for (int pos = 0; pos <= bytes.size(); ++pos) {
        for (int variant = 0; variant < 3; ++variant) {
            QByteArray damaged = bytes;
            // Variant 2 cuts the image at pos; variants 0 and 1 flip all bits or the lowest bit of
            // the byte there.
            if (variant == 2)
                damaged.truncate(pos);
            else if (pos < bytes.size())
                damaged[pos] = char(uint8_t(damaged.at(pos)) ^ (variant == 0 ? 0xFF : 0x01));
            RecordingActions actions;
            actions.typed = QStringLiteral("pw");
            ConfigFile file(&actions);
            const bool ok = file.read(damaged, true, true);
            // A refused image made no mode.
            if (!ok && !actions.modes.empty())
                changed << QStringLiteral("%1/%2: %3").arg(pos).arg(variant).arg(file.errorString());
            if (ok) {
                // Counted so that the test cannot pass by having each image refused.
                ++accepted;
                // An image cut at a block boundary may hold no modes; one that holds
                // modes made them all, each with its graph.
                QVERIFY(actions.modes.empty() || actions.log.filter(QStringLiteral("graph ")).size() == 2);
            }
        }
    }
    QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
    // The untouched image (and flips in bytes no check covers) are still read.
    QVERIFY(accepted > 0);
}

void TestConfigFile::passwordsMatchWholeTextsOnly_data()
{
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("match");
    QTest::newRow("same") << "pw" << "pw" << true;
    QTest::newRow("both empty") << "" << "" << true;
    // A prefix in either direction has to fail, so the comparison may not stop at the end of the
    // shorter text.
    QTest::newRow("prefix") << "pw" << "p" << false;
    QTest::newRow("longer") << "pw" << "pw1" << false;
    QTest::newRow("last byte differs") << "pw" << "px" << false;
    QTest::newRow("case differs") << "pw" << "PW" << false;
    // A character of two UTF-8 bytes has to match itself like any other.
    QTest::newRow("non-ASCII") << QString::fromUtf8("p\xC3\xA4") << QString::fromUtf8("p\xC3\xA4") << true;
}

void TestConfigFile::passwordsMatchWholeTextsOnly()
{
    QFETCH(QString, expected);
    QFETCH(QString, entered);
    QFETCH(bool, match);
    // passwordsMatch is called without an object here; RecordingActions uses the same function for
    // its answer.
    QCOMPARE(ConfigFileLoaderActions::passwordsMatch(expected, entered), match);
}

// Builds a main function without an application object, so the tests in this program may not
// create widgets.
QTEST_APPLESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
