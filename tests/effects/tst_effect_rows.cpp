/*
 * Checks the helpers that add labelled value rows to a grid, and the links, reset buttons and send
 * handlers that work on the values behind those rows. A test usually makes a PanelFixture and a
 * Grid, creates a group in the fixture's registry and adds rows to it. It then changes a value or
 * a widget and reads the result from the other side: grid cells, group bytes or the commands
 * pending in the fixture. Values that are to be linked by id need their ids set before the link is
 * made. The combo box helpers are tested on plain boxes without a registry.
 */
#include "effects/EffectRows.h"
#include "support/EffectPanelFixture.h"
#include "values/CheckBoxValueView.h"
#include "values/ComboBoxView.h"
#include "values/DoubleValue.h"
#include "values/DoubleValueView.h"
#include "values/IntValue.h"
#include "values/IntValueView.h"
#include "widgets/ComboItems.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QtTest>

using effecttest::hex;
using effecttest::PanelFixture;

namespace {

QString labelAt(QGridLayout* grid, int row, int column)
{
    QLayoutItem* item = grid->itemAtPosition(row, column);
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}

// A grid owned by a widget, so everything placed in it is freed with it.
struct Grid
{
    Grid() : grid(new QGridLayout(&owner)) {}
    // The widget has to be declared before the layout pointer, because members are initialised in
    // this order and the constructor passes the widget to the layout.
    QWidget owner;
    QGridLayout* grid;
};

// Returns null for two or more buttons as well as for none, so a helper that adds one too many
// fails the test.
QPushButton* onlyButton(QWidget& owner)
{
    const auto buttons = owner.findChildren<QPushButton*>();
    return buttons.size() == 1 ? buttons.front() : nullptr;
}

} // namespace

class EffectRowsTest : public QObject
{
    Q_OBJECT
private slots:
    void rowsAppendAtTheFirstFreeRowInByteOrder();
    void rangeTexts_data();
    void rangeTexts();
    void comboRowShowsItsUnitOnlyWhenGiven();
    void checkRowWithoutGroupKeepsItsByteSize();
    void hiddenIntRowKeepsItsCellsAndHandsOutTheView();
    void shortFieldsOfNegativeRangesReadBackSigned();
    void disableComboItems_data();
    void disableComboItems();
    void comboHelpersOnOtherModelsAndEmptyBoxes();
    void appendByteKeepsTheLowByte();
    void linkedFollowerCopiesLaterLeaderChangesOnly();
    void linkWithAMissingValueDoesNothing();
    void valueListLeaderDrivesEveryOther();
    void resetButtons_data();
    void resetButtons();
    void fixedChannelHandlersSendOnTheirChannel_data();
    void fixedChannelHandlersSendOnTheirChannel();
};

void EffectRowsTest::rowsAppendAtTheFirstFreeRowInByteOrder()
{
    PanelFixture f;
    Grid g;
    ValueGroup* group = createValueGroup(f.registry(), 0x1001);
    // The first row has to land in row 0. An empty QGridLayout already reports a rowCount() of 1,
    // so taking that number as the next free row would leave a gap at the top.
    addIntValueRow(f.registry(), group, 2, 0x0102, 0, 5000, QStringLiteral("a"), QString(), g.grid);
    addCheckBoxRow(f.registry(), group, 1, 1, QStringLiteral("b"), g.grid);
    QCOMPARE(labelAt(g.grid, 0, 0), QStringLiteral("a"));
    QCOMPARE(labelAt(g.grid, 1, 0), QStringLiteral("b"));
    QCOMPARE(g.grid->rowCount(), 2);
    // The bytes follow the order in which the rows were added: 0x0102 in two bytes, low byte
    // first, gives 02 01, and the checked box adds 01.
    QCOMPARE(group->toBytes().toHex(), hex("02 01 01").toHex());
}

