/*
 * Checks how a registry keeps the groups, values, views, charts and EQ points of a mode, and in
 * what order it lets them go. The create functions register what they make and return raw
 * pointers, so the tests follow lifetimes through weak pointers, QPointer and a log that FakeCurve
 * writes when it dies. Teardown tests build a mode inside a block, let the block end, and then
 * read the log. Other tests cover lookup, copying between registries, removal of a group, reset,
 * and the panel builder, which is global state and has to be cleared after use.
 */
#include "eq/EQPointModel.h"
#include "eq/EQPointSet.h"
#include "support/ValueFixtures.h"
#include "values/EQPointModelValue.h"
#include "values/IntValue.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <vector>

// The offscreen platform plugin of Qt 5.15 never frees its screen.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this function by its exact C name and skips leaks whose stack matches
    // the pattern. Leaks from elsewhere are still reported.
    return "leak:libqoffscreen\n";
}

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// A chart-like widget that owns its EQ point models, as the curve chart does, and
// logs its destruction.
class FakeCurve : public QWidget
{
public:
    // The log may be null for a silent widget; otherwise it must outlive the widget, since the
    // destructor writes to it.
    FakeCurve(QStringList* log, const QString& name) : m_log(log), m_name(name) {}
    ~FakeCurve() override
    {
        // Runs before the QWidget base destroys its children and before QObject emits destroyed,
        // so the name is logged ahead of anything those two steps cause.
        if (m_log)
            m_log->append(m_name);
    }
    EQPointParams points[2];

private:
    QStringList* m_log;
    QString m_name;
};

// Each value takes one byte, so {7, 8} makes a group that reads 0708. The given number is also
// what resetAll later returns the value to.
ValueGroup* groupWith(ValueRegistry* registry, int id, std::initializer_list<int> values)
{
    ValueGroup* g = createValueGroup(registry, id);
    for (int v : values)
        createIntValue(registry, v)->appendTo(g, 1);
    return g;
}

// Returns a weak pointer so that the test does not keep the value alive itself. A value that is
// not registered gives an empty pointer, which already counts as expired, so an expiry check means
// something only if the pointer was live before the removal.
std::weak_ptr<Value> ownerOf(const ValueRegistry& registry, Value* v)
{
    for (const auto& p : registry.values()) {
        if (p.get() == v)
            return p;
    }
    return {};
}

} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void modeFormsKeepTheirFields();
    void createModeContextRunsTheInstalledPanelBuilder();
    void createModeContextWithoutBuilderMakesEmptyMode();
    void findGroupReturnsFirstOfDuplicates();
    void copyValuesFromFirstPartnerLeavesUnmatchedAlone();
    void removeGroupDestroysItsValuesAndKeepsOthersInOrder();
    void removeGroupWithScatteredValuesKeepsOthersInOrder();
    void removeGroupUnbindsAndDropsViewsOfRemovedValues();
    void removeGroupOfAnotherRegistryIsIgnored();
    void resetAllSkipsDisabledWidgets();
    void modeDestructionDeletesChartsBeforeColumns();
    void modeDestructionWithChartOnlyOrAlreadyDeleted();
    void modeDestructionWithEqPointValuesOwnedModels();
    void eqPointsOutliveTheirChartsAndValues();
    void panelLayoutIsNotOwned();
    void panelsNoPageTookGoWithTheMode();
};

void TestRegistry::modeFormsKeepTheirFields()
{
    ModeContext device(3, 7, QStringLiteral("Music"), {0x1001, 0x2001});
    QCOMPARE(device.id(), 3);
    QCOMPARE(device.seq(), 7);
    QCOMPARE(device.name(), QStringLiteral("Music"));
    QCOMPARE(device.groupIds(), std::vector<int>({0x1001, 0x2001}));
    QCOMPARE(device.registry()->owner(), &device);
    // The constructor only stores the ids; it makes no groups for them.
    QVERIFY(device.registry()->groups().empty());

    ModeContext toolkit(4, QStringLiteral("Mode 4"));
    // The short form has no separate sequence number and uses the id, 4, for both.
    QCOMPARE(toolkit.seq(), 4);
    QVERIFY(toolkit.groupIds().empty());
    QCOMPARE(toolkit.registry()->owner(), &toolkit);
}

