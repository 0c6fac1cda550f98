/*
 * Checks the bytes that buildEffectConfigImage writes for a list of modes, and that
 * OfflineConfigReader loads them back. Small helpers make bare modes with hand-set groups, whose
 * bytes can be written out in full, while EffectModes makes modes with real values and panels for
 * the round trip. Both kinds go through build(), which hands the writer a prefilled buffer so that
 * a test can tell an emptied result from an untouched one. Numbers in the expected images are
 * little-endian, except the version, whose four parts stand in reading order.
 */
#include "effects/EffectConfigImage.h"
#include "effects/EffectPanelRegistry.h"
#include "model/ChipConfig.h"
#include "model/OfflineConfigReader.h"
#include "support/EffectPanelFixture.h"
#include "values/ComboBoxView.h"
#include "values/DoubleValue.h"
#include "values/EQVer.h"
#include "values/IntValue.h"
#include "values/LayoutTree.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QtTest>

using effecttest::hex;

namespace {

using Modes = std::vector<std::shared_ptr<ModeContext>>;

// The mode starts without groups; tests add them through registry(). An out-of-range seq is passed
// on as it is, which refusals() needs to get such numbers as far as the writer.
std::shared_ptr<ModeContext> mode(int seq, const QString& name)
{
    return std::make_shared<ModeContext>(0, seq, name, std::vector<int>{});
}

// A group whose image is `image`, given by its own serializer.
ValueGroup* fixedImageGroup(ModeContext& m, int id, const QByteArray& image)
{
    ValueGroup* group = createValueGroup(m.registry(), id);
    // The lambda holds its own copy of the bytes, so the codec still works once the argument is
    // gone. On channel 6 the item header is added around these bytes; on channel 8 they stand
    // alone.
    group->setCodec([image](ValueGroup*, QByteArray& out) { out.append(image); },
                    [](ValueGroup*, const char*, int) { return true; });
    return group;
}

// Group 0x1001 holding the 2-byte value 0xBBAA: its item is 97 48 01 10 02 00 AA BB.
void addSampleGroup(ModeContext& m)
{
    createIntValue(m.registry(), 0xBBAA)->appendTo(createValueGroup(m.registry(), 0x1001), 2);
}

// Returns the buffer even when the writer fails: "untouched" then shows that a refusal wrote
// nothing, and an empty result shows that the old content was cleared.
QByteArray build(int channel, const EQVer& version, const Modes& modes, bool* ok = nullptr, QString* error = nullptr)
{
    QByteArray out("untouched");
    const bool built = buildEffectConfigImage(channel, version, modes, &out, error);
    if (ok)
        *ok = built;
    return out;
}

// Modes of channel 6 built the way the controller builds them, panels included.
struct EffectModes
{
    // Panels are registered before the modes are created. A test may hold two of these at once, so
    // the registration runs more than once per process.
    EffectModes()
    {
        registerEffectPanels();
        modes.push_back(createModeContext(6, 0, 0x3000, QStringLiteral("Music"), {0x1001, 0x1005}));
        modes.push_back(createModeContext(6, 1, 0x3001, QStringLiteral("Movie"), {0x1003}));
    }
    // The body runs before the member modes is destroyed, so the registries are still there to
    // hand out their layouts. No event loop runs between tests, so pending deleteLater() calls are
    // carried out here.
    ~EffectModes()
    {
        for (const auto& m : modes)
            deleteLayoutTree(m->registry()->panelLayout());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The mode, group and index must exist, as nothing is checked; intAt() and doubleAt() also
    // need the caller to know the value's real type.
    Value* value(int m, int groupId, int index) const
    {
        return modes[size_t(m)]->registry()->findGroup(groupId)->values()[size_t(index)];
    }
    int intAt(int m, int groupId, int index) const { return static_cast<IntValue*>(value(m, groupId, index))->value(); }
    double doubleAt(int m, int groupId, int index) const
    {
        return static_cast<DoubleValue*>(value(m, groupId, index))->value();
    }
    Modes modes;
};

} // namespace

class EffectImageTest : public QObject
{
    Q_OBJECT
private slots:
    void goldenImages_data();
    void goldenImages();
    void noModesGiveAnEmptyImage();
    void aecImageIsLengthThenGroupImages();
    void extraDataFollowsTheNames();
    void longNamesAreCutToWhatTheirLengthByteHolds();
    void refusals_data();
    void refusals();
    void roundTripThroughTheOfflineReader();
    void damagedImageChangesNoValue();
};

void EffectImageTest::goldenImages_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("modeName");
    QTest::addColumn<bool>("withGroup");
    QTest::addColumn<QByteArray>("image");
    // Read as: 02, four version bytes, seq 5, mode length 8, the 8-byte item, then tag ffff, block
    // length 2, name length 1 and 'M'.
    QTest::newRow("one mode, one group")
        << "1.2.3.4" << "M" << true << hex("02 01020304  0500 0800  9748 0110 0200 aabb  ffff 0200 014d");
    QTest::newRow("0.7.1.0 ends after the modes")
        << "0.7.1.0" << "M" << true << hex("02 00070100  0500 0800  9748 0110 0200 aabb");
    // An empty name still takes its length byte, so the name block has length 1 and the mode
    // length is 0.
    QTest::newRow("mode without groups") << "1.0.0.0" << "" << false << hex("02 01000000  0500 0000  ffff 0100 00");
    // The name length counts UTF-8 bytes, not characters: 3 characters of 3 bytes give 09, and the
    // block length is 1 + 9 = 0a.
    QTest::newRow("three Chinese characters") << "1.0.0.0" << QString::fromUtf8("音效一") << false
                                              << hex("02 01000000  0500 0000  ffff 0a00 09 e99fb3 e69588 e4b880");
}

