/*
 * Checks that a value's state can be captured, recorded on a stack and put back, for integers,
 * doubles, EQ points and curve point lists. A baseline state goes in through setLatest, each later
 * change is handed to record as a fresh state, and undo and redo then move a position along the
 * recorded entries. Restoring a state still tells change listeners, so the group's bytes go out
 * again, but edit listeners are muted, which stops an undo from recording itself. Editor wires
 * these parts together for the scripted scenarios, while the later tests drive the stack or a
 * single history by hand.
 */
#include "eq/EQPointModel.h"
#include "support/ValueFixtures.h"
#include "values/DoubleValue.h"
#include "values/DoubleValueHistory.h"
#include "values/EQPointModelValue.h"
#include "values/EQPointModelValueHistory.h"
#include "values/IntValue.h"
#include "values/IntValueHistory.h"
#include "values/ModeContext.h"
#include "values/PointsVectorValue.h"
#include "values/PointsVectorValueHistory.h"
#include "values/ValueGroup.h"
#include "values/ValueHistory.h"
#include "values/ValueHistoryStack.h"

#include <QtTest>

#include <memory>

namespace {

// Two values of one group in an editor that keeps an undo history the way the edit
// dialogs do: latest states taken when it opens, one record per user edit.
struct Editor {
    Editor()
    {
        // The group and values belong to the registry inside mode, so the raw pointers hold as
        // long as the Editor does. The lambdas below capture this, so an Editor must stay where it
        // was built.
        group = createValueGroup(mode.registry(), 0x1001);
        a = createIntValue(mode.registry(), 1);
        b = createIntValue(mode.registry(), 10);
        // Each value takes one byte, A first, so the untouched group reads 010A.
        group->addValue(a, 1)->addValue(b, 1);
        group->addChangeHandler([this](ValueGroup* g, Value*) { sent << g->bytes(); });
        for (Value* v : group->values()) {
            // The baseline must exist before the first edit, or that edit would have no earlier
            // state to return to. It adds no entry itself.
            stack.setLatest(makeValueHistory(v));
            v->addEditListener([this](Value* edited) { stack.record(makeValueHistory(edited)); });
        }
    }
    // The value is set before the edit is announced, because the edit listener captures whatever
    // the value holds at that moment.
    void edit(IntValue* v, int to)
    {
        v->setValue(to);
        v->notifyEdited();
    }

    // Declared first and so destroyed last, after the stack whose histories refer to values of
    // this mode.
    ModeContext mode{1, QStringLiteral("m")};
    ValueGroup* group = nullptr;
    IntValue* a = nullptr;
    IntValue* b = nullptr;
    ValueHistoryStack stack;
    QList<QByteArray> sent;
};

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void scenario_data();
    void scenario();
    void undoSendsTheGroupButRecordsNothing();
    void recordWithoutLatestStateAddsNoEntry();
    void undoAndRedoAtTheEndsDoNothing();
    void makersFollowTheKind();
    void restoreQuietlyMutesEditListenersOnly();
    void doubleStateRestores();
    void eqPointUndoRestoresAllSixFields();
    void pointsListUndoRestoresCurveAndNotifies();
};

// The entries column counts recorded edits, including undone ones that can still be redone;
// baselines do not count. That is why two edits followed by two undos still give 2.
void TestHistory::scenario_data()
{
    // Steps: "aN" / "bN" user-edit A or B to N, "u" undo, "r" redo.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<bool>("canUndo");
    QTest::addColumn<bool>("canRedo");
    QTest::addColumn<int>("entries");
    QTest::newRow("nothing") << "" << 1 << 10 << false << false << 0;
    QTest::newRow("two edits, two undos") << "a2 a3 u u" << 1 << 10 << false << true << 2;
    QTest::newRow("then redo") << "a2 a3 u u r" << 2 << 10 << true << true << 2;
    // After a2 a3 u u r the position stands between the two entries. Recording a5 there discards
    // a3 and appends itself, so a2 and a5 remain and there is nothing to redo.
    QTest::newRow("new edit drops the redo tail") << "a2 a3 u u r a5" << 5 << 10 << true << false << 2;
    QTest::newRow("undo after dropped tail") << "a2 a3 u u r a5 u" << 2 << 10 << true << true << 2;
    // An entry concerns one value: undoing b20 returns B to 10 and leaves A at 2. The a2 entry can
    // still be undone and b20 redone.
    QTest::newRow("edit A, edit B, undo touches B only") << "a2 b20 u" << 2 << 10 << true << true << 2;
    QTest::newRow("interleaved undo to start") << "a2 b20 a3 u u u" << 1 << 10 << false << true << 3;
    QTest::newRow("interleaved redo all") << "a2 b20 a3 u u u r r r" << 3 << 20 << true << false << 3;
    // With the position back at the start, an edit of B discards both of A's entries, because the
    // stack is shared by the two values.
    QTest::newRow("edit after full undo replaces all") << "a2 a3 u u b11" << 1 << 11 << true << false << 1;
}