void EffectRowsTest::rangeTexts_data()
{
    // Limits are kept as doubles so that one table serves both kinds of row; the int rows convert
    // them back in the test.
    QTest::addColumn<bool>("isDouble");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("int with unit") << false << 1.0 << 1500.0 << "ms" << "range (1~1500)ms";
    QTest::newRow("int negative, no unit") << false << -12000.0 << 12000.0 << "" << "range (-12000~12000)";
    QTest::newRow("double whole numbers") << true << -50.0 << 50.0 << "" << "range (-50~50)";
    QTest::newRow("double fractions") << true << 0.1 << 5.0 << "dB" << "range (0.1~5)dB";
    // Doubles are written with six significant digits and without trailing zeros: 5.0 shows as 5,
    // and 1234567 no longer fits and turns into 1.23457e+06.
    QTest::newRow("double six significant digits") << true << 0.0 << 1234567.0 << "" << "range (0~1.23457e+06)";
}

void EffectRowsTest::rangeTexts()
{
    QFETCH(bool, isDouble);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(QString, unit);
    QFETCH(QString, expected);
    PanelFixture f;
    Grid g;
    ValueGroup* group = createValueGroup(f.registry(), 0x1001);
    // The minimum is passed twice, first as the starting value and then as the lower limit, which
    // keeps the start within the range in every row.
    if (isDouble)
        addDoubleValueRow(f.registry(), group, 4, minimum, minimum, maximum, 0.1, 1, QStringLiteral("c"), unit,
                          g.grid);
    else
        addIntValueRow(f.registry(), group, 4, int(minimum), int(minimum), int(maximum), QStringLiteral("c"), unit,
                       g.grid);
    QCOMPARE(labelAt(g.grid, 0, 2), expected);
}

void EffectRowsTest::comboRowShowsItsUnitOnlyWhenGiven()
{
    PanelFixture f;
    Grid g;
    ValueGroup* group = createValueGroup(f.registry(), 0x1003);
    const QStringList texts{QStringLiteral("x"), QStringLiteral("y")};
    // The list {3, 7} holds the stored values that belong to the two texts. The start value 7
    // therefore selects the second text "y", and choosing index 0 later stores 3, not 0.
    Value* plain = addComboBoxRow(f.registry(), group, 4, 7, texts, {3, 7}, QStringLiteral("mode"), g.grid, QString());
    addComboBoxRow(f.registry(), group, 4, 3, texts, {3, 7}, QStringLiteral("other"), g.grid, QStringLiteral("Hz"));
    // A row without a unit leaves its third cell empty instead of placing a blank label there.
    QCOMPARE(g.grid->itemAtPosition(0, 2), nullptr);
    QCOMPARE(labelAt(g.grid, 1, 2), QStringLiteral("Hz"));
    auto* view = qobject_cast<ComboBoxView*>(plain->view());
    QVERIFY(view);
    QCOMPARE(view->comboBox()->currentText(), QStringLiteral("y"));
    view->comboBox()->setCurrentIndex(0);
    QCOMPARE(static_cast<IntValue*>(plain)->value(), 3);
}

void EffectRowsTest::checkRowWithoutGroupKeepsItsByteSize()
{
    PanelFixture f;
    Grid g;
    // A null group is accepted: the value then belongs to no group but still keeps the size of 2
    // bytes it was given.
    Value* value = addCheckBoxRow(f.registry(), nullptr, 2, 1, QStringLiteral("on"), g.grid);
    QCOMPARE(value->group(), nullptr);
    QCOMPARE(value->byteSize(), 2);
    auto* view = qobject_cast<CheckBoxValueView*>(value->view());
    QVERIFY(view);
    QVERIFY(view->checkBox()->isChecked());
}

void EffectRowsTest::hiddenIntRowKeepsItsCellsAndHandsOutTheView()
{
    PanelFixture f;
    Grid g;
    ValueGroup* group = createValueGroup(f.registry(), 0x1001);
    IntValueView* view = nullptr;
    // The last argument hides the row, and the one before it receives the view. All three cells
    // must still be filled, so the row keeps its place in the grid.
    Value* value = addIntValueRow(f.registry(), group, 4, 5, 0, 10, QStringLiteral("hidden"), QString(), g.grid,
                                  &view, false);
    QVERIFY(view);
    QCOMPARE(static_cast<ValueView*>(view), value->view());
    // The owner is shown first because widgets in a window that is not shown are never visible,
    // and the checks below would then pass for any row.
    g.owner.show();
    for (int column = 0; column < 3; ++column) {
        QLayoutItem* item = g.grid->itemAtPosition(0, column);
        QVERIFY2(item && item->widget(), qPrintable(QString::number(column)));
        QVERIFY(!item->widget()->isVisible());
    }
}

