/*
 * Tests the graphics items that show nodes, their ports and the lines between them. Most tests
 * build items from the kind table with makeItem or placed, attach a ProbeNode that records the
 * calls an item makes on its node, and then drive the item through its actions, scene events or
 * connectPorts. The scene reports disconnects and removals through handlers, which the tests
 * replace to observe or carry out the change. Expected coordinates are written for scale 1.0
 * unless a test sets another one; the scale must be set before an item is made, since the geometry
 * is checked on items built afterwards.
 */
#include "atk/AtkNodeContext.h"
#include "atk/AtkParamNodeKinds.h"
#include "atkui/AtkItemKind.h"
#include "atkui/AtkNodeParamEditDialog.h"
#include "atkui/EditAtkNodeGroupDialog.h"
#include "atkui/EditAtkNodeNameDialog.h"
#include "atkui/GraphCanvas.h"
#include "atkui/NodeItems.h"
#include "platform/ScriptedPrompt.h"
#include "platform/UiScale.h"
#include "support/AtkParamFixture.h"
#include "values/ValueGroup.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGraphicsWidget>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionGraphicsItem>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

using namespace atk;

namespace {

// A plain node that records what its item asks of it.
class ProbeNode : public AtkNode
{
public:
    ProbeNode(int inputs, int outputs) : AtkNode(99, inputs, outputs) {}
    void showEditor() override { ++editorShown; }
    int groupId() const override { return group; }
    void setGroupId(int id) override { group = id; }
    // Keeps the whole history, so a test can look at the latest name the item passed on.
    void setName(const QString& title) override { names << title; }

    int editorShown = 0;
    int group = 0;
    QStringList names;
};

// Builds an item from its table entry, without a node or a scene. The kind must be in the table,
// because the entry is dereferenced directly. The caller owns the result until a scene takes it.
AtkNodeItem* makeItem(int kind)
{
    const atkui::AtkItemKindSpec* k = atkui::itemKindSpec(kind);
    return new AtkNodeItem(QString::fromLatin1(k->caption), kind, atkui::itemKindFill(kind),
                           atkui::itemKindBorder(kind), k->width, k->height, k->inputCount, k->outputCount,
                           k->embedEditor);
}

// An item of kind 24 (one input, one output, 100 x 50) with a probe node at (x, y).
AtkNodeItem* placed(QGraphicsScene& scene, double x, double y, std::shared_ptr<ProbeNode>* node = nullptr)
{
    // After addItem the scene owns the item, so callers do not delete it at the end. The item
    // shares ownership of the probe; the optional out parameter gives a test its own reference to
    // read the counters.
    AtkNodeItem* item = makeItem(24);
    auto n = std::make_shared<ProbeNode>(1, 1);
    item->setNode(n);
    item->setPos(x, y);
    scene.addItem(item);
    if (node)
        *node = n;
    return item;
}

using Points = QList<QPointF>;

// What an item draws over its bounding rectangle, on white.
QImage rendered(QGraphicsItem& item)
{
    const QRectF r = item.boundingRect();
    // Rounding up keeps a partly covered last row or column, and the minimum of 1 avoids a null
    // image, on which a painter cannot start.
    QImage image(std::max(1, int(std::ceil(r.width()))), std::max(1, int(std::ceil(r.height()))),
                 QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionGraphicsItem option;
    option.exposedRect = r;
    // Painting directly needs no scene or view. The painter is not translated, so this suits items
    // whose rectangle starts at the origin.
    item.paint(&painter, &option, nullptr);
    return image;
}

} // namespace

class TestAtkItems : public QObject
{
    Q_OBJECT
private slots:
    // Sets the scale before each test, so a test that leaves it at 1.5 does not disturb the next;
    // cleanupTestCase does the same after the last one.
    void init() { setUiScale(1.0); }
    void cleanupTestCase() { setUiScale(1.0); }

