/*
 * Checks how effect panels are registered, built from lists of group ids and linked across modes.
 * Panel tests fill a registry through createEffectPanels or createModeContext, then wrap its
 * layout in a Page and count, click or compare the widgets. Values come first and widgets later:
 * the groups exist once the panels are created, while asking for the layout makes the widgets that
 * are still waiting. Tests that look at the registry both before and after making a Page depend on
 * that order. The closing tests cover links between group values of different modes and segment
 * counts read from raw bytes.
 */
#include "effects/EffectPanelRegistry.h"
#include "effects/EffectRows.h"
#include "model/GroupValueLinker.h"
#include "support/EffectPanelFixture.h"
#include "values/IntValue.h"
#include "values/LayoutTree.h"
#include "values/ValueGroup.h"
#include "values/ValueView.h"
#include "values/ValueRegistry.h"
#include "widgets/Spoiler.h"

#include <QHBoxLayout>
#include <QMap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using effecttest::hex;
using effecttest::PanelFixture;

namespace {

// Puts a mode's panel layout on a widget, which then owns it.
struct Page
{
    // Constructing a Page changes the registry: asking for the layout makes the panels still
    // waiting, and panelsComplete() can turn from false to true here. Without a layout the member
    // stays null.
    explicit Page(ValueRegistry* registry)
    {
        layout = registry->panelLayout();
        if (layout)
            widget.setLayout(layout);
    }
    QPushButton* button(const QString& text) const
    {
        // The search goes through nested widgets too and stops at the first button with exactly
        // this text; null means that there is none.
        for (QPushButton* b : widget.findChildren<QPushButton*>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    QList<Spoiler*> panels() const { return widget.findChildren<Spoiler*>(); }
    QWidget widget;
    QVBoxLayout* layout = nullptr;
};

// Reads the fold state from the checked state of the first tool button found in the panel, so a
// panel without a tool button must not be passed in.
bool expanded(Spoiler* panel)
{
    return panel->findChild<QToolButton*>()->isChecked();
}

// Groups 0x2102 and 0x2103 in two modes with int values of ids 1 to 5.
struct LinkedModes
{
    LinkedModes()
    {
        // Every value starts at 0. linkGroupValues relies on this: any value that is not 0
        // afterwards was either set by the test or copied by a link.
        for (int m = 0; m < 2; ++m) {
            auto mode = std::make_shared<ModeContext>(m, m, QStringLiteral("M%1").arg(m), std::vector<int>{});
            for (int groupId : {0x2102, 0x2103}) {
                ValueGroup* group = createValueGroup(mode->registry(), groupId);
                for (int id = 1; id <= 5; ++id)
                    createIntValue(mode->registry(), 0)->appendTo(group, 4)->setId(id);
            }
            modes.push_back(mode);
        }
    }
    // Nothing is checked on the way, so mode must be 0 or 1, the group one of the two made above
    // and the id 1 to 5.
    IntValue* value(int mode, int groupId, int id) const
    {
        return static_cast<IntValue*>(modes[size_t(mode)]->registry()->findGroup(groupId)->findValue(id));
    }
    std::vector<std::shared_ptr<ModeContext>> modes;
};

} // namespace

class EffectRegistryTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test function, so the tests can use the builders
    // without registering them.
    void initTestCase() { registerEffectPanels(); }