void EffectImageTest::goldenImages()
{
    QFETCH(QString, version);
    QFETCH(QString, modeName);
    QFETCH(bool, withGroup);
    QFETCH(QByteArray, image);
    auto m = mode(5, modeName);
    if (withGroup)
        addSampleGroup(*m);
    // Both channels must give the same bytes from the same mode object, so building must not
    // change the mode either.
    for (int channel : {5, 6}) {
        bool ok = false;
        QCOMPARE(build(channel, EQVer::fromString(version), {m}, &ok).toHex(), image.toHex());
        QVERIFY(ok);
    }
}

// Not even the version header, or the length field of channel 8, is written when there are no
// modes.
void EffectImageTest::noModesGiveAnEmptyImage()
{
    for (int channel : {5, 6, 8}) {
        bool ok = false;
        QCOMPARE(build(channel, EQVer{1, 0, 0, 0}, {}, &ok), QByteArray());
        QVERIFY(ok);
    }
}

void EffectImageTest::aecImageIsLengthThenGroupImages()
{
    auto first = mode(0, "AEC");
    auto second = mode(1, "other");
    fixedImageGroup(*first, 0x3000, QByteArray(10, '\x11'));
    fixedImageGroup(*second, 0x2003, QByteArray(20, '\x22'));
    const QByteArray image = build(8, EQVer{1, 0, 0, 0}, {first, second});
    // The 4-byte length counts itself: 4 + 10 + 20 = 34, which is 0x22. There are no mode headers,
    // version or names in this layout.
    QCOMPARE(image.size(), 34);
    QCOMPARE(image.toHex(), (hex("22000000") + QByteArray(10, '\x11') + QByteArray(20, '\x22')).toHex());
}

void EffectImageTest::extraDataFollowsTheNames()
{
    auto m = mode(5, "M");
    fixedImageGroup(*m, 0x1005, QByteArray())
        ->setExtraCodec([](ValueGroup*, QByteArray& out) { out.append(hex("0102")); },
                        [](ValueGroup*, const QByteArray&) { return true; });
    // An extra codec with nothing to say writes no block; no codec is not asked.
    fixedImageGroup(*m, 0x1006, QByteArray())
        ->setExtraCodec([](ValueGroup*, QByteArray&) {}, [](ValueGroup*, const QByteArray&) { return true; });
    // Two empty groups still take 6 header bytes each, hence mode length 0c. The block tagged feff
    // has length 6: seq 5, group id 0x1005 and the two extra bytes.
    const QByteArray image = build(6, EQVer{1, 0, 0, 0}, {m});
    QCOMPARE(image.toHex(), hex("02 01000000  0500 0c00  26ff 0510 0000  fa64 0610 0000  ffff 0200 014d"
                                "  feff 0600 0500 0510 0102")
                                .toHex());
    // The same version as a 0.7.1.0 image drops the extra data with the names.
    QVERIFY(!build(6, EQVer{0, 7, 1, 0}, {m}).contains(hex("feff")));
}