    void geometryFollowsTheKindAndScale()
    {
        std::unique_ptr<AtkNodeItem> item(makeItem(9));
        QCOMPARE(item->boundingRect(), QRectF(0, 0, 100, 100));
        QCOMPARE(item->inputCount(), 1);
        QCOMPARE(item->outputCount(), 3);
        // The values match whole-number slots: 100 / 3 = 33 high, centre at 33 / 2 = 16, minus the
        // radius 7 gives 9, and then 33 more per port. The x is 100 - 14 = 86, so the circles end
        // at the item's right edge.
        const int ys[] = {9, 42, 75};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(item->outputPort(i)->pos(), QPointF(86, ys[i]));
        QCOMPARE(item->outputPort(0)->rect(), QRectF(0, 0, 14, 14));
        QCOMPARE(item->inputPort(0)->pos(), QPointF(0, 50 - 7));
        // The body runs from x = 7 to 93, half a circle in from both sides, so the port circles
        // straddle its edges.
        QCOMPARE(item->body()->pos(), QPointF(7, 0));
        QCOMPARE(item->body()->boundingRect(), QRectF(0, 0, 86, 100));
        QCOMPARE(item->body()->fillColor(), QColor(237, 245, 255));
        QCOMPARE(item->body()->borderColor(), QColor(151, 195, 255));
        QCOMPARE(item->outputPort(0)->brush().color(), QColor(206, 206, 206));
        QCOMPARE(item->inputPort(0)->brush().color(), QColor(236, 236, 236));
        // The bar sits above, hidden and full.
        QVERIFY(!item->bar()->isVisible());
        QCOMPARE(item->bar()->pos(), QPointF(50 - 15, -8));
        QCOMPARE(item->bar()->value(), 100);
        QCOMPARE(item->title(), QString("CrossOver\n32->32"));
        QCOMPARE(item->caption(), item->title());

        // The scale applies to the item made next: 120 x 75 here is 80 x 50 at scale 1, and the
        // circle grows from 14 to 21.
        setUiScale(1.5);
        std::unique_ptr<AtkNodeItem> big(makeItem(1));
        QCOMPARE(big->boundingRect(), QRectF(0, 0, 120, 75));
        QCOMPARE(big->inputCount(), 0);
        QCOMPARE(big->outputCount(), 1);
        // c = 21: the circle sits at 75 / 2 - 21 / 2 = 37 - 10.
        QCOMPARE(big->outputPort(0)->pos(), QPointF(120 - 21, 27));
        QCOMPARE(big->body()->fillColor(), QColor(255, 241, 235));
    }

    void portAccessorsCheckTheIndex()
    {
        std::unique_ptr<AtkNodeItem> item(makeItem(8));
        // Kind 8 has one input and two outputs, so these are the first indexes past the end and
        // one below zero. Port access throws for them, whereas setting a label for a port that
        // does not exist is silently dropped.
        QVERIFY_EXCEPTION_THROWN(item->outputPort(2), std::out_of_range);
        QVERIFY_EXCEPTION_THROWN(item->inputPort(-1), std::out_of_range);
        QVERIFY_EXCEPTION_THROWN(item->inputPort(1), std::out_of_range);
        item->setOutputLabel(0, "L");
        item->setOutputLabel(1, "H");
        item->setOutputLabel(2, "X"); // ignored
        item->setInputLabel(5, "Y");  // ignored
        QCOMPARE(int(item->portLabels().size()), 2);
        QCOMPARE(item->portLabels()[1]->toPlainText(), QString("H"));
        // Left of and above the circle's centre.
        const QPointF centre = item->outputPort(1)->pos() + QPointF(7, 7);
        QVERIFY(item->portLabels()[1]->pos().x() < centre.x());
        QVERIFY(item->portLabels()[1]->pos().y() < centre.y());
    }

