/*
 * Tests the graph canvas: zooming and scrolling in the view, and port connections and drop events
 * in the scene. The view keeps an integer zoom level from 0 to 500 and sets its transform from it,
 * while fitting to the items changes just the transform. The scene reaches the graph through
 * handlers that its owner installs, so the tests use small lambdas or leave them out to see what
 * the scene does alone.
 */
#include "atkui/GraphCanvas.h"
#include "atkui/NodeItems.h"
#include "platform/UiScale.h"

#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <stdexcept>

namespace {

AtkNodeItem* addItem(QGraphicsScene& scene, double x, double y, int inputs = 1, int outputs = 1)
{
    auto* item = new AtkNodeItem("n", 24, Qt::white, Qt::gray, 100, 50, inputs, outputs, false);
    item->setPos(x, y);
    // The scene takes ownership, so callers use the returned pointer without deleting it.
    scene.addItem(item);
    return item;
}

void wheel(QGraphicsView& view, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(10, 10);
    // The delta goes into the angle part, where 120 is one wheel notch; the pixel delta stays
    // empty. The event is sent to the viewport because that is where a scroll area receives its
    // wheel input.
    QWheelEvent event(at, view.viewport()->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &event);
}

} // namespace

class TestAtkCanvas : public QObject
{
    Q_OBJECT
private slots:
    void zoomScaleIsTwoToTheLevelOverFifty_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("scale");
        // The scale is 2 to the power (level - 250) / 50: level 0 gives 2^-5 = 1/32, 256 gives
        // 2^0.12, 275 gives 2^0.5 and 500 gives 2^5 = 32.
        QTest::newRow("0") << 0 << 1.0 / 32;
        QTest::newRow("250") << 250 << 1.0;
        QTest::newRow("256") << 256 << std::pow(2.0, 0.12);
        QTest::newRow("275") << 275 << std::sqrt(2.0);
        QTest::newRow("500") << 500 << 32.0;
    }

    void zoomScaleIsTwoToTheLevelOverFifty()
    {
        QFETCH(int, level);
        QFETCH(double, scale);
        QCOMPARE(AudioToolkitGraphicsView::scaleOfLevel(level), scale);
    }

    void ctrlWheelZoomsAndClamps()
    {
        AudioToolkitScene scene;
        AudioToolkitGraphicsView view(&scene);
        view.resize(400, 300);
        QCOMPARE(view.zoomLevel(), 250);
        QCOMPARE(view.transform().m11(), 1.0);
        // A notch is 6 levels. 41 notches reach 250 + 246 = 496, and the 42nd would give 502, so
        // it is cut to 500.
        for (int i = 0; i < 42; ++i)
            wheel(view, 120, Qt::ControlModifier);
        QCOMPARE(view.zoomLevel(), 500);
        QCOMPARE(view.transform().m11(), 32.0);
        QCOMPARE(view.transform().m22(), 32.0);
        wheel(view, 120, Qt::ControlModifier);
        QCOMPARE(view.zoomLevel(), 500);

        // Leaves 3 levels, fewer than one notch, so the next step out has to stop at 0 instead of
        // -3.
        view.zoomOut(497);
        QCOMPARE(view.zoomLevel(), 3);
        wheel(view, -120, Qt::ControlModifier);
        QCOMPARE(view.zoomLevel(), 0);
        QCOMPARE(view.transform().m11(), 1.0 / 32);
        wheel(view, 0, Qt::ControlModifier); // no delta counts as out
        QCOMPARE(view.zoomLevel(), 0);

        // Without Control the wheel scrolls.
        view.zoomIn(250);
        wheel(view, -120, Qt::NoModifier);
        QCOMPARE(view.zoomLevel(), 250);
    }

    void aNotchAfterFitUsesTheLevel()
    {
        AudioToolkitScene scene;
        scene.setSceneRect(0, 0, 5000, 5000);
        addItem(scene, 100, 100);
        addItem(scene, 1500, 900);
        AudioToolkitGraphicsView view(&scene);
        view.resize(400, 300);
        view.fitToItems();
        QCOMPARE(view.zoomLevel(), 250);
        // Items spread over about 1500 units must fit in 400 pixels, so the fitted scale is well
        // under 0.5 while the level still says 250. The next notch starts from that level and
        // drops the fitted scale.
        QVERIFY(view.transform().m11() < 0.5);
        wheel(view, 120, Qt::ControlModifier);
        QCOMPARE(view.zoomLevel(), 256);
        QCOMPARE(view.transform().m11(), std::pow(2.0, 0.12));
    }

    void resetZoomShowsTheItemsTopLeft()
    {
        AudioToolkitScene scene;
        // The scene is much larger than the view, which leaves the scroll bars enough range to
        // bring the items to the corner.
        scene.setSceneRect(0, 0, 5000, 5000);
        AudioToolkitGraphicsView view(&scene);
        view.resize(400, 300);
        view.zoomIn(30);
        view.resetZoom();
        QCOMPARE(view.zoomLevel(), 250);
        QCOMPARE(view.transform().m11(), 1.0);
        // Empty scene: the empty rectangle at (0, 0).
        QCOMPARE(view.mapToScene(0, 0).toPoint(), QPoint(0, 0));

        addItem(scene, 800, 600);
        view.resetZoom();
        // The items' rectangle includes the hidden bar above the node (8 units).
        const QRectF items = scene.itemsBoundingRect();
        QVERIFY(items.top() < 600);
        const QPointF topLeft = view.mapToScene(0, 0);
        // Scroll bars move in whole pixels, so the corner can be off by a fraction of a unit.
        QVERIFY(std::abs(topLeft.x() - items.left()) <= 1);
        QVERIFY(std::abs(topLeft.y() - items.top()) <= 1);
    }

    void sceneWithoutHandlers()
    {
        AudioToolkitScene scene;
        // Without an editable handler the scene counts as editable.
        QVERIFY(scene.isEditable());
        AtkNodeItem* a = addItem(scene, 0, 0);
        AtkNodeItem* b = addItem(scene, 200, 0);
        scene.removeNode(a); // nothing to call, the item stays
        QVERIFY(a->scene() == &scene);
        scene.connectPorts(a, 0, b, 0);
        scene.disconnectPorts(a->outputPort(0), b->inputPort(0));
        QVERIFY(a->outputPort(0)->arrow()); // the caller discards the line
        scene.setEditableHandler([] { return false; });
        QVERIFY(!scene.isEditable());
    }

    void connectPortsDrawsThenTellsTheGraph()
    {
        AudioToolkitScene scene;
        AtkNodeItem* a = addItem(scene, 0, 0, 1, 2);
        AtkNodeItem* b = addItem(scene, 300, 0, 2, 1);
        QList<QPair<int, int>> connected;
        ConnCircleArrowItem* seenArrow = nullptr;
        scene.setConnectHandler([&](ConnCircleItem* from, ConnCircleItem* to) {
            connected << qMakePair(from->index(), to->index());
            seenArrow = from->arrow();
        });
        scene.connectPorts(a, 1, b, 0);
        QCOMPARE(connected, (QList<QPair<int, int>>{{1, 0}}));
        ConnCircleArrowItem* arrow = a->outputPort(1)->arrow();
        QVERIFY(arrow);
        QCOMPARE(seenArrow, arrow); // drawn before the graph is told
        QCOMPARE(b->inputPort(0)->arrow(), arrow);
        // The low z value keeps the line behind items that have the default z of 0.
        QCOMPARE(arrow->zValue(), -1000.0);
        QCOMPARE(arrow->scene(), &scene);
        // With no parent, the line is not moved or deleted along with one of its end ports.
        QVERIFY(!arrow->parentItem());
        QVERIFY(!arrow->path().isEmpty());
        QCOMPARE(arrow->from(), a->outputPort(1));
        QCOMPARE(arrow->to(), b->inputPort(0));

        // Item a has outputs 0 and 1, so 2 is one past the end. The throw comes without a handler
        // call, which is why connected stays at one entry.
        QVERIFY_EXCEPTION_THROWN(scene.connectPorts(a, 2, b, 1), std::out_of_range);
        QVERIFY_EXCEPTION_THROWN(scene.connectPorts(a, 0, b, 2), std::out_of_range);
        QCOMPARE(connected.size(), 1);
    }

    void dropsChangeNothing()
    {
        AudioToolkitScene scene;
        int created = 0;
        scene.setCreateNodeHandler([&](int) -> AtkNodeItem* {
            ++created;
            return nullptr;
        });
        addItem(scene, 0, 0);
        const int before = scene.items().size();
        QMimeData mime;
        mime.setData("node_type", QByteArray::fromHex("2c000000"));
        for (QEvent::Type type : {QEvent::GraphicsSceneDragEnter, QEvent::GraphicsSceneDragMove,
                                  QEvent::GraphicsSceneDrop}) {
            QGraphicsSceneDragDropEvent event(type);
            event.setMimeData(&mime);
            event.setProposedAction(Qt::CopyAction);
            event.setPossibleActions(Qt::CopyAction);
            // Starts as ignored, so an accepted event afterwards was accepted by the scene.
            event.ignore();
            QCoreApplication::sendEvent(&scene, &event);
            QVERIFY(event.isAccepted());
        }
        QCOMPARE(scene.items().size(), before);
        QCOMPARE(created, 0);
    }
};

QTEST_MAIN(TestAtkCanvas)
#include "tst_atk_canvas.moc"
