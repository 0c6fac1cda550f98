/*
 * Tests the object that joins one mode's graph with the scene and view that show it. Edits on the
 * scene travel through installed handlers to the graph, so the tests act on items and lines and
 * then look at the nodes' connections, the node list and the mode's value registry. Nodes are
 * shared between graph and items, which is why clearing the graph alone does not destroy them. The
 * last tests tear the parts down in different orders.
 */
#include "atk/AtkParamNodeKinds.h"
#include "platform/UiScale.h"
#include "support/GraphContextFixture.h"
#include "values/ValueGroup.h"

#include <QAction>
#include <QPointer>
#include <QtTest>

using namespace graphfixture;

class TestAtkContextView : public QObject
{
    Q_OBJECT
private slots:
    // The UI scale is global. Resetting it after every test and data row keeps a 1.5 from leaking
    // into the next, also when a check fails.
    void cleanup() { setUiScale(1.0); }

    void construction_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("1") << 1.0;
        QTest::newRow("1.5") << 1.5;
    }
    void construction()
    {
        QFETCH(double, scale);
        setUiScale(scale);
        // Built after the scale is set, since the scene rectangle depends on it: 5000 * 1.5 gives
        // 7500.
        Tab t;
        QCOMPARE(t.context->mode(), t.mode);
        QCOMPARE(t.context->graph()->mode(), t.mode);
        QCOMPARE(t.context->view()->scene(), static_cast<QGraphicsScene*>(t.context->scene()));
        QCOMPARE(t.context->view()->zoomLevel(), 250);
        QCOMPARE(t.context->scene()->sceneRect(), QRectF(0, 0, 5000 * scale, 5000 * scale));
        QVERIFY(t.context->scene()->isEditable());
    }

    void handlersReachTheGraph()
    {
        Tab t;
        AtkNodeItem* source = t.add(1, 0, 0);
        AtkNodeItem* reverb = t.add(12, 100, 0);
        AtkNodeItem* sink = t.add(2, 200, 0);
        t.link(source, 0, reverb, 0);
        t.link(reverb, 0, sink, 0);
        QCOMPARE(source->node()->outputConnection(0).peer, reverb->node().get());
        QVERIFY(sink->node()->inputConnection(0).connected());

        // A line taken away disconnects the nodes.
        reverb->outputPort(0)->disconnectArrow();
        QVERIFY(!reverb->node()->outputConnection(0).connected());
        QVERIFY(!sink->node()->inputConnection(0).connected());

        // Removing an item takes its node out of the graph, disconnected.
        std::weak_ptr<atk::AtkNode> gone = reverb->node();
        reverb->removeFromScene();
        QCOMPARE(t.nodes().size(), size_t(2));
        QVERIFY(gone.expired());
        QVERIFY(!source->node()->outputConnection(0).connected());
        // The reverb node's group was the one entry here; the source and sink, still in the graph,
        // register none.
        QVERIFY(t.mode->registry()->groups().empty());

        // The create handler makes a titled item through the factory.
        AtkNodeItem* made = t.context->scene()->createNodeHandler()(23);
        QVERIFY(made);
        // The handler does not hand the new item to the scene, so the test owns it.
        std::unique_ptr<AtkNodeItem> own(made);
        QCOMPARE(t.nodes().back(), made->node());
        QCOMPARE(made->titleItem()->toPlainText(), made->caption());
        QVERIFY(!t.context->scene()->createNodeHandler()(59));
        // own is destroyed before t, while the node stays in the graph. Clearing the node's
        // pointer keeps it from referring to a deleted item.
        t.nodes().back()->setItem(nullptr);
    }

    void notEditableWhileRunning()
    {
        Tab t;
        AtkNodeItem* source = t.add(1, 0, 0);
        AtkNodeItem* sink = t.add(2, 200, 0);
        t.link(source, 0, sink, 0);
        QString error;
        QVERIFY(t.context->graph()->start(&error));
        QVERIFY(!t.context->scene()->isEditable());
        // The menu stays available during a run; the remove entry is what gets disabled.
        QVERIFY(!source->menuActions().isEmpty());
        QVERIFY(!source->removeAction()->isEnabled());
        t.context->graph()->stop();
        QVERIFY(t.context->scene()->isEditable());
    }

    void clearGraphKeepsTheItems()
    {
        Tab t;
        AtkNodeItem* source = t.add(1, 0, 0);
        AtkNodeItem* gain = t.add(24, 100, 0);
        t.link(source, 0, gain, 0);
        t.context->clearGraph();
        QVERIFY(t.nodes().empty());
        QCOMPARE(t.sceneNodeItems(), 2);
        // The item still holds its node, so it can be read, but its connection has been cut.
        QVERIFY(!source->node()->outputConnection(0).connected());
    }

    void resetModeValuesBringsTheDefaultsBack()
    {
        Tab t;
        AtkNodeItem* reverb = t.add(12, 0, 0);
        ValueGroup* group = static_cast<atk::AtkReverbNode*>(reverb->node().get())->parameterSet()->valueGroup();
        const QByteArray defaults = group->toBytes();
        QByteArray changed = defaults;
        changed[0] = 1; // bypass
        QVERIFY(group->fromBytes(changed));
        QCOMPARE(group->toBytes(), changed);
        t.context->resetModeValues();
        QCOMPARE(group->toBytes(), defaults);
    }

    // Items, embedded editors, parameter sets and connections on the scene when the
    // context goes: every node is released and every group leaves the mode (ASan).
    void destructionWithItemsOnTheScene()
    {
        CtrlTestModel model;
        auto mode = std::make_shared<ModeContext>(3, QStringLiteral("mode"));
        auto context = std::make_unique<AudioToolkitGraphViewContext>(mode, &model);
        std::vector<std::weak_ptr<atk::AtkNode>> nodes;
        const unsigned char two = 2;
        AtkNodeItem* previous = nullptr;
        for (int kind : {1, 12, 19, 44, 9, 50, 51, 55, 57, 2}) {
            AtkNodeItem* item = context->createNodeItem(kind, kind == 19 ? 1 : 0, &two, nullptr);
            QVERIFY(item);
            context->scene()->addItem(item);
            nodes.push_back(item->node());
            // Links each item to the latest one with an output. Kinds without inputs are left
            // unlinked here, and kinds without outputs never become previous.
            if (previous && previous->outputCount() > 0 && item->inputCount() > 0)
                context->scene()->connectPorts(previous, 0, item, 0);
            if (item->outputCount() > 0)
                previous = item;
        }
        QVERIFY(!mode->registry()->groups().empty());
        QPointer<AudioToolkitGraphicsView> view = context->view();
        context.reset();
        // Expired means neither the graph nor an item kept the node alive.
        for (const auto& node : nodes)
            QVERIFY(node.expired());
        QVERIFY(mode->registry()->groups().empty());
        QVERIFY(view.isNull());
    }

    // The tab widget may delete the view first.
    void viewDeletedBeforeTheContext()
    {
        Tab t;
        t.add(1, 0, 0);
        delete t.context->view();
        // The context gives null once the view is deleted, so its own teardown finds no view to
        // delete a second time.
        QVERIFY(!t.context->view());
        t.context.reset();
    }
};

QTEST_MAIN(TestAtkContextView)
#include "tst_atk_context_view.moc"