    void titleShowsTheGroupInHex()
    {
        std::unique_ptr<AtkNodeItem> item(makeItem(24));
        auto node = std::make_shared<ProbeNode>(1, 1);
        item->setNode(node);
        // The link goes both ways: setNode also tells the node which item shows it. The cast makes
        // both sides the same pointer type for QCOMPARE.
        QCOMPARE(node->item(), static_cast<AtkNodeItemHooks*>(item.get()));
        item->setTitle("title");
        QCOMPARE(item->titleItem()->toPlainText(), QString("title"));
        item->setGroupId(0x1A);
        QCOMPARE(node->group, 0x1A);
        QCOMPARE(item->titleItem()->toPlainText(), QString("title\n(0x001a)"));
        // The node is given the text as shown, with the suffix, while title() keeps the bare one.
        // Mixing them up would add another suffix at the next change.
        QCOMPARE(node->names.last(), QString("title\n(0x001a)"));
        // The stored title never carries the suffix.
        QCOMPARE(item->title(), QString("title"));
        // Four hex digits are a minimum width, not a limit: 0x1a is padded to 001a, and 0x12345
        // keeps its five digits.
        item->setGroupId(0x12345);
        QCOMPARE(item->titleItem()->toPlainText(), QString("title\n(0x12345)"));
        // Centred.
        const double w = item->titleItem()->boundingRect().width();
        QCOMPARE(item->titleItem()->pos().x(), 50 - w / 2);
    }

    // Titles and port letters look exactly as a QGraphicsTextItem of the same text shows
    // it: same size (the title is centred and the embedded editor placed by it) and
    // the same pixels, when made with the text and when the text changes later.
    void textLooksAsATextItemShowsIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("caption") << "Split\n16->16";
        QTest::newRow("group suffix") << "title\n(0x001a)";
        QTest::newRow("three lines") << "Gain16\n16->16\n(0x001a)";
        QTest::newRow("letter") << "H";
        QTest::newRow("long") << "a title of many words that a user typed in the readme dialog";
        QTest::newRow("accents and CJK") << QString::fromUtf8("H\xc3\xb6hen \xe4\xb8\xad\xe6\x96\x87");
        QTest::newRow("right to left") << QString::fromUtf8("left\n\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 x");
        QTest::newRow("CRLF and CR") << "one\r\ntwo\rthree";
        QTest::newRow("line separator") << (QString("one") + QChar(QChar::LineSeparator) + "two");
        QTest::newRow("tab") << "a\tb";
        QTest::newRow("empty lines") << "\n\nx\n";
        QTest::newRow("empty") << "";
    }

    void textLooksAsATextItemShowsIt()
    {
        QFETCH(QString, text);
        QGraphicsTextItem reference;
        reference.setPlainText(text);
        AtkTextItem changed(QStringLiteral("Mixer\n16->16"));
        // Drawing the old text first means that anything remembered from it, size or picture, must
        // be dropped by setPlainText for the comparison to pass.
        rendered(changed); // drawn once with the old text
        changed.setPlainText(text);
        QCOMPARE(changed.boundingRect(), reference.boundingRect());
        // The text comes back exactly as given, CR and line separator included, whereas a
        // QGraphicsTextItem would return plain line feeds.
        QCOMPARE(changed.toPlainText(), text);
        const QImage expected = rendered(reference);
        QCOMPARE(rendered(changed), expected);
        // Two blank images would compare equal, so rows with visible characters must also prove
        // that something was drawn. The empty row is exempt.
        if (!text.trimmed().isEmpty()) {
            QImage blank(expected.size(), expected.format());
            blank.fill(Qt::white);
            QVERIFY(expected != blank); // the comparison is about drawn text
        }
        if (!text.isEmpty()) {
            AtkTextItem made(text);
            QCOMPARE(made.boundingRect(), reference.boundingRect());
            QCOMPARE(rendered(made), expected);
        }
    }