void EffectRowsTest::shortFieldsOfNegativeRangesReadBackSigned()
{
    PanelFixture f;
    Grid g;
    ValueGroup* group = createValueGroup(f.registry(), 0x2205);
    auto* shift = static_cast<IntValue*>(
        addIntValueRow(f.registry(), group, 2, 0, -100, 100, QStringLiteral("shift"), QString(), g.grid));
    auto* level = static_cast<IntValue*>(
        addIntValueRow(f.registry(), group, 2, 0, 0, 60000, QStringLiteral("level"), QString(), g.grid));
    // The lower limit decides how two bytes are read. 9c ff is 0xff9c, which is 65436 unsigned and
    // -100 signed, and the range from -100 needs the signed reading. 60 ea is 0xea60, which stays
    // 60000 because that range starts at 0; read as signed it would be -5536.
    QVERIFY(group->fromBytes(hex("9c ff 60 ea")));
    QCOMPARE(shift->value(), -100);
    QCOMPARE(level->value(), 60000);
}

void EffectRowsTest::disableComboItems_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("found");
    QTest::addColumn<QString>("enabledAfter"); // one letter per item, e = enabled
    const QStringList items{"None", "Limiter", "WDRC", "Gate"};
    // Texts must match exactly, including case, and each text disables only the first item equal
    // to it. The result counts the texts that were found: None and Limiter are, Other is not,
    // which gives 2.
    QTest::newRow("one match") << items << QStringList{"WDRC"} << 1 << "eede";
    QTest::newRow("case differs") << items << QStringList{"wdrc"} << 0 << "eeee";
    QTest::newRow("no such item") << items << QStringList{"Other"} << 0 << "eeee";
    QTest::newRow("several texts") << items << QStringList{"None", "Limiter", "Other"} << 2 << "ddee";
    QTest::newRow("first of two equal items") << QStringList{"a", "Same", "Same", "b"} << QStringList{"Same"} << 1
                                              << "edee";
}

void EffectRowsTest::disableComboItems()
{
    QFETCH(QStringList, items);
    QFETCH(QStringList, texts);
    QFETCH(int, found);
    QFETCH(QString, enabledAfter);
    QComboBox box;
    box.addItems(items);
    QCOMPARE(::disableComboItems(&box, texts), found);
    // A QComboBox uses a QStandardItemModel unless it is given another model, so the cast works
    // here and each item's flags can be read.
    auto* model = qobject_cast<QStandardItemModel*>(box.model());
    QString state;
    for (int i = 0; i < box.count(); ++i)
        state += (model->item(i)->flags() & Qt::ItemIsEnabled) ? 'e' : 'd';
    QCOMPARE(state, enabledAfter);
    QCOMPARE(allComboItemsEnabled(&box), !enabledAfter.contains('d'));
    // The result counts the items in the box, not the ones that changed: it is 4 even in the rows
    // where nothing was disabled.
    QCOMPARE(enableAllComboItems(&box), 4);
    QVERIFY(allComboItemsEnabled(&box));
}

void EffectRowsTest::comboHelpersOnOtherModelsAndEmptyBoxes()
{
    QComboBox empty;
    // A box without items counts as fully enabled, since there is no disabled item in it.
    QVERIFY(allComboItemsEnabled(&empty));
    QCOMPARE(enableAllComboItems(&empty), 0);

    QComboBox other;
    QStringListModel list({"a", "b"});
    // With a model that is not a QStandardItemModel the helpers change nothing: both report 0, the
    // box counts as enabled and the list's own flags stay as they were.
    other.setModel(&list);
    QCOMPARE(::disableComboItems(&other, {"a"}), 0);
    QCOMPARE(enableAllComboItems(&other), 0);
    QVERIFY(allComboItemsEnabled(&other));
    QVERIFY(list.flags(list.index(0)) & Qt::ItemIsEnabled);
}

void EffectRowsTest::appendByteKeepsTheLowByte()
{
    QByteArray out("x");
    // Bytes are added at the end and higher bits are dropped: after the 78 already there, 0x1234
    // leaves 34 and -1 leaves ff.
    appendByte(0x1234, out);
    appendByte(-1, out);
    QCOMPARE(out.toHex(), hex("78 34 ff").toHex());
}