void EffectImageTest::longNamesAreCutToWhatTheirLengthByteHolds()
{
    // 300 bytes: a length byte of 300 mod 256 would announce 44 and leave the rest as junk.
    auto ascii = mode(5, QString(300, 'a'));
    const QByteArray image = build(6, EQVer{1, 0, 0, 0}, {ascii});
    // Offset 9 skips 5 bytes of 02 and version and the 4-byte header of an empty mode. The block
    // length is 1 + 255 = 256, stored as 00 01.
    QCOMPARE(image.mid(9).toHex(), (hex("ffff 0001 ff") + QByteArray(255, 'a')).toHex());
    // A cut never splits a character: 128 two-byte characters keep 127 of them.
    auto wide = mode(5, QString(128, QChar(0x00e9)));
    const QByteArray cut = build(6, EQVer{1, 0, 0, 0}, {wide});
    // 127 characters of 2 bytes make 254, or fe, and the length byte makes the block 255, or ff
    // 00. The 128th character would need 256 bytes.
    QCOMPARE(cut.mid(9, 5).toHex(), hex("ffff ff00 fe").toHex());
    QCOMPARE(cut.size(), 9 + 5 + 254);
}

void EffectImageTest::refusals_data()
{
    QTest::addColumn<int>("seq");
    QTest::addColumn<int>("groupId");
    QTest::addColumn<int>("imageBytes");
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("extraBytes");
    QTest::addColumn<QString>("reason");
    // 0xFFFE and 0xFFFF tag the extra data and name blocks in the place where a mode has its seq,
    // so a mode numbered like that could not be told from a block.
    QTest::newRow("seq is a marker tag") << 0xFFFE << 0x1001 << 4 << 1 << 0 << "sequence number";
    QTest::newRow("seq first marker") << 0xFFF6 << 0x1001 << 4 << 1 << 0 << "sequence number";
    QTest::newRow("seq beyond 16 bits") << 0x10001 << 0x1001 << 4 << 1 << 0 << "sequence number";
    QTest::newRow("negative seq") << -1 << 0x1001 << 4 << 1 << 0 << "sequence number";
    QTest::newRow("group id beyond 16 bits") << 1 << 0x11001 << 4 << 1 << 0 << "group id";
    QTest::newRow("image beyond 16 bits") << 1 << 0x1001 << 65536 << 1 << 0 << "0x1001";
    // Each image fits 16 bits by itself, but two items of 6 + 40000 bytes make 80012, more than
    // the mode's length field holds.
    QTest::newRow("mode block beyond 16 bits") << 1 << 0x1001 << 40000 << 2 << 0 << "mode";
    // The seq and group id count towards the block length: 4 + 65532 = 65536, one more than 16
    // bits can hold.
    QTest::newRow("extra data beyond 16 bits") << 1 << 0x1001 << 4 << 1 << 65532 << "extra data";
}