    // Sizes are remembered per text; a new application font measures anew.
    void textFollowsTheApplicationFont()
    {
        const QFont original = QApplication::font();
        const QString text = QStringLiteral("Split\n16->16");
        // Made under the old font, so a size remembered for this text exists when the same text is
        // measured again in the doubled font.
        AtkTextItem before(text);
        QFont big = original;
        big.setPointSizeF(original.pointSizeF() * 2);
        QApplication::setFont(big);
        QGraphicsTextItem reference;
        reference.setPlainText(text);
        AtkTextItem after(text);
        // The results are collected while the big font is set and compared after it is restored. A
        // failing QCOMPARE returns at once and would otherwise leave the big font to the following
        // tests.
        const QRectF afterRect = after.boundingRect();
        const QImage afterImage = rendered(after), expected = rendered(reference);
        QApplication::setFont(original);
        QCOMPARE(afterRect, reference.boundingRect());
        QVERIFY(afterRect.height() > before.boundingRect().height());
        QCOMPARE(afterImage, expected);
    }

    void editGroupAndReadmeGoThroughTheirDialogs()
    {
        ScriptedPrompt prompt;
        std::unique_ptr<AtkNodeItem> item(makeItem(24));
        auto node = std::make_shared<ProbeNode>(1, 1);
        node->group = 0x10;
        item->setNode(node);
        // QVERIFY cannot be used in here, as it returns without a value. A missing box or a wrong
        // start value rejects the dialog instead, and the check of the group id after the trigger
        // then fails.
        prompt.answerDialog([](QDialog* d) {
            auto* box = d->findChild<QSpinBox*>("boxGroupId");
            if (!box || box->value() != 0x10)
                return int(QDialog::Rejected);
            box->setValue(0x1a);
            return int(QDialog::Accepted);
        });
        item->editGroupAction()->trigger();
        QCOMPARE(node->group, 0x1a);
        QCOMPARE(item->titleItem()->toPlainText(), QString("Gain16\n16->16\n(0x001a)"));

        prompt.answerDialog([](QDialog* d) {
            auto* edit = d->findChild<QPlainTextEdit*>("editReadme");
            // The dialog must start with the stored title. If it offered the shown text, the group
            // suffix would become part of the title on accepting.
            if (!edit || edit->toPlainText() != "Gain16\n16->16")
                return int(QDialog::Rejected);
            edit->setPlainText("left\nchannel");
            return int(QDialog::Accepted);
        });
        item->changeReadmeAction()->trigger();
        QCOMPARE(item->title(), QString("left\nchannel"));
        QCOMPARE(item->titleItem()->toPlainText(), QString("left\nchannel\n(0x001a)"));

        // Cancelled: nothing changes.
        prompt.answerDialog([](QDialog* d) {
            d->findChild<QSpinBox*>("boxGroupId")->setValue(3);
            return int(QDialog::Rejected);
        });
        item->editGroup();
        QCOMPARE(node->group, 0x1a);
    }