void EffectRowsTest::linkedFollowerCopiesLaterLeaderChangesOnly()
{
    PanelFixture f;
    Grid g;
    ValueGroup* leader = createValueGroup(f.registry(), 0x2102);
    ValueGroup* follower = createValueGroup(f.registry(), 0x2103);
    auto* lead = static_cast<IntValue*>(addIntValueRow(f.registry(), leader, 4, 1, 0, 9, "l", "", g.grid));
    auto* leadD = static_cast<DoubleValue*>(
        addDoubleValueRow(f.registry(), leader, 4, 0.5, 0.0, 9.0, 0.1, 1, "ld", "", g.grid));
    auto* follow = static_cast<IntValue*>(addIntValueRow(f.registry(), follower, 4, 7, 0, 9, "f", "", g.grid));
    auto* followD = static_cast<DoubleValue*>(
        addDoubleValueRow(f.registry(), follower, 4, 2.5, 0.0, 9.0, 0.1, 1, "fd", "", g.grid));
    // linkValues finds its partners by id in both groups, so the ids must be equal across the
    // groups and set before the links are made.
    lead->setId(1);
    follow->setId(1);
    leadD->setId(2);
    followD->setId(2);

    linkValues(leader, follower, 1);
    linkValues(leader, follower, 2);
    QCOMPARE(follow->value(), 7); // not synced when linked
    // A linked follower is locked for the user, while the leader's widget stays usable.
    QVERIFY(!follow->view()->widget()->isEnabled());
    QVERIFY(!followD->view()->widget()->isEnabled());
    QVERIFY(lead->view()->widget()->isEnabled());

    lead->setValue(4);
    leadD->setValue(3.5);
    QCOMPARE(follow->value(), 4);
    QCOMPARE(followD->value(), 3.5);
    // The follower's group was rebuilt and sent like any change (on the leader's channel too).
    QCOMPARE(follower->bytes().left(4).toHex(), hex("04 00 00 00").toHex());

    // The link runs one way. Code can still set a follower directly, but the leader keeps its 4.
    follow->setValue(2);
    QCOMPARE(lead->value(), 4);
}

void EffectRowsTest::linkWithAMissingValueDoesNothing()
{
    PanelFixture f;
    Grid g;
    ValueGroup* leader = createValueGroup(f.registry(), 0x2102);
    ValueGroup* follower = createValueGroup(f.registry(), 0x2103);
    auto* lead = static_cast<IntValue*>(addIntValueRow(f.registry(), leader, 4, 1, 0, 9, "l", "", g.grid));
    auto* follow = static_cast<IntValue*>(addIntValueRow(f.registry(), follower, 4, 7, 0, 9, "f", "", g.grid));
    lead->setId(3);
    follow->setId(4);
    // Id 3 exists only in the leader's group and id 4 only in the follower's, so there is no pair
    // to link. The call after it passes no follower group at all and must be harmless too.
    linkValues(leader, follower, 3);
    linkValues(leader, nullptr, 3);
    QVERIFY(follow->view()->widget()->isEnabled());
    lead->setValue(5);
    QCOMPARE(follow->value(), 7);
}

void EffectRowsTest::valueListLeaderDrivesEveryOther()
{
    PanelFixture f;
    Grid g;
    ValueGroup* group = createValueGroup(f.registry(), 0x2101);
    std::vector<IntValue*> values;
    for (int i = 0; i < 3; ++i) {
        values.push_back(static_cast<IntValue*>(addIntValueRow(f.registry(), group, 4, i, 0, 9, "v", "", g.grid)));
        // The first and third values get id 6 and the middle one gets 9, which lets the test see
        // that linking by id passes over a value lying between two matches.
        values.back()->setId(i == 1 ? 9 : 6);
    }
    linkValueList({values[1]}); // fewer than two: nothing
    QVERIFY(values[1]->view()->widget()->isEnabled());

    // The first value with the id becomes the leader and the later one is locked. Setting value 0
    // to 8 moves value 2 to 8, while value 1 keeps its starting 1.
    linkValuesWithId(group, 6); // values 0 and 2
    QVERIFY(values[0]->view()->widget()->isEnabled());
    QVERIFY(values[1]->view()->widget()->isEnabled());
    QVERIFY(!values[2]->view()->widget()->isEnabled());
    values[0]->setValue(8);
    QCOMPARE(values[2]->value(), 8);
    QCOMPARE(values[1]->value(), 1);
}