void TestHistory::scenario()
{
    QFETCH(QString, steps);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(bool, canUndo);
    QFETCH(bool, canRedo);
    QFETCH(int, entries);
    Editor e;
    for (const QString& step : steps.split(' ', Qt::SkipEmptyParts)) {
        // Any step other than u or r is an edit: "b20" selects B and mid(1) yields 20. A step that
        // does not begin with a goes to B.
        if (step == "u")
            e.stack.undo();
        else if (step == "r")
            e.stack.redo();
        else
            e.edit(step.startsWith('a') ? e.a : e.b, step.mid(1).toInt());
    }
    QCOMPARE(e.a->value(), a);
    QCOMPARE(e.b->value(), b);
    QCOMPARE(e.stack.canUndo(), canUndo);
    QCOMPARE(e.stack.canRedo(), canRedo);
    QCOMPARE(int(e.stack.entries().size()), entries);
}

void TestHistory::undoSendsTheGroupButRecordsNothing()
{
    Editor e;
    e.edit(e.a, 2);
    // Drops the bytes sent by the edit itself, so the next comparison proves that undo sends
    // exactly one message.
    e.sent.clear();
    e.stack.undo();
    QCOMPARE(e.sent, QList<QByteArray>({QByteArray::fromHex("010A")}));
    QCOMPARE(int(e.stack.entries().size()), 1);
    // A mute left on after undo would keep later user edits from being recorded.
    QVERIFY(!e.a->editNotifyMuted());
    e.stack.redo();
    QCOMPARE(e.sent.last(), QByteArray::fromHex("020A"));
    QCOMPARE(int(e.stack.entries().size()), 1);
}

void TestHistory::recordWithoutLatestStateAddsNoEntry()
{
    ModeContext mode(1, QStringLiteral("m"));
    IntValue* v = createIntValue(mode.registry(), 0);
    ValueHistoryStack stack;
    v->setValue(4);
    stack.record(makeValueHistory(v));  // no setLatest before: nothing to undo to
    QVERIFY(!stack.canUndo());
    stack.undo();
    QCOMPARE(v->value(), 4);
    // The state became the latest: the next edit is undoable back to it.
    v->setValue(6);
    stack.record(makeValueHistory(v));
    QVERIFY(stack.canUndo());
    stack.undo();
    QCOMPARE(v->value(), 4);
    // A null history is ignored. The one entry counted here is the edit to 6, undone but still
    // held for redo.
    stack.record(nullptr);
    QCOMPARE(int(stack.entries().size()), 1);
}

void TestHistory::undoAndRedoAtTheEndsDoNothing()
{
    Editor e;
    e.stack.undo();
    e.stack.redo();
    QCOMPARE(e.a->value(), 1);
    QVERIFY(e.sent.isEmpty());
    QCOMPARE(int(e.stack.index()), 0);
}

void TestHistory::makersFollowTheKind()
{
    ModeContext mode(1, QStringLiteral("m"));
    IntValue* i = createIntValue(mode.registry(), 3);
    DoubleValue* d = createDoubleValue(mode.registry(), 2.5);
    FakeCurvePoints curve({{1.0, 2.0}});
    PointsVectorValue* p = createPointsVectorValue(mode.registry(), &curve);
    EQPointParams points[1];
    EQPointModel model(0, points[0], points, 7);
    EQPointModelValue* q = createEQPointModelValue(mode.registry(), true, &model, nullptr);

    auto hi = std::dynamic_pointer_cast<IntValueHistory>(makeValueHistory(i));
    auto hd = std::dynamic_pointer_cast<DoubleValueHistory>(makeValueHistory(d));
    auto hp = std::dynamic_pointer_cast<PointsVectorValueHistory>(makeValueHistory(p));
    auto hq = std::dynamic_pointer_cast<EQPointModelValueHistory>(makeValueHistory(q));
    // A failed dynamic cast gives null, so this one check covers the class chosen for all four
    // kinds.
    QVERIFY(hi && hd && hp && hq);
    QCOMPARE(hi->saved(), 3);
    QCOMPARE(hd->saved(), 2.5);
    QCOMPARE(hp->saved(), std::vector<QPointF>({{1.0, 2.0}}));
    QCOMPARE(hq->value(), q);
    QVERIFY(!makeValueHistory(nullptr));
    QCOMPARE(makeIntValueHistory(i)->value(), i);
    QCOMPARE(makeDoubleValueHistory(d)->value(), d);
    QCOMPARE(makeEQPointModelValueHistory(q)->value(), q);
}