    void routing_data()
    {
        QTest::addColumn<QPointF>("fromPos");
        QTest::addColumn<QPointF>("toPos");
        QTest::addColumn<Points>("expected");
        // Kind 24 items: output circle at (86, 18), input circle at (0, 18); c = 14, g = 3.
        QTest::newRow("straight") << QPointF(0, 0) << QPointF(200, 0)
                                  << Points{{100, 25}, {200, 25}};
        // A line starts at the output's right edge, (86 + 14, 18 + 7) = (100, 25), and ends at the
        // input's left edge, here (200, 40 + 25) = (200, 65). It turns halfway, at (100 + 200) / 2
        // = 150.
        QTest::newRow("dog-leg at mid x") << QPointF(0, 0) << QPointF(200, 40)
                                          << Points{{100, 25}, {150, 25}, {150, 65}, {200, 65}};
        // The ends are 6 apart, exactly twice g, so the middle at 103 leaves a stub of 3 on either
        // side and the simple dog-leg still fits.
        QTest::newRow("ends one above the other") << QPointF(0, 0) << QPointF(106, 40)
                                                  << Points{{100, 25}, {103, 25}, {103, 65}, {106, 65}};
        // The target lies to the left, so the line steps out by 3 to x = 403, crosses back and
        // enters from x = -3. The crossing is midway between the upper item's bottom, 50, and the
        // lower one's top, 200: y = 125.
        QTest::newRow("backward, input node below: through the gap")
            << QPointF(300, 0) << QPointF(0, 200)
            << Points{{400, 25}, {403, 25}, {403, 125}, {-3, 125}, {-3, 225}, {0, 225}};
        QTest::newRow("backward, input node above: through the gap")
            << QPointF(300, 200) << QPointF(0, 0)
            << Points{{400, 225}, {403, 225}, {403, 125}, {-3, 125}, {-3, 25}, {0, 25}};
        // The items span y 0 to 50 and 20 to 70, which leaves no gap to pass through. The line
        // goes over both instead, 3 above the higher top: y = -3.
        QTest::newRow("backward, overlapping: above both")
            << QPointF(300, 0) << QPointF(0, 20)
            << Points{{400, 25}, {403, 25}, {403, -3}, {-3, -3}, {-3, 45}, {0, 45}};
    }

    void routing()
    {
        QFETCH(QPointF, fromPos);
        QFETCH(QPointF, toPos);
        QFETCH(Points, expected);
        AudioToolkitScene scene;
        AtkNodeItem* a = placed(scene, fromPos.x(), fromPos.y());
        AtkNodeItem* b = placed(scene, toPos.x(), toPos.y());
        scene.connectPorts(a, 0, b, 0);
        // The output port holds the line that connectPorts made; a missing one must stop the test
        // before it is dereferenced.
        ConnCircleArrowItem* arrow = a->outputPort(0)->arrow();
        QVERIFY(arrow);
        QCOMPARE(arrow->routePoints(), expected);
        QPainterPath path(expected.first());
        for (int i = 1; i < expected.size(); ++i)
            path.lineTo(expected[i]);
        QCOMPARE(arrow->path(), path);
        QCOMPARE(arrow->pen().width(), 2);
        QCOMPARE(arrow->pen().capStyle(), Qt::RoundCap);
        // The line and its ports cover what a plain path or ellipse item with their
        // pens would: the scene repaints and indexes by it.
        QGraphicsPathItem plainLine(path);
        // The pen has to match, because the pen's width is part of the bounding rectangle. A
        // smaller rectangle would leave traces of the line when it moves.
        plainLine.setPen(arrow->pen());
        QCOMPARE(arrow->boundingRect(), plainLine.boundingRect());
        for (ConnCircleItem* port : {a->outputPort(0), b->inputPort(0)}) {
            QGraphicsEllipseItem plainCircle(port->rect());
            plainCircle.setPen(port->pen());
            QCOMPARE(port->boundingRect(), plainCircle.boundingRect());
        }
    }

    void theLineFollowsAMovedNode()
    {
        AudioToolkitScene scene;
        AtkNodeItem* a = placed(scene, 0, 0);
        AtkNodeItem* b = placed(scene, 200, 0);
        scene.connectPorts(a, 0, b, 0);
        b->setPos(200, 40);
        QCOMPARE(a->outputPort(0)->arrow()->routePoints(), (Points{{100, 25}, {150, 25}, {150, 65}, {200, 65}}));
        QCOMPARE(b->unscaledX(), 200);
        QCOMPARE(b->unscaledY(), 40);
        // The port lines up with its peer.
        b->inputPort(0)->alignToPeer();
        QCOMPARE(b->pos(), QPointF(200, 0));
        b->setPos(200, 40);
        a->outputPort(0)->alignToPeer();
        QCOMPARE(a->pos(), QPointF(0, 40));
        // The port's own action does the same.
        b->setPos(200, 10);
        QCOMPARE(b->inputPort(0)->alignAction()->text(), QString("align"));
        b->inputPort(0)->alignAction()->trigger();
        QCOMPARE(b->pos(), QPointF(200, 40));
    }