    void registeredModulesAndEqSet();
    void foldButtons_data();
    void foldButtons();
    void unknownIdsAreSkippedAndDuplicatesBuiltTwice();
    void foldAndUnfoldAllReachEveryPanel();
    void createModeContextBuildsThePanels();
    void panelsWaitForTheirModeInTheirPlaces();
    void aFollowerMadeBeforeItsWidgetStaysLocked();
    void everyModuleMadeLateMatchesItsWholeBuild_data();
    void everyModuleMadeLateMatchesItsWholeBuild();
    void linkGroupValues_data();
    void linkGroupValues();
    void eqSegmentCountAt_data();
    void eqSegmentCountAt();
};

void EffectRegistryTest::registeredModulesAndEqSet()
{
    for (int id : {0x1001, 0x1002, 0x1003, 0x1004, 0x1005, 0x1006, 0x1007, 0x1008, 0x100B})
        QVERIFY2(EffectPanelRegistry::builder(id), qPrintable(QString::number(id, 16)));
    // 0x100A has no builder, while its neighbour 0x1009 belongs to the EQ ids compared next. That
    // comparison is of the exact set: an EQ id added or dropped elsewhere fails here until the
    // list is changed too.
    QVERIFY(!EffectPanelRegistry::builder(0x100A));
    QCOMPARE(EffectPanelRegistry::eqGroupIds(),
             (std::set<int>{0x1009, 0x2001, 0x2002, 0x2003, 0x2011, 0x2012, 0x2013, 0x2014, 0x2015, 0x2021}));
    QVERIFY(isEqGroup(0x1009));
    QVERIFY(!isEqGroup(0x2101));
    QVERIFY(!isEqGroup(0x1001));
    // Registering again keeps the same entries.
    const auto before = EffectPanelRegistry::builders();
    registerEffectPanels();
    QVERIFY(EffectPanelRegistry::builders() == before);
}

// The buttons depend on how many ids are asked for, not on how many panels result. Four known ids
// give 4 panels and no visible buttons, while five ids of which two are unknown give only 3 panels
// and visible buttons.
void EffectRegistryTest::foldButtons_data()
{
    QTest::addColumn<std::vector<int>>("ids");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("panels");
    QTest::newRow("4 known ids") << std::vector<int>{0x1001, 0x1002, 0x1003, 0x1004} << false << 4;
    QTest::newRow("5 ids, 2 unknown") << std::vector<int>{0x1001, 0x7777, 0x1004, 0x8888, 0x1005} << true << 3;
    QTest::newRow("3 unknown ids") << std::vector<int>{0x7777, 0x8888, 0x9999} << false << 0;
    QTest::newRow("no ids") << std::vector<int>{} << false << 0;
}

void EffectRegistryTest::foldButtons()
{
    QFETCH(std::vector<int>, ids);
    QFETCH(bool, shown);
    QFETCH(int, panels);
    PanelFixture f;
    createEffectPanels(6, f.registry(), ids);
    Page page(f.registry());
    QVERIFY(page.layout);
    // A child of a window that is not shown reports isVisible() as false, so without this call the
    // rows that expect visible buttons would fail.
    page.widget.show();
    QCOMPARE(page.button("Unfold All")->isVisible(), shown);
    QCOMPARE(page.button("Fold All")->isVisible(), shown);
    QCOMPARE(page.panels().size(), panels);
    // The button row, the panels, the stretch.
    QCOMPARE(page.layout->count(), 1 + panels + 1);
    // Both ends are there even without panels: the rows that build none still have 2 items, the
    // button row at index 0 and the stretch at index 1.
    QVERIFY(qobject_cast<QHBoxLayout*>(page.layout->itemAt(0)->layout()));
    QVERIFY(page.layout->itemAt(page.layout->count() - 1)->spacerItem());
}

void EffectRegistryTest::unknownIdsAreSkippedAndDuplicatesBuiltTwice()
{
    PanelFixture f;
    createEffectPanels(6, f.registry(), {0x1001, 0x4321, 0x1001, 0x1234});
    Page page(f.registry());
    QCOMPARE(page.panels().size(), 2);
    int reverbGroups = 0;
    // Counted over the whole list because findGroup hands back a single group per id and could not
    // tell one from two.
    for (const auto& group : f.registry()->groups())
        reverbGroups += group->id() == 0x1001 ? 1 : 0;
    QCOMPARE(reverbGroups, 2);
    // Two groups in total also means that the unknown ids left no empty group behind.
    QCOMPARE(int(f.registry()->groups().size()), 2);
}

void EffectRegistryTest::foldAndUnfoldAllReachEveryPanel()
{
    PanelFixture f;
    createEffectPanels(6, f.registry(), {0x1001, 0x1002, 0x1003, 0x1004, 0x1005});
    Page page(f.registry());
    const QList<Spoiler*> panels = page.panels();
    QCOMPARE(panels.size(), 5);
    for (Spoiler* panel : panels)
        QVERIFY(expanded(panel));
    page.button("Fold All")->click();
    for (Spoiler* panel : panels)
        QVERIFY(!expanded(panel));
    // One panel is opened by hand so that Unfold All starts from a mixed state. A button that
    // merely toggled each panel would fold this one again and fail below.
    panels[2]->setExpanded(true);
    page.button("Unfold All")->click();
    for (Spoiler* panel : panels)
        QVERIFY(expanded(panel));
}

void EffectRegistryTest::createModeContextBuildsThePanels()
{
    PanelFixture f;
    auto mode = createModeContext(6, 1, 7, QStringLiteral("Music"), {0x1004, 0x1008});
    // The groups are looked up before the Page is made, so they have to come from
    // createModeContext itself and not from the request for the layout.
    QVERIFY(mode->registry()->findGroup(0x1004));
    QVERIFY(mode->registry()->findGroup(0x1008));
    Page page(mode->registry());
    QCOMPARE(page.panels().size(), 2);
}

// The section titles of a page's panels, top to bottom.
QStringList panelTitles(QVBoxLayout* layout)
{
    QStringList titles;
    // Items that are layouts or spacers add no title, so a page with its button row and stretch
    // gives the same list as a bare layout with the same panels. A widget that is not a Spoiler is
    // listed as "(panel)" to keep its place, and a null layout gives an empty list.
    for (int i = 0; layout && i < layout->count(); ++i) {
        if (auto* panel = qobject_cast<Spoiler*>(layout->itemAt(i)->widget()))
            titles << panel->findChild<QToolButton*>(QStringLiteral("headerButton"))->text();
        else if (layout->itemAt(i)->widget())
            titles << QStringLiteral("(panel)");
    }
    return titles;
}

void EffectRegistryTest::panelsWaitForTheirModeInTheirPlaces()
{
    // Fixed modules around an EQ curve and a gain-side module: values at once, every
    // panel when the page is first asked for.
    const std::vector<int> ids{0x1004, 0x1009, 0x1001, 0x2202, 0x1006};
    PanelFixture f;
    QStringList eager;
    {
        // The registry is declared before the holder and is therefore destroyed after it, so the
        // widgets go first and the values they were built on go last.
        ValueRegistry registry;
        auto* layout = new QVBoxLayout;
        for (int id : ids)
            layout->addWidget(EffectPanelRegistry::builder(id)(6, &registry));
        eager = panelTitles(layout);
        QWidget holder;
        holder.setLayout(layout);
    }
    createEffectPanels(6, f.registry(), ids);
    QStringList groupIds;
    for (const auto& group : f.registry()->groups())
        groupIds << QString::number(group->id(), 16);
    // The groups must follow the order of the ids given, not their numeric order: 2202 stands
    // before 1006.
    QCOMPARE(groupIds, (QStringList{"1004", "1009", "1001", "2202", "1006"}));
    ValueGroup* echo = f.registry()->findGroup(0x1004);
    QCOMPARE(int(echo->values().size()), 4);
    // The value exists but has no view, which shows that no widget has been made for it yet.
    QVERIFY(!echo->values()[0]->view());
    QVERIFY(!f.registry()->panelsComplete());

    Page page(f.registry());
    QVERIFY(f.registry()->panelsComplete());
    // Comparing with the list of the direct build checks the order as well as the number, so a
    // panel made late but added at the end of the layout would fail.
    QCOMPARE(panelTitles(page.layout), eager);
    QCOMPARE(panelTitles(page.layout).first(), QStringLiteral("Echo"));
    QVERIFY(echo->values()[0]->view());
    QVERIFY(page.widget.isAncestorOf(echo->values()[0]->view()->widget()));
    // Fold All reaches the panels made late as well.
    page.button("Fold All")->click();
    QList<Spoiler*> panels = page.panels();
    // Entries named "(panel)" are not Spoilers and are taken off the expected number. The page
    // search also goes into nested widgets, so a Spoiler inside another panel would upset this
    // count.
    QCOMPARE(panels.size(), eager.size() - eager.count(QStringLiteral("(panel)")));
    for (Spoiler* panel : panels)
        QVERIFY(!expanded(panel));
}

// How many widgets of each class a panel holds, the panel included.
QMap<QString, int> widgetClasses(QWidget* root)
{
    // A null root gives an empty map, which never equals the map of a real panel because that one
    // counts at least the panel itself.
    QMap<QString, int> counts;
    if (!root)
        return counts;
    ++counts[QString::fromLatin1(root->metaObject()->className())];
    for (QWidget* w : root->findChildren<QWidget*>())
        ++counts[QString::fromLatin1(w->metaObject()->className())];
    return counts;
}

// Gives one line of text per group: its id in hex, the ids of its values in order, then both byte
// images in hex. Comparing text lets a failed check print the group that differs.
QStringList groupSummary(const ValueRegistry& registry)
{
    QStringList out;
    for (const auto& group : registry.groups()) {
        QStringList ids;
        for (Value* v : group->values())
            ids << QString::number(v->id());
        out << QStringLiteral("%1 [%2] %3 / %4")
                   .arg(group->id(), 0, 16)
                   .arg(ids.join(' '))
                   .arg(QString::fromLatin1(group->toBytes().toHex()))
                   .arg(QString::fromLatin1(group->toExtraBytes().toHex()));
    }
    return out;
}

void EffectRegistryTest::everyModuleMadeLateMatchesItsWholeBuild_data()
{
    QTest::addColumn<int>("groupId");
    registerEffectPanels();
    // The rows come from the registry itself, so a newly registered module is tested without a
    // change here.
    for (const auto& entry : EffectPanelRegistry::builders())
        QTest::newRow(qPrintable(QString::number(entry.first, 16))) << entry.first;
}

void EffectRegistryTest::everyModuleMadeLateMatchesItsWholeBuild()
{
    QFETCH(int, groupId);
    // Picks the channel from the id range: 0x3000 and up gives 8, 0x2000 up to 0x2fff gives 5,
    // anything lower gives 6. For example 0x2202 is built on 5 and 0x1004 on 6.
    const int channel = groupId >= 0x3000 ? 8 : groupId >= 0x2000 ? 5 : 6;
    PanelFixture f(channel == 8 ? 8 : 6);
    ModeContext wholeMode(2, 0x31, QStringLiteral("M"), {});
    ValueRegistry* whole = wholeMode.registry();
    QWidget wholeHolder;
    auto* wholeLayout = new QVBoxLayout(&wholeHolder);
    QWidget* wholePanel = EffectPanelRegistry::builder(groupId)(channel, whole);
    QVERIFY(wholePanel);
    wholeLayout->addWidget(wholePanel);

    ValueRegistry* late = f.registry();
    createEffectPanels(channel, late, {groupId});
    // The values and their images are there before any widget.
    QCOMPARE(groupSummary(*late), groupSummary(*whole));
    // Only modules with a value builder are held to having no views yet; for the others this step
    // is skipped and the comparisons after it still apply.
    if (EffectPanelRegistry::valueBuilder(groupId)) {
        QVERIFY(late->views().empty());
        QVERIFY(!late->panelsComplete());
    }

    // A change sends the same before the panel exists; each change is seen by a
    // controller of its own, so equal writes are not merged away.
    auto sendsOfChange = [channel](ValueRegistry* r) {
        PanelFixture seen(channel == 8 ? 8 : 6);
        r->groups().front()->values().front()->notifyChanged();
        return seen.pending();
    };
    const QStringList sentWhole = sendsOfChange(whole);
    // Without this check two empty lists would count as equal, and the comparisons with sentWhole
    // would prove nothing.
    QVERIFY(!sentWhole.isEmpty());
    QCOMPARE(sendsOfChange(late), sentWhole);

    Page page(late);
    QVERIFY(page.layout);
    // Takes the first item that is a widget, which passes over the button row because that item is
    // a layout. If no widget is found the pointer stays null and the class comparison fails.
    QWidget* latePanel = nullptr;
    for (int i = 0; i < page.layout->count() && !latePanel; ++i)
        latePanel = page.layout->itemAt(i)->widget();
    QCOMPARE(widgetClasses(latePanel), widgetClasses(wholePanel));
    QCOMPARE(late->views().size(), whole->views().size());
    // Making the widgets must leave the values alone, so the summary and the sends are compared a
    // second time now that the views exist.
    QCOMPARE(groupSummary(*late), groupSummary(*whole));
    QCOMPARE(sendsOfChange(late), sentWhole);
}

void EffectRegistryTest::aFollowerMadeBeforeItsWidgetStaysLocked()
{
    PanelFixture f;
    createEffectPanels(6, f.registry(), {0x1001, 0x1002});
    Value* leader = f.registry()->findGroup(0x1001)->values()[0];
    Value* follower = f.registry()->findGroup(0x1002)->values()[0];
    QVERIFY(!follower->view());
    // The link is made while neither value has a widget, so the lock cannot be kept in the widget
    // alone. It has to hold for the reset below and still disable the view that the Page makes
    // later.
    linkValueList({leader, follower});
    static_cast<IntValue*>(follower)->setValue(77);
    resetValueUnlessDisabled(follower);
    QCOMPARE(static_cast<IntValue*>(follower)->value(), 77); // a follower is not reset
    Page page(f.registry());
    QVERIFY(follower->view());
    QVERIFY(!follower->view()->widget()->isEnabled());
    QVERIFY(leader->view()->widget()->isEnabled());
    static_cast<IntValue*>(leader)->setValue(120);
    QCOMPARE(static_cast<IntValue*>(follower)->value(), 120);
}

void EffectRegistryTest::linkGroupValues_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector<int>>("args"); // mode, group, mode, group, ...
    QTest::addColumn<bool>("linked");
    // A link needs type 1, exactly two pairs, modes that exist (0 or 1) and groups that those
    // modes hold. Each row marked false breaks one of these rules, and then nothing at all may be
    // linked.
    QTest::newRow("type 1 across modes") << 1 << QVector<int>{0, 0x2102, 1, 0x2103} << true;
    QTest::newRow("type 1 in one mode") << 1 << QVector<int>{1, 0x2103, 1, 0x2102} << true;
    QTest::newRow("mode index -1") << 1 << QVector<int>{-1, 0x2102, 1, 0x2103} << false;
    QTest::newRow("mode index past the modes") << 1 << QVector<int>{0, 0x2102, 2, 0x2103} << false;
    QTest::newRow("group the mode lacks") << 1 << QVector<int>{0, 0x2102, 1, 0x2104} << false;
    QTest::newRow("three pairs") << 1 << QVector<int>{0, 0x2102, 1, 0x2103, 1, 0x2102} << false;
    QTest::newRow("type 2") << 2 << QVector<int>{0, 0x2102, 1, 0x2103} << false;
}