void TestRegistry::createModeContextRunsTheInstalledPanelBuilder()
{
    int seenChannel = -1;
    std::vector<int> seenIds;
    ValueRegistry* seenRegistry = nullptr;
    setEffectPanelBuilder([&](int channel, ValueRegistry* registry, const std::vector<int>& ids) {
        seenChannel = channel;
        seenRegistry = registry;
        seenIds = ids;
        for (int id : ids)
            groupWith(registry, id, {1});
    });
    std::shared_ptr<ModeContext> mode = createModeContext(6, 2, 5, QStringLiteral("Call"), {0x1001, 0x1003});
    // The builder captures locals of this test by reference and stays installed globally, so it
    // must be cleared before returning. The next test also relies on finding none.
    setEffectPanelBuilder({});

    QCOMPARE(seenChannel, 6);
    QCOMPARE(seenRegistry, mode->registry());
    QCOMPARE(seenIds, std::vector<int>({0x1001, 0x1003}));
    QCOMPARE(mode->id(), 2);
    QCOMPARE(mode->seq(), 5);
    QCOMPARE(mode->name(), QStringLiteral("Call"));
    QVERIFY(mode->registry()->findGroup(0x1003));
    QCOMPARE(int(mode->registry()->groups().size()), 2);
}

void TestRegistry::createModeContextWithoutBuilderMakesEmptyMode()
{
    QVERIFY(!effectPanelBuilder());
    std::shared_ptr<ModeContext> mode = createModeContext(5, 1, 1, QStringLiteral("A"), {0x2001});
    // The mode keeps its ids even though nothing built groups for them.
    QCOMPARE(mode->groupIds(), std::vector<int>({0x2001}));
    QVERIFY(mode->registry()->groups().empty());
}

// Two groups may share an id; lookup gives the one registered first, and null for an unknown id.
void TestRegistry::findGroupReturnsFirstOfDuplicates()
{
    ValueRegistry registry;
    ValueGroup* first = groupWith(&registry, 0x1001, {1});
    groupWith(&registry, 0x1001, {2});
    QCOMPARE(registry.findGroup(0x1001), first);
    QCOMPARE(registry.findGroup(0x1002), nullptr);
}

void TestRegistry::copyValuesFromFirstPartnerLeavesUnmatchedAlone()
{
    ValueRegistry source;
    groupWith(&source, 0x1001, {7, 8});
    groupWith(&source, 0x1001, {9, 9});  // a second group of that id is not used
    groupWith(&source, 0x3000, {5});

    ValueRegistry target;
    ValueGroup* a = groupWith(&target, 0x1001, {0, 0});
    ValueGroup* b = groupWith(&target, 0x1001, {0, 0});
    ValueGroup* alone = groupWith(&target, 0x2001, {4});
    int changes = 0;
    a->addChangeHandler([&changes](ValueGroup*, Value*) { ++changes; });
    target.copyValuesFrom(source);
    QCOMPARE(a->toBytes(), hex("0708"));
    QCOMPARE(b->toBytes(), hex("0708"));  // each target group takes the first partner
    QCOMPARE(alone->toBytes(), hex("04"));
    // Group a has two values, 0 to 7 and 0 to 8, and each reports its own change.
    QCOMPARE(changes, 2);  // values notify as in any load
}