    void positionsAreKeptUnscaled()
    {
        setUiScale(1.5);
        AudioToolkitScene scene;
        AtkNodeItem* a = placed(scene, 0, 0);
        a->setPos(31, -16);
        QCOMPARE(a->unscaledX(), 20); // 20.67 truncated
        // -16 / 1.5 is -10.67 and becomes -10, so truncation goes towards zero and not down to
        // -11.
        QCOMPARE(a->unscaledY(), -10);
        // 7 * 1.5 = 10.5 has to be kept as a fraction: cut to 10 it would read back as 6.
        a->setUnscaledPos(7, 8);
        QCOMPARE(a->unscaledX(), 7);
    }

    void alignUp_data()
    {
        QTest::addColumn<QList<QPointF>>("others");
        QTest::addColumn<double>("expectedX");
        // This item stands at (100, 100); the gap is 8 and the search distance 200.
        QTest::newRow("only 5 higher") << QList<QPointF>{{105, 95}} << 100.0;
        QTest::newRow("exactly the gap higher") << QList<QPointF>{{105, 92}} << 100.0;
        QTest::newRow("250 to the side") << QList<QPointF>{{350, 0}} << 100.0;
        QTest::newRow("200 to the side") << QList<QPointF>{{300, 0}} << 100.0;
        QTest::newRow("below") << QList<QPointF>{{110, 200}} << 100.0;
        // Nearest is judged by x alone: the distances are 50, 20 and 70, so 120 wins. By
        // straight-line distance (150, 50) would be closer, about 71 against 82.
        QTest::newRow("nearest wins") << QList<QPointF>{{150, 50}, {120, 20}, {30, 0}} << 120.0;
        // Both candidates are 20 to the side, and the one placed first keeps its place.
        QTest::newRow("first of a tie") << QList<QPointF>{{120, 20}, {80, 0}} << 120.0;
    }

    void alignUp()
    {
        QFETCH(QList<QPointF>, others);
        QFETCH(double, expectedX);
        AudioToolkitScene scene;
        AtkNodeItem* self = placed(scene, 100, 100);
        for (const QPointF& p : others)
            placed(scene, p.x(), p.y());
        self->alignUpAction()->trigger();
        // Aligning takes over the x of the chosen item; y must stay at 100.
        QCOMPARE(self->pos(), QPointF(expectedX, 100));
    }

    void menuRules()
    {
        AudioToolkitScene scene;
        bool editable = true;
        scene.setEditableHandler([&] { return editable; });
        std::shared_ptr<ProbeNode> node;
        AtkNodeItem* item = placed(scene, 0, 0, &node);
        QCOMPARE(item->menuActions(), QList<QAction*>{item->editAction()});
        QVERIFY(item->removeAction()->isEnabled());
        editable = false;
        // The call is made for its side effect: the remove action's enabled state is refreshed
        // from the editable handler when the menu is gathered, not when the variable changes.
        item->menuActions();
        QVERIFY(!item->removeAction()->isEnabled());
        QCOMPARE(item->editAction()->text(), QString("edit"));
        // The graph is still not editable here, yet the node's editor opens: the handler governs
        // removal, not editing.
        item->editAction()->trigger();
        QCOMPARE(node->editorShown, 1);

        QGraphicsSceneMouseEvent click(QEvent::GraphicsSceneMouseDoubleClick);
        click.setButton(Qt::LeftButton);
        // Sent through the scene, the event takes the route of a real double click and must reach
        // the same showEditor as the action.
        scene.sendEvent(item, &click);
        QCOMPARE(node->editorShown, 2);

        // An item with an embedded editor offers nothing and ignores a double click.
        AtkNodeItem* embedded = makeItem(50);
        auto probe = std::make_shared<ProbeNode>(1, 1);
        embedded->setNode(probe);
        scene.addItem(embedded);
        QVERIFY(embedded->editorFrame());
        QVERIFY(embedded->menuActions().isEmpty());
        QGraphicsSceneContextMenuEvent menu(QEvent::GraphicsSceneContextMenu);
        scene.sendEvent(embedded, &menu); // returns at once: no menu to run
        QGraphicsSceneMouseEvent click2(QEvent::GraphicsSceneMouseDoubleClick);
        click2.setButton(Qt::LeftButton);
        scene.sendEvent(embedded, &click2);
        QCOMPARE(probe->editorShown, 0);
    }