// Setting 2 runs the change listener, whose notifyEdited reaches the edit listener: one change,
// one edit. Restoring 1 runs the change listener again, but its notifyEdited is now muted: two
// changes, still one edit.
void TestHistory::restoreQuietlyMutesEditListenersOnly()
{
    ModeContext mode(1, QStringLiteral("m"));
    IntValue* v = createIntValue(mode.registry(), 1);
    int changes = 0;
    int edits = 0;
    v->addListener([&changes](Value* self) {
        ++changes;
        self->notifyEdited();  // a listener announcing an edit while restoring is muted
    });
    v->addEditListener([&edits](Value*) { ++edits; });
    std::shared_ptr<ValueHistory> h = makeValueHistory(v);
    v->setValue(2);
    QCOMPARE(edits, 1);
    h->restoreQuietly();
    QCOMPARE(v->value(), 1);
    QCOMPARE(changes, 2);
    QCOMPARE(edits, 1);
    QVERIFY(!v->editNotifyMuted());
}

void TestHistory::doubleStateRestores()
{
    ModeContext mode(1, QStringLiteral("m"));
    DoubleValue* d = createDoubleValue(mode.registry(), 0.5);
    ValueHistoryStack stack;
    stack.setLatest(makeValueHistory(d));
    d->setValue(-3.25);
    stack.record(makeValueHistory(d));
    stack.undo();
    QCOMPARE(d->value(), 0.5);
    stack.redo();
    QCOMPARE(d->value(), -3.25);
}

void TestHistory::eqPointUndoRestoresAllSixFields()
{
    ModeContext mode(1, QStringLiteral("m"));
    EQPointParams points[1];
    points[0].type = EQPeaking;
    points[0].freq = 1000.0f;
    points[0].q = 4.0f;
    points[0].gain = -3.0f;
    points[0].enabled = 1;
    points[0].rollOff = 0;
    EQPointModel model(0, points[0], points, 7);
    EQPointModelValue* v = createEQPointModelValue(mode.registry(), true, &model, nullptr);
    int changes = 0;
    v->addListener([&changes](Value*) { ++changes; });
    // Passes the model's changes on to the value's listeners. The model is declared after mode and
    // dies before it, so the captured value is still there whenever the signal fires.
    QObject::connect(&model, &EQPointModel::valueChanged, &model, [v](int) { v->notifyChanged(); });
    ValueHistoryStack stack;
    stack.setLatest(makeValueHistory(v));
    v->addEditListener([&stack](Value* edited) { stack.record(makeValueHistory(edited)); });

    // One edit in the point's column changes every field.
    model.setType(EQLowPassAdvance);
    model.setCenterFreq(8000);
    model.setQValue(2.0);
    model.setGain(6.0);
    model.setEnable(false);
    model.setRollOff(4);
    // The setters alone record nothing; the single notifyEdited does, so six changed fields become
    // one undo step.
    model.notifyChanged();
    model.notifyEdited();
    QCOMPARE(int(stack.entries().size()), 1);

    changes = 0;
    stack.undo();
    QCOMPARE(points[0].type, uint32_t(EQPeaking));
    QCOMPARE(points[0].freq, 1000.0f);
    QCOMPARE(points[0].q, 4.0f);
    QCOMPARE(points[0].gain, -3.0f);
    QCOMPARE(points[0].enabled, uint8_t(1));
    QCOMPARE(points[0].rollOff, 0);
    // Six fields come back with one notification, so listeners do not see a half-restored point
    // for each field.
    QCOMPARE(changes, 1);
    QCOMPARE(int(stack.entries().size()), 1);
    stack.redo();
    QCOMPARE(points[0].type, uint32_t(EQLowPassAdvance));
    QCOMPARE(points[0].freq, 8000.0f);
    QCOMPARE(points[0].enabled, uint8_t(0));
    QCOMPARE(points[0].rollOff, 4);
}

void TestHistory::pointsListUndoRestoresCurveAndNotifies()
{
    ModeContext mode(1, QStringLiteral("m"));
    FakeCurvePoints curve({{0.0, 0.0}, {1.0, 1.0}});
    PointsVectorValue* p = createPointsVectorValue(mode.registry(), &curve);
    int changes = 0;
    p->addListener([&changes](Value*) { ++changes; });
    ValueHistoryStack stack;
    stack.setLatest(makeValueHistory(p));
    // Writing straight into the curve bypasses the value, so no change is counted here; the counts
    // of 1 and 2 below come from undo and redo alone.
    curve.held = {{0.0, 0.0}, {0.5, 0.8}, {1.0, 1.0}};
    stack.record(makeValueHistory(p));
    stack.undo();
    QCOMPARE(curve.held, std::vector<QPointF>({{0.0, 0.0}, {1.0, 1.0}}));
    QCOMPARE(changes, 1);
    stack.redo();
    QCOMPARE(int(curve.held.size()), 3);
    QCOMPARE(changes, 2);
}

// No application object is created, so a test that needs a widget cannot run under this main.
QTEST_APPLESS_MAIN(TestHistory)
#include "tst_history.moc"