void EffectRegistryTest::linkGroupValues()
{
    QFETCH(int, type);
    QFETCH(QVector<int>, args);
    QFETCH(bool, linked);
    LinkedModes m;
    GroupConstraint c;
    c.type = type;
    // Turns the flat list into pairs: {0, 0x2102, 1, 0x2103} becomes (0, 0x2102) as the leader and
    // (1, 0x2103) as the follower.
    for (int i = 0; i + 1 < args.size(); i += 2)
        c.args.emplace_back(args[i], args[i + 1]);
    // Through the hook the controller calls.
    registerEffectPanels();
    linkChannelGroupValues({c}, m.modes);
    // Set the first pair's values (a valid place in every row), then see what else moved.
    const int leaderMode = std::max(0, args[0]);
    for (int id = 1; id <= 5; ++id)
        m.value(leaderMode, args[1], id)->setValue(40 + id);
    QStringList changed;
    for (int mode = 0; mode < 2; ++mode) {
        for (int groupId : {0x2102, 0x2103}) {
            if (mode == leaderMode && groupId == args[1])
                continue;
            for (int id = 1; id <= 5; ++id) {
                if (m.value(mode, groupId, id)->value() != 0)
                    changed << QStringLiteral("%1/%2/%3=%4").arg(mode).arg(groupId, 0, 16).arg(id).arg(
                        m.value(mode, groupId, id)->value());
            }
        }
    }
    QStringList expected;
    if (linked) {
        // Ids 1 to 4 follow and id 5 does not, although the leader's id 5 is set to 45. The first
        // row expects 1/2103/1=41 up to 1/2103/4=44.
        for (int id = 1; id <= 4; ++id)
            expected << QStringLiteral("%1/%2/%3=%4").arg(args[2]).arg(args[3], 0, 16).arg(id).arg(40 + id);
    }
    QCOMPARE(changed, expected);
}