    void removeFromSceneDisconnectsFirst()
    {
        AudioToolkitScene scene;
        QStringList calls;
        // Both handlers write to one list, so the order between disconnects and the removal can be
        // checked, not just that they happened.
        scene.setDisconnectHandler([&](ConnCircleItem* from, ConnCircleItem* to) {
            calls << QString("disconnect %1->%2").arg(from->index()).arg(to->index());
        });
        scene.setRemoveNodeHandler([&](AtkNodeItem* item) { calls << QString("remove %1").arg(item->kind()); });
        AtkNodeItem* a = placed(scene, 0, 0);
        AtkNodeItem* b = makeItem(9);
        // The probe's port counts match kind 9, which has one input and three outputs; output 2 is
        // used below.
        b->setNode(std::make_shared<ProbeNode>(1, 3));
        b->setPos(200, 0);
        scene.addItem(b);
        AtkNodeItem* c = placed(scene, 400, 0);
        scene.connectPorts(a, 0, b, 0);
        scene.connectPorts(b, 2, c, 0);
        // scene.items() also returns child items such as ports and bodies, so the expected number
        // is three nodes, two lines and the children of the three nodes.
        QCOMPARE(scene.items().size(), 3 * 1 + 2 + int(a->childItems().size() + b->childItems().size() +
                                                       c->childItems().size()));
        std::weak_ptr<AtkNode> node = b->node();
        b->removeAction()->trigger();
        // The input's line goes first, then the one at output 2, and the remove handler comes
        // last, when the node has no connections left.
        QCOMPARE(calls, (QStringList{"disconnect 0->0", "disconnect 2->0", "remove 9"}));
        // The test holds just a weak reference, so this shows that removing the item releases its
        // node.
        QVERIFY(node.expired());
        QVERIFY(!a->outputPort(0)->arrow());
        QVERIFY(!c->inputPort(0)->arrow());
        // Only the two remaining items and their children are left: no lines.
        for (QGraphicsItem* i : scene.items())
            QVERIFY(!dynamic_cast<ConnCircleArrowItem*>(i));
    }

    void disconnectArrowDiscardsTheLine()
    {
        AudioToolkitScene scene;
        int disconnects = 0;
        scene.setDisconnectHandler([&](ConnCircleItem*, ConnCircleItem*) { ++disconnects; });
        AtkNodeItem* a = placed(scene, 0, 0);
        AtkNodeItem* b = placed(scene, 200, 0);
        scene.connectPorts(a, 0, b, 0);
        // Asked at the input end, the disconnect must clear the output end as well and call the
        // handler once for the line, not once per port.
        b->inputPort(0)->disconnectAction()->trigger();
        QCOMPARE(disconnects, 1);
        QVERIFY(!a->outputPort(0)->arrow());
        QVERIFY(!b->inputPort(0)->arrow());
        b->inputPort(0)->disconnectArrow(); // nothing left to do
        QCOMPARE(disconnects, 1);
    }