void TestRegistry::removeGroupDestroysItsValuesAndKeepsOthersInOrder()
{
    ModeContext mode(1, QStringLiteral("m"));
    ValueRegistry* registry = mode.registry();
    ValueGroup* keepA = groupWith(registry, 1, {1});
    ValueGroup* gone = groupWith(registry, 2, {2, 3});
    ValueGroup* keepB = groupWith(registry, 3, {4});
    const std::vector<Value*> goneValues = gone->values();
    std::weak_ptr<Value> w0 = ownerOf(*registry, goneValues[0]);
    std::weak_ptr<Value> w1 = ownerOf(*registry, goneValues[1]);
    std::weak_ptr<ValueGroup> wg;
    for (const auto& g : registry->groups()) {
        if (g.get() == gone)
            wg = g;
    }
    QVERIFY(!w0.expired() && !wg.expired());

    // From here gone and its value pointers dangle, so only the weak pointers taken above may be
    // asked about them.
    registry->removeGroup(gone);
    QVERIFY(w0.expired());
    QVERIFY(w1.expired());
    QVERIFY(wg.expired());
    QCOMPARE(int(registry->groups().size()), 2);
    QCOMPARE(registry->groups()[0].get(), keepA);
    QCOMPARE(registry->groups()[1].get(), keepB);
    QCOMPARE(int(registry->values().size()), 2);
    // The values 1 and 4 remain, in registration order, although 2 and 3 stood between them.
    QCOMPARE(registry->values()[0].get(), keepA->values()[0]);
    QCOMPARE(registry->values()[1].get(), keepB->values()[0]);
    QCOMPARE(registry->findGroup(2), nullptr);
}