void EffectImageTest::refusals()
{
    QFETCH(int, seq);
    QFETCH(int, groupId);
    QFETCH(int, imageBytes);
    QFETCH(int, groups);
    QFETCH(int, extraBytes);
    QFETCH(QString, reason);
    auto m = mode(seq, "M");
    for (int i = 0; i < groups; ++i) {
        ValueGroup* group = fixedImageGroup(*m, groupId, QByteArray(imageBytes, '\x5a'));
        if (extraBytes > 0)
            group->setExtraCodec([extraBytes](ValueGroup*, QByteArray& out) { out.append(QByteArray(extraBytes, 'e')); },
                                 [](ValueGroup*, const QByteArray&) { return true; });
    }
    // Starts as the opposite of the expected result, so the check below depends on what build()
    // stores.
    bool ok = true;
    QString error;
    QCOMPARE(build(6, EQVer{1, 0, 0, 0}, {m}, &ok, &error), QByteArray("untouched"));
    QVERIFY(!ok);
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void EffectImageTest::roundTripThroughTheOfflineReader()
{
    EffectModes edited;
    // The edits cover both modes, a negative number and a fraction. 150 differs from the initial
    // 100 that damagedImageChangesNoValue() expects, so a load that did nothing would show.
    static_cast<IntValue*>(edited.value(0, 0x1001, 0))->setValue(150);
    static_cast<IntValue*>(edited.value(0, 0x1005, 2))->setValue(-50);
    static_cast<DoubleValue*>(edited.value(0, 0x1005, 3))->setValue(0.25);
    static_cast<IntValue*>(edited.value(1, 0x1003, 0))->setValue(3);
    bool ok = false;
    const QByteArray image = build(6, EQVer{1, 2, 0, 0}, edited.modes, &ok);
    QVERIFY(ok);
    QCOMPARE(image.left(5).toHex(), hex("02 01020000").toHex());

    ChipConfig model;
    QString error;
    QVERIFY2(OfflineConfigReader::readModel(image, &model, &error), qPrintable(error));
    QCOMPARE(int(model.modes.size()), 2);
    QCOMPARE(model.modes[0].seq, 0x3000);
    QCOMPARE(model.modes[0].name, QStringLiteral("Music"));
    QCOMPARE(model.modes[0].groups, (std::vector<int>{0x1001, 0x1005}));
    QCOMPARE(model.modes[1].seq, 0x3001);
    QCOMPARE(model.modes[1].name, QStringLiteral("Movie"));
    QCOMPARE(model.modes[1].groups, std::vector<int>{0x1003});

    EffectModes fresh;
    QVERIFY2(OfflineConfigReader::apply(fresh.modes, 6, image, &error), qPrintable(error));
    QCOMPARE(fresh.intAt(0, 0x1001, 0), 150);
    QCOMPARE(fresh.intAt(0, 0x1005, 2), -50);
    QCOMPARE(fresh.doubleAt(0, 0x1005, 3), 0.25);
    QCOMPARE(fresh.intAt(1, 0x1003, 0), 3);
    // The panels wait for their mode to be shown; made after the load, they show its values.
    QVERIFY(!fresh.value(1, 0x1003, 0)->view());
    // This call is what makes the panel, so it has to stay between the check for no view and the
    // lookup of the combo box.
    QVERIFY(fresh.modes[1]->registry()->panelLayout());
    QCOMPARE(qobject_cast<ComboBoxView*>(fresh.value(1, 0x1003, 0)->view())->comboBox()->currentText(),
             QStringLiteral("Voice 2"));
    // Written again, the loaded values give the same bytes.
    QCOMPARE(build(6, EQVer{1, 2, 0, 0}, fresh.modes).toHex(), image.toHex());
}

void EffectImageTest::damagedImageChangesNoValue()
{
    EffectModes edited;
    static_cast<IntValue*>(edited.value(0, 0x1001, 0))->setValue(150);
    static_cast<IntValue*>(edited.value(1, 0x1003, 1))->setValue(200);
    QByteArray image = build(6, EQVer{1, 0, 0, 0}, edited.modes);
    // The last byte of the second mode's image: its item's CRC no longer holds.
    auto u16At = [&image](int at) { return int(uint8_t(image[at])) | int(uint8_t(image[at + 1])) << 8; };
    // The first mode starts at 5 and has its length at 7, after its seq. Skipping its 4-byte
    // header and that many bytes lands on the second mode, which is measured the same way.
    const int secondMode = 5 + 4 + u16At(7);
    const int secondModeEnd = secondMode + 4 + u16At(secondMode + 2);
    // Flipping one data bit leaves the lengths intact, so the blocks can still be walked and the
    // damage lies in the content alone.
    image[secondModeEnd - 1] = char(image[secondModeEnd - 1] ^ 0x40);

    EffectModes fresh;
    QString error;
    QVERIFY(!OfflineConfigReader::apply(fresh.modes, 6, image, &error));
    QVERIFY(!error.isEmpty());
    // The first mode's bytes are intact and hold 150, yet the value must stay at 100: one bad item
    // rejects the whole image before anything is applied.
    QCOMPARE(fresh.intAt(0, 0x1001, 0), 100);
    QCOMPARE(fresh.intAt(1, 0x1003, 1), 100);
}

// Supplies main() with the application object that the panels' widgets need. As the Q_OBJECT class
// is defined in a .cpp, its moc output has to be included after it.
QTEST_MAIN(EffectImageTest)
#include "tst_effect_image.moc"