    void deletingAConnectedItemDetachesItsLine()
    {
        AudioToolkitScene scene;
        AtkNodeItem* a = placed(scene, 0, 0);
        AtkNodeItem* b = placed(scene, 200, 0);
        scene.connectPorts(a, 0, b, 0);
        ConnCircleArrowItem* arrow = a->outputPort(0)->arrow();
        // Deleting the item directly bypasses the disconnect path. The line object stays in the
        // scene, so its pointer to the lost port must become null and its route empty; otherwise a
        // later repaint would follow a dangling pointer.
        delete b;
        QCOMPARE(arrow->to(), static_cast<ConnCircleItem*>(nullptr));
        QVERIFY(arrow->routePoints().isEmpty());
        delete a;
        QCOMPARE(arrow->from(), static_cast<ConnCircleItem*>(nullptr));
    }

    void bypassColoursReachTheBody()
    {
        std::unique_ptr<AtkNodeItem> item(makeItem(24));
        item->setColor(QColor(246, 246, 246), QColor(184, 184, 184));
        QCOMPARE(item->color(), QColor(246, 246, 246));
        QCOMPARE(item->body()->borderColor(), QColor(184, 184, 184));
    }

    // The embedded editor belongs to the proxy alone: removing the item deletes it
    // once, and the node does not delete it again.
    void removingAnItemWithAnEmbeddedEditor_data()
    {
        QTest::addColumn<bool>("throughScene");
        QTest::newRow("removeFromScene") << true;
        QTest::newRow("scene destroyed") << false;
    }

    void removingAnItemWithAnEmbeddedEditor()
    {
        QFETCH(bool, throughScene);
        atkfixture::Graph g;
        auto scene = std::make_unique<AudioToolkitScene>();
        auto ctx = g.ctx;
        // The connections are dropped before the node leaves the context. The handler holds its
        // own copy of ctx, so it does not depend on the local variable.
        scene->setRemoveNodeHandler([ctx](AtkNodeItem* item) {
            item->node()->disconnectAll();
            ctx->removeNode(item->node());
        });
        AtkNodeItem* item = makeItem(50);
        auto node = g.ctx->createNode<AtkDacPgaNode>(0);
        std::weak_ptr<AtkNode> weak = node;
        item->setNode(node);
        scene->addItem(item);
        // Becomes null when the widget is destroyed, which makes the later isNull() check possible
        // without touching a deleted object.
        QPointer<QWidget> dialog = node->dialog();
        QVERIFY(dialog);
        QVERIFY(item->editorProxy());
        QCOMPARE(item->editorProxy()->widget(), dialog.data());
        QCOMPARE(item->editorFrame()->geometry().width(), qreal(dialog->width()));
        // The frame is centred on x = 350: its left edge is half the dialog's width before that,
        // in whole pixels.
        QCOMPARE(item->editorFrame()->geometry().x(), qreal(350 - dialog->width() / 2));
        QVERIFY(dialog->minimumHeight() >= 450 - 14 - int(item->titleItem()->boundingRect().height()));
        // isVisibleTo asks whether the button would show if the dialog did, so the answer does not
        // depend on the dialog being on screen.
        QVERIFY(!static_cast<AtkNodeParamEditDialog*>(dialog.data())->closeButton()->isVisibleTo(dialog));
        int destroyed = 0;
        connect(dialog, &QObject::destroyed, this, [&] { ++destroyed; });
        // From here the context and the item hold the node. This local reference would otherwise
        // keep it alive and make the expired() check fail.
        node.reset();
        if (throughScene) {
            item->removeFromScene();
        } else {
            // Destroying the scene does not stand in for removeFromScene here, so the node is
            // taken out of the context by hand. The item still holds it until the scene goes.
            g.ctx->removeNode(weak.lock());
            scene.reset();
        }
        // Counted rather than just tested: the proxy deletes the widget, and the node, which also
        // knows the dialog, must not do so again.
        QCOMPARE(destroyed, 1);
        QVERIFY(dialog.isNull());
        QVERIFY(weak.expired());
        QVERIFY(g.ctx->nodes().empty());
    }
};

QTEST_MAIN(TestAtkItems)
#include "tst_atk_items.moc"