// Values of two groups registered in turn: the removed group's values do not stand
// in one run.
void TestRegistry::removeGroupWithScatteredValuesKeepsOthersInOrder()
{
    ModeContext mode(1, QStringLiteral("m"));
    ValueRegistry* registry = mode.registry();
    ValueGroup* gone = createValueGroup(registry, 1);
    ValueGroup* kept = createValueGroup(registry, 2);
    // The registry's order becomes 10, 20, 11, 21, 12, 22, and removal must leave 20, 21, 22.
    // Erasing one range from the first to the last removed value would take 20 and 21 as well.
    for (int i = 0; i < 3; ++i) {
        createIntValue(registry, 10 + i)->appendTo(gone, 1);
        createIntValue(registry, 20 + i)->appendTo(kept, 1);
    }
    // The owners are gathered before the removal, while the group can still list its values.
    std::vector<std::weak_ptr<Value>> goneOwners;
    for (Value* v : gone->values())
        goneOwners.push_back(ownerOf(*registry, v));
    registry->removeGroup(gone);
    for (const auto& w : goneOwners)
        QVERIFY(w.expired());
    QCOMPARE(int(registry->values().size()), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(registry->values()[size_t(i)].get(), kept->values()[size_t(i)]);
    QCOMPARE(int(registry->groups().size()), 1);
    QCOMPARE(registry->groups()[0].get(), kept);
}

void TestRegistry::removeGroupUnbindsAndDropsViewsOfRemovedValues()
{
    ModeContext mode(1, QStringLiteral("m"));
    ValueRegistry* registry = mode.registry();
    ValueGroup* kept = groupWith(registry, 1, {1});
    ValueGroup* gone = groupWith(registry, 2, {2});
    QWidget keptWidget;
    QWidget goneWidget;  // outlives its view, as widgets in a layout do
    auto keptView = std::make_shared<RecordingView>(kept->values()[0], &keptWidget, nullptr);
    auto goneView = std::make_shared<RecordingView>(gone->values()[0], &goneWidget, nullptr);
    registry->addView(keptView);
    registry->addView(goneView);
    std::weak_ptr<ValueView> goneWeak = goneView;
    RecordingView* goneRaw = goneView.get();
    // Gives up the test's own share, so that apart from the holder below only the registry keeps
    // this view alive.
    goneView.reset();

    // Someone still holding the view while the group goes sees it unbound.
    std::shared_ptr<ValueView> holder = goneWeak.lock();
    registry->removeGroup(gone);
    // The removed value no longer exists, so the view must hold null instead of a stale pointer.
    // The holder keeps the view itself alive, which is what makes goneRaw readable on the next
    // line.
    QCOMPARE(holder->value(), nullptr);
    QCOMPARE(goneRaw->value(), nullptr);
    // The registry has already dropped its share, so releasing the last holder destroys the view.
    holder.reset();
    QVERIFY(goneWeak.expired());
    QCOMPARE(int(registry->views().size()), 1);
    QCOMPARE(registry->views()[0].get(), keptView.get());
    QCOMPARE(keptView->value(), kept->values()[0]);
    // Walking the remaining views reaches only live values.
    for (const auto& v : registry->views())
        QCOMPARE(v->value()->group(), kept);
}

// Both groups have id 1, so the registry has to go by the group itself and not by its id. A null
// group is ignored too.
void TestRegistry::removeGroupOfAnotherRegistryIsIgnored()
{
    ValueRegistry a;
    ValueRegistry b;
    groupWith(&a, 1, {1});
    ValueGroup* foreign = groupWith(&b, 1, {2});
    a.removeGroup(foreign);
    a.removeGroup(nullptr);
    QCOMPARE(int(a.groups().size()), 1);
    QCOMPARE(int(a.values().size()), 1);
    QCOMPARE(foreign->toBytes(), hex("02"));
}

void TestRegistry::resetAllSkipsDisabledWidgets()
{
    ValueRegistry registry;
    ValueGroup* g1 = groupWith(&registry, 1, {1, 2});
    ValueGroup* g2 = groupWith(&registry, 2, {3});
    QWidget off;
    off.setEnabled(false);
    // Only the second value of g1 is shown by the disabled widget. After every byte is set to 09,
    // reset returns the first to 1 and leaves the second at 09; g2 has no view at all and resets
    // to 3.
    auto view = std::make_shared<RecordingView>(g1->values()[1], &off, nullptr);
    registry.addView(view);
    QVERIFY(g1->fromBytes(hex("0909")));
    QVERIFY(g2->fromBytes(hex("09")));
    registry.resetAll();
    QCOMPARE(g1->toBytes(), hex("0109"));
    QCOMPARE(g2->toBytes(), hex("03"));
}

void TestRegistry::modeDestructionDeletesChartsBeforeColumns()
{
    QStringList log;
    {
        auto mode = std::make_shared<ModeContext>(1, 1, QStringLiteral("m"), std::vector<int>{0x2001});
        // These widgets have no parent, so nothing but the registry would delete them. Pairs go in
        // the order they were added, the chart before its companion.
        mode->registry()->addEqViews(new FakeCurve(&log, "curve1"), new FakeCurve(&log, "info1"));
        mode->registry()->addEqViews(new FakeCurve(&log, "curve2"), new FakeCurve(&log, "info2"));
        QVERIFY(log.isEmpty());
    }
    QCOMPARE(log, QStringList({"curve1", "info1", "curve2", "info2"}));
}

void TestRegistry::modeDestructionWithChartOnlyOrAlreadyDeleted()
{
    QStringList log;
    {
        ModeContext mode(1, QStringLiteral("m"));
        mode.registry()->addEqViews(new FakeCurve(&log, "curve"), nullptr);
        auto* early = new FakeCurve(&log, "early");
        auto* info = new FakeCurve(&log, "info");
        mode.registry()->addEqViews(early, info);
        // The registry must notice this deletion, or it would delete the chart a second time at
        // teardown. The companion widget of the dead chart still has to go with the mode.
        delete early;  // a parent took it down first
        QCOMPARE(log, QStringList({"early"}));
    }
    QCOMPARE(log, QStringList({"early", "curve", "info"}));
}

void TestRegistry::modeDestructionWithEqPointValuesOwnedModels()
{
    // The chart owns the point models and dies first; the values that point at the
    // models go afterwards and must not reach them.
    QPointer<EQPointModel> watch;
    {
        ModeContext mode(1, QStringLiteral("m"));
        ValueRegistry* registry = mode.registry();
        auto* curve = new FakeCurve(nullptr, QString());
        ValueGroup* g = createValueGroup(registry, 0x2001);
        for (int i = 0; i < 2; ++i) {
            // The curve is the model's parent, so deleting the chart deletes the models with it.
            auto* model = new EQPointModel(i, curve->points[i], curve->points, 7, curve);
            // Each point takes 16 bytes, so the two make the 32 checked below.
            createEQPointModelValue(registry, true, model, nullptr)->appendTo(g, 16);
            watch = model;
        }
        registry->addEqViews(curve, nullptr);
        QCOMPARE(g->toBytes().size(), 32);
    }
    QVERIFY(watch.isNull());
}

void TestRegistry::eqPointsOutliveTheirChartsAndValues()
{
    // The registry keeps the points; a chart made later reaches the models, the values
    // are bound to them. Chart first, then the values, the models last.
    QStringList log;
    std::vector<QPointer<EQPointModel>> models;
    {
        ModeContext mode(1, QStringLiteral("m"));
        ValueRegistry* registry = mode.registry();
        // The set owns its models and is shared with the registry, so here they do not depend on a
        // chart.
        auto points = std::make_shared<EQPointSet>(std::vector<EQPointParams>(2), 7);
        registry->addEqPoints(points);
        ValueGroup* g = createValueGroup(registry, 0x2001);
        for (EQPointModel* model : points->models()) {
            createEQPointModelValue(registry, true, model, nullptr)->appendTo(g, 16);
            models.emplace_back(model);
        }
        const std::weak_ptr<Value> value = registry->values().back();
        int made = 0;
        registry->addEqViewMaker([&made, &log, registry, &models] {
            // Each makeEqViews call runs the maker again, so the maker itself must avoid a second
            // chart. The first call sees 0 and builds, the second sees 1 and returns: made ends at
            // 2 with one chart.
            if (made++)
                return;
            auto* chart = new FakeCurve(&log, "chart");
            // The destroyed signal comes after the FakeCurve destructor body, so "chart" is logged
            // first. Both models must still exist at that point.
            QObject::connect(chart, &QObject::destroyed, [&log, &models] {
                log << QStringLiteral("models alive: %1").arg(models[0] && models[1]);
            });
            registry->addEqViews(chart, nullptr);
        });
        // Adding a maker does not run it; charts appear only once makeEqViews is called.
        QVERIFY(registry->eqViews().empty());
        registry->makeEqViews();
        registry->makeEqViews();
        QCOMPARE(made, 2);
        QCOMPARE(registry->eqViews().size(), size_t(1));
        // Fires when the first model dies; the value bound to a model must be gone by then. The
        // weak pointer lets the log see this without prolonging the value's life.
        QObject::connect(models[0].data(), &QObject::destroyed, [&log, value] {
            log << QStringLiteral("values gone: %1").arg(value.expired());
        });
        // Leaves the registry as the one holder of the set, so the models now live exactly as long
        // as it keeps them.
        points.reset();
        QVERIFY(models[0] && models[1]);
        QCOMPARE(g->toBytes().size(), 32);
    }
    QCOMPARE(log, QStringList({"chart", "models alive: 1", "values gone: 1"}));
    QVERIFY(!models[0] && !models[1]);
}

void TestRegistry::panelLayoutIsNotOwned()
{
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    {
        ModeContext mode(1, QStringLiteral("m"));
        QCOMPARE(mode.registry()->panelLayout(), nullptr);
        mode.registry()->setPanelLayout(layout);
        QCOMPARE(mode.registry()->panelLayout(), layout);
    }
    // The layout belongs to the page. Had the mode deleted it, the page would report no layout.
    QCOMPARE(page.layout(), layout);
}

void TestRegistry::panelsNoPageTookGoWithTheMode()
{
    // A mode dropped before any page showed it (a sync cut short) leaves nothing behind.
    QStringList log;
    // A QPointer turns null when the layout is deleted, which shows that the mode took it down.
    QPointer<QVBoxLayout> layout = new QVBoxLayout;
    {
        ModeContext mode(1, QStringLiteral("m"));
        // The layout has no parent widget, so it does not give the widget a parent either, and
        // deleting a layout does not delete the widgets in it. The registry has to delete them
        // itself, including the button in the nested row.
        layout->addWidget(new FakeCurve(&log, "panel"));
        auto* row = new QHBoxLayout;
        row->addWidget(new FakeCurve(&log, "button"));
        layout->addLayout(row);
        mode.registry()->setPanelLayout(layout);
    }
    QVERIFY(layout.isNull());
    QCOMPARE(log, QStringList({"panel", "button"}));
}

// Widgets need a QApplication, which this main creates before the tests run.
QTEST_MAIN(TestRegistry)
#include "tst_registry.moc"