void EffectRowsTest::resetButtons_data()
{
    QTest::addColumn<int>("kind"); // 0 group, 1 listed values, 2 effect channel, 3 EQ channel
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("image");
    // The images are two ints of four bytes, low byte first. The values start as 1 and 2 and are
    // changed to 5 and 9 before the click. A group reset gives 1 and 2 again, while a reset of the
    // listed values restores only the first and sends 1 and 9.
    QTest::newRow("group on 5") << 0 << 5 << "0100000002000000";
    QTest::newRow("listed values on 6") << 1 << 6 << "0100000009000000";
    QTest::newRow("effect channel") << 2 << 6 << "0100000002000000";
    QTest::newRow("EQ channel, listed values") << 3 << 5 << "0100000009000000";
}

void EffectRowsTest::resetButtons()
{
    QFETCH(int, kind);
    QFETCH(int, channel);
    QFETCH(QString, image);
    PanelFixture f;
    Grid g;
    ValueGroup* group = createValueGroup(f.registry(), 0x2201);
    auto* first = static_cast<IntValue*>(addIntValueRow(f.registry(), group, 4, 1, 0, 9, "a", "", g.grid));
    auto* second = static_cast<IntValue*>(addIntValueRow(f.registry(), group, 4, 2, 0, 9, "b", "", g.grid));
    QWidget buttons;
    auto* row = new QHBoxLayout(&buttons);
    std::vector<Value*> listed{first};
    switch (kind) {
    case 0:
        addResetGroupButton(channel, group, row);
        break;
    case 1:
        addResetValuesButton(channel, group, listed, row);
        break;
    case 2:
        addEffectChannelResetButton(group, row);
        break;
    default:
        addEqChannelResetButton(group, listed, row);
        break;
    }
    // Had the button kept a reference to the list, the second value would be reset as well and the
    // image would end in 2 instead of 9.
    listed.push_back(second); // the button copied the list when it was made
    first->setValue(5);
    second->setValue(9);
    QPushButton* button = onlyButton(buttons);
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("reset"));
    f.model.setSendEnabled(5, false);
    f.model.setSendEnabled(6, false);
    // The tested channel is 5 or 6, so it has to be enabled after both were switched off; the
    // other way round it would end up off.
    f.model.setSendEnabled(channel, true);
    // Earlier steps may already have queued commands, so only those added by the click are
    // compared.
    const int before = int(f.model.pendingCommands().size());
    button->click();
    const QStringList pending = f.pending().mid(before);
    // Exactly one command is expected, even when the reset puts back both values of the group.
    QCOMPARE(pending, QStringList{effecttest::groupWrite(channel, 0x2201, QByteArray::fromHex(image.toLatin1()))});
}

void EffectRowsTest::fixedChannelHandlersSendOnTheirChannel_data()
{
    QTest::addColumn<bool>("eqChannel");
    QTest::addColumn<int>("channel");
    // Both rows use the same group id, 0x1004, so the channel can only come from the handler:
    // sendEqChannelGroup sends on 5 and sendEffectChannelGroup on 6.
    QTest::newRow("EQ configuration family") << true << 5;
    QTest::newRow("effect modules") << false << 6;
}

void EffectRowsTest::fixedChannelHandlersSendOnTheirChannel()
{
    QFETCH(bool, eqChannel);
    QFETCH(int, channel);
    PanelFixture f;
    Grid g;
    ValueGroup* group = createValueGroup(f.registry(), 0x1004);
    group->addChangeHandler(eqChannel ? sendEqChannelGroup : sendEffectChannelGroup);
    auto* value = static_cast<IntValue*>(addIntValueRow(f.registry(), group, 2, 0, 0, 9, "a", "", g.grid));
    value->setValue(3);
    // The field is two bytes wide, so the new value 3 is sent as 03 00.
    QCOMPARE(f.pending(), QStringList{effecttest::groupWrite(channel, 0x1004, hex("03 00"))});
}

// QTEST_MAIN supplies main() and the application object, which Qt requires before any widget is
// created.
QTEST_MAIN(EffectRowsTest)
#include "tst_effect_rows.moc"