void EffectRegistryTest::eqSegmentCountAt_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("groupId");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("count");
    // Each byte equals its own index, so the result shows which bytes were read. The count lies 4
    // bytes after the offset, low byte first: offset 4 reads bytes 8 to 11, while offset 5 would
    // need byte 12, one past the end, and gives 0.
    const QByteArray twelve = hex("00010203 04050607 08090a0b");
    QTest::newRow("offset 4 of 12 bytes") << twelve << 0x2001 << 4 << 0x0b0a0908;
    QTest::newRow("offset 5 of 12 bytes") << twelve << 0x2001 << 5 << 0;
    QTest::newRow("offset 0") << twelve << 0x2001 << 0 << 0x07060504;
    // Here offset plus 4 is 0, a position with readable bytes, yet a negative offset must still
    // give 0.
    QTest::newRow("negative offset") << twelve << 0x2001 << -4 << 0;
    QTest::newRow("offset past the end") << twelve << 0x2001 << 40 << 0;
    // Coefficient group: gain, 1 enabled point, mask, 180 coefficient bytes, then the
    // point block: gain, count 3, ...
    const QByteArray coefficients = hex("00001000 01000000 01000000") + QByteArray(180, '\0')
        + hex("0000803f 03000000 07000000");
    // The point block starts at byte 12 + 180 = 192 and its count at 196, where 3 is stored. The
    // next row keeps 198 bytes, only two of the count's four, and expects 0.
    QTest::newRow("0x2021 counts its point block") << coefficients << 0x2021 << 0 << 3;
    QTest::newRow("0x2021 point block cut") << coefficients.left(12 + 180 + 6) << 0x2021 << 0 << 0;
    QTest::newRow("0x2021 negative enabled count") << hex("00001000 ffffffff 00000000 00000000") << 0x2021 << 0 << 0;
    // The enabled count is 0x7fffffff, far more points than these 16 bytes could hold, and the
    // expected answer is 0.
    QTest::newRow("0x2021 huge enabled count") << hex("00001000 ffffff7f 00000000 00000000") << 0x2021 << 0 << 0;
}

void EffectRegistryTest::eqSegmentCountAt()
{
    QFETCH(QByteArray, data);
    QFETCH(int, groupId);
    QFETCH(int, offset);
    QFETCH(int, count);
    // The leading :: is needed because the test method of the same name hides the free function
    // inside this class.
    QCOMPARE(::eqSegmentCountAt(data, groupId, offset), count);
}

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included here,
// after the class it refers to.
QTEST_MAIN(EffectRegistryTest)
#include "tst_effect_registry.moc"
