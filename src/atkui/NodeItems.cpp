/*
 * Draws the audio node graph with Qt graphics items and keeps nodes, ports and connection lines
 * consistent with each other. A node item creates its bar, body, ports, title and optional editor
 * frame as child items, so they move and are deleted with it; setNode then attaches the graph node
 * and its embedded editor. A line and its two ports hold plain pointers to each other, and
 * whichever is destroyed first clears the pointers to itself. Moving a node item on the scene
 * records its unscaled position and re-routes its lines. Removing one cuts its lines first, then
 * tells the scene, and deletes the item last.
 */
#include "atkui/NodeItems.h"

#include "atk/AtkNode.h"
#include "atkui/EditAtkNodeGroupDialog.h"
#include "atkui/EditAtkNodeNameDialog.h"
#include "atkui/GraphCanvas.h"
#include "platform/Prompt.h"
#include "platform/UiScale.h"
#include "widgets/ShellGlobals.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDialog>
#include <QFontMetrics>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsWidget>
#include <QHash>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

// The translation context is the fixed string "AtkNodeItem", so the port actions' texts are looked
// up there too, not under the port class.
QString itemText(const char* text)
{
    return QCoreApplication::translate("AtkNodeItem", text);
}

const QColor kInputPortColor(236, 236, 236);
const QColor kOutputPortColor(206, 206, 206);

// The margin a text document leaves around its text.
constexpr double kTextMargin = 4;

// The action in slot, made and wired when first asked for.
template <typename Slot>
QAction* lazyAction(std::unique_ptr<QAction>& action, const char* text, Slot onTriggered)
{
    // The action is also the connection's context object, and a member of the item captured by the
    // handler owns it. The connection therefore ends with the action and cannot call into an item
    // that is gone.
    if (!action) {
        action = std::make_unique<QAction>(itemText(text));
        QObject::connect(action.get(), &QAction::triggered, action.get(), onTriggered);
    }
    return action.get();
}

struct LineSize
{
    double width = 0;
    double height = 0;
};

// One paragraph laid out without wrapping: its widest line and the height of its lines.
// Titles repeat their lines (captions, group suffixes), so sizes are kept per font.
LineSize paragraphSize(const QString& paragraph, const QFont& font, const QString& fontKey)
{
    // Keyed by the font's description, not a QFont: a font kept in a static would
    // outlive the application's font cache.
    struct Cache
    {
        QString fontKey;
        QHash<QString, LineSize> sizes;
    };
    // The cache serves one font at a time. Another font key, or more than 4096 stored paragraphs,
    // empties it completely before the lookup, which bounds its memory without tracking which
    // entries are old.
    thread_local Cache cache;
    if (cache.fontKey != fontKey || cache.sizes.size() > 4096) {
        cache.fontKey = fontKey;
        cache.sizes.clear();
    }
    const auto found = cache.sizes.constFind(paragraph);
    if (found != cache.sizes.constEnd())
        return *found;
    LineSize size;
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    // Even without wrapping, a paragraph can hold several lines, since a line separator character
    // still breaks it; hence the widest line and the sum of heights. An empty paragraph yields one
    // line, so blank lines in a title keep their height.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line has no measurements until it is given a width. This one is too large to limit
        // anything, and naturalTextWidth then reports what the text really uses.
        line.setLineWidth(1e9);
        size.width = std::max(size.width, line.naturalTextWidth());
        size.height += line.height();
    }
    layout.endLayout();
    cache.sizes.insert(paragraph, size);
    return size;
}

// The size a text document gives plain text: its paragraphs one under the other, inside
// the document margin.
QSizeF plainTextSize(const QString& text, const QFont& font)
{
    const QString fontKey = font.key();
    double width = 0, height = 0;
    int start = 0;
    // The bound is inclusive so that a trailing break counts as an empty last paragraph. For "a\n"
    // (size 2) the first pass ends at 1 and sets start to 2, and the second pass measures the
    // empty paragraph at 2. Empty text likewise gives one paragraph.
    while (start <= text.size()) {
        // Paragraphs end where a text document starts a new block.
        int end = start;
        while (end < text.size() && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r')
               && text.at(end) != QChar::ParagraphSeparator)
            ++end;
        const LineSize size = paragraphSize(text.mid(start, end - start), font, fontKey);
        width = std::max(width, size.width);
        height += size.height;
        // A carriage return followed by a line feed is one break. In "a\r\nb" end moves from 1 to
        // 2, so the next paragraph starts at 3 with "b"; without this step an empty paragraph
        // would be counted between them.
        if (end + 1 < text.size() && text.at(end) == QLatin1Char('\r') && text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return QSizeF(width + 2 * kTextMargin, height + 2 * kTextMargin);
}

} // namespace

// --- Text -----------------------------------------------------------------------

AtkTextItem::AtkTextItem(const QString& text, QGraphicsItem* parent) : QGraphicsItem(parent), m_text(text)
{
    // Like a text item made with no text, an empty one takes no room until text is set.
    if (!text.isEmpty())
        m_rect = QRectF(QPointF(0, 0), plainTextSize(text, m_font));
}

AtkTextItem::~AtkTextItem() = default;

void AtkTextItem::setPlainText(const QString& text)
{
    // Equal text is skipped only when a size exists. An item made with empty text has no valid
    // rectangle, so setting empty text on it still goes on and gives it the height of one line.
    // The early return also keeps the old font, even if the default font has changed since.
    if (text == m_text && m_rect.isValid())
        return;
    m_font = QFont();
    const QRectF rect(QPointF(0, 0), plainTextSize(text, m_font));
    // The scene must be told before m_rect changes, because it still needs the old rectangle to
    // update its index and repaint the area being left.
    if (rect != m_rect)
        prepareGeometryChange();
    m_text = text;
    m_rect = rect;
    // The cached document holds the old text and font; dropping it makes the next paint build a
    // new one.
    m_document.reset();
    update();
}

void AtkTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    if (m_rect.isEmpty())
        return;
    if (!m_document) {
        m_document = std::make_unique<QTextDocument>();
        m_document->setDefaultFont(m_font);
        m_document->setPlainText(m_text);
    }
    QAbstractTextDocumentLayout::PaintContext context;
    painter->save();
    // The clip in the context lets the layout skip blocks outside the exposed rectangle, while the
    // painter's clip cuts those partly inside. The surrounding save and restore keep that clip
    // from reaching whatever is painted next.
    if (option && option->exposedRect.isValid()) {
        painter->setClipRect(option->exposedRect, Qt::IntersectClip);
        context.clip = option->exposedRect;
    }
    m_document->documentLayout()->draw(painter, context);
    painter->restore();
}

// --- Body -----------------------------------------------------------------------

AtkNodeBodyItem::AtkNodeBodyItem(const QColor& fill, const QColor& border, int width, int height,
                                 QGraphicsItem* parent)
    : QGraphicsItem(parent), m_fillColor(fill), m_borderColor(border), m_width(width), m_height(height)
{
}

AtkNodeBodyItem::~AtkNodeBodyItem() = default;

QRectF AtkNodeBodyItem::boundingRect() const
{
    return QRectF(0, 0, m_width, m_height);
}

void AtkNodeBodyItem::setColors(const QColor& fill, const QColor& border)
{
    m_fillColor = fill;
    m_borderColor = border;
    update();
}

void AtkNodeBodyItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setPen(QPen(m_borderColor, 1, Qt::SolidLine, Qt::SquareCap));
    painter->setBrush(m_fillColor);
    const int r = atkBodyCornerRadius();
    painter->drawRoundedRect(boundingRect(), r, r);
}

// --- Bar ------------------------------------------------------------------------

AtkBarItem::AtkBarItem(const QColor& fill, const QColor& line, int width, int height, int minimum, int maximum,
                       QGraphicsItem* parent)
    : QGraphicsItem(parent), m_fillColor(fill), m_lineColor(line), m_width(width), m_height(height),
      m_minimum(minimum), m_maximum(maximum), m_value(minimum)
{
}

AtkBarItem::~AtkBarItem() = default;

QRectF AtkBarItem::boundingRect() const
{
    return QRectF(0, 0, m_width, m_height);
}

void AtkBarItem::setValue(int value)
{
    // The value affects only what is painted, not boundingRect, so a repaint is enough and no
    // geometry change has to be announced.
    m_value = value;
    update();
}

void AtkBarItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setPen(Qt::white);
    painter->setBrush(Qt::white);
    painter->drawRect(boundingRect());
    // An empty range would divide by zero below; the bar then stays plain white.
    if (m_maximum == m_minimum)
        return;
    // The filled width is the value's share of the range. With a range of 0 to 100, a width of 80
    // and a value of 25 it is 25 * 80 / 100 = 20.
    const double part = double(m_value - m_minimum) * m_width / (m_maximum - m_minimum);
    painter->setPen(QPen(m_lineColor, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(m_fillColor);
    painter->drawRect(QRectF(0, 0, part, m_height));
}

// --- Port circle ----------------------------------------------------------------

ConnCircleItem::ConnCircleItem(int index, int direction, QGraphicsItem* nodeItem)
    : QGraphicsEllipseItem(nodeItem), m_index(index), m_direction(direction),
      m_nodeItem(dynamic_cast<AtkNodeItem*>(nodeItem))
{
    // The circle starts at the item's own origin, so the port's position is its top left corner.
    // routePoints and addPortLabel rely on this when they add half the circle size to reach the
    // centre.
    const int c = connCircleSize();
    setRect(0, 0, c, c);
    setBrush(direction == Input ? kInputPortColor : kOutputPortColor);
    setPen(m_normalPen);
}

QAction* ConnCircleItem::disconnectAction()
{
    return lazyAction(m_disconnectAction, "disconnect", [this] { disconnectArrow(); });
}

QAction* ConnCircleItem::alignAction()
{
    return lazyAction(m_alignAction, "align", [this] { alignToPeer(); });
}

ConnCircleItem::~ConnCircleItem()
{
    // The line outlives the port with this end set to null, and its route is then empty.
    if (m_arrow)
        m_arrow->detach(this);
}

QRectF ConnCircleItem::boundingRect() const
{
    // The pen is centred on the outline, so half its width lies outside: a pen of width 1 adds 0.5
    // on each side, and no pen adds nothing.
    const double half = pen().style() == Qt::NoPen ? 0.0 : pen().widthF() / 2;
    return rect().adjusted(-half, -half, half, half);
}

void ConnCircleItem::disconnectArrow()
{
    // The pointer is copied because clearing the ports below also clears m_arrow, and the line
    // must still be deleted afterwards. Off an AudioToolkitScene no graph connection is touched
    // and only the line goes. A port without a line returns at once, so callers need not check.
    ConnCircleArrowItem* arrow = m_arrow;
    if (!arrow)
        return;
    ConnCircleItem* from = arrow->from();
    ConnCircleItem* to = arrow->to();
    if (auto* canvas = dynamic_cast<AudioToolkitScene*>(scene()))
        canvas->disconnectPorts(from, to);
    if (from)
        from->setArrow(nullptr);
    if (to)
        to->setArrow(nullptr);
    // Deleting takes it off the scene; the scene then drops it from its index in bulk.
    delete arrow;
}

void ConnCircleItem::alignToPeer()
{
    if (!m_arrow || !m_arrow->from() || !m_arrow->to() || !parentItem())
        return;
    const double fromY = m_arrow->from()->scenePos().y();
    const double toY = m_arrow->to()->scenePos().y();
    // The distance runs from this port to its peer, whichever end this one is. An output at y 40
    // with its input at y 100 gives 60, so this port's node item moves down by 60 and the peer
    // stays where it is.
    const double dy = m_direction == Output ? toY - fromY : fromY - toY;
    parentItem()->moveBy(0, dy);
}

// Not calling the base class leaves the event accepted, so a right click on a port stops here and
// does not open the menu of the node item underneath.
void ConnCircleItem::contextMenuEvent(QGraphicsSceneContextMenuEvent*) {}

void ConnCircleItem::hoverEnterEvent(QGraphicsSceneHoverEvent*) {}

void ConnCircleItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    setPen(m_normalPen);
}

// --- Connection line ------------------------------------------------------------

ConnCircleArrowItem::ConnCircleArrowItem(ConnCircleItem* from, ConnCircleItem* to, QGraphicsItem* parent)
    : QGraphicsPathItem(parent), m_from(from), m_to(to)
{
    // The constructor does not register the line with its ports; setArrow has to be called on both
    // for them to know it. The round cap and join chosen here let boundingRect take its short way.
    setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

ConnCircleArrowItem::~ConnCircleArrowItem()
{
    // A port is cleared only if it still points at this line, since it may have been given another
    // one, or none, in the meantime.
    for (ConnCircleItem* port : {m_from, m_to})
        if (port && port->arrow() == this)
            port->setArrow(nullptr);
}

void ConnCircleArrowItem::detach(ConnCircleItem* port)
{
    if (m_from == port)
        m_from = nullptr;
    if (m_to == port)
        m_to = nullptr;
}

QRectF ConnCircleArrowItem::boundingRect() const
{
    const QPen& p = pen();
    // Half the pen's width is enough only for round caps and joins. Square caps and mitred corners
    // reach further, and a cosmetic pen's width is not in item units, so those cases go to the
    // base class.
    if (p.capStyle() != Qt::RoundCap || p.joinStyle() != Qt::RoundJoin || p.isCosmetic())
        return QGraphicsPathItem::boundingRect();
    if (path().isEmpty())
        return QRectF();
    const double half = p.style() == Qt::NoPen ? 0.0 : p.widthF() / 2;
    return path().controlPointRect().adjusted(-half, -half, half, half);
}

QList<QPointF> ConnCircleArrowItem::routePoints() const
{
    // Without both ends there is no route, and updatePath turns the empty list into an empty path.
    if (!m_from || !m_to)
        return {};
    const double c = connCircleSize();
    const double g = connArrowGap();
    const QPointF a = m_from->scenePos();
    const QPointF b = m_to->scenePos();
    // The line leaves the right edge of the output circle and enters the left edge of the input
    // circle, both at mid height. p1 and p2 lie one gap outside those edges. With c 10, g 20 and
    // ports at (100, 50) and (200, 90), s is (110, 55), p1 (130, 55), p2 (180, 95) and e (200,
    // 95).
    const QPointF s(a.x() + c, a.y() + c / 2);
    const QPointF p1(a.x() + c + g, a.y() + c / 2);
    const QPointF p2(b.x() - g, b.y() + c / 2);
    const QPointF e(b.x(), b.y() + c / 2);
    if (p2.x() > p1.x()) {
        if (p1.y() == p2.y())
            return {s, e};
        // The vertical part runs halfway between p1 and p2. In the example above m is 155, so the
        // line goes (110, 55), (155, 55), (155, 95), (200, 95).
        const double m = (p1.x() + p2.x()) / 2;
        return {s, QPointF(m, p1.y()), QPointF(m, p2.y()), e};
    }
    if (p2.x() == p1.x())
        return {s, p1, p2, e};
    // Backward: around the nodes, through the gap between them or above both.
    const QRectF r1 = m_from->parentItem() ? m_from->parentItem()->sceneBoundingRect() : m_from->sceneBoundingRect();
    const QRectF r2 = m_to->parentItem() ? m_to->parentItem()->sceneBoundingRect() : m_to->sceneBoundingRect();
    const double t1 = r1.top(), b1 = r1.bottom(), t2 = r2.top(), b2 = r2.bottom();
    double y = 0;
    // If the two vertical spans do not meet, the line crosses midway between them: spans 0 to 100
    // and 160 to 260 give 130, whichever node is on top. If they overlap or touch, as 0 to 100 and
    // 60 to 160 do, it passes one gap above the higher node.
    if (std::min(b1, b2) < std::max(t1, t2))
        y = t1 <= b2 ? (b1 + t2) / 2 : (b2 + t1) / 2;
    else
        y = std::min(t1, t2) - g;
    return {s, p1, QPointF(p1.x(), y), QPointF(p2.x(), y), p2, e};
}

void ConnCircleArrowItem::updatePath()
{
    // The points are scene coordinates stored directly as the item's path, so the line must have
    // no parent and stay at position (0, 0) to be drawn in the right place.
    const QList<QPointF> points = routePoints();
    QPainterPath path;
    if (!points.isEmpty()) {
        path.moveTo(points.first());
        for (int i = 1; i < points.size(); ++i)
            path.lineTo(points[i]);
    }
    // Setting an equal path would schedule another repaint.
    if (path != this->path())
        setPath(path);
}

void ConnCircleArrowItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // Nodes re-route their lines only when their own position changes; routing again here covers a
    // port that moved in another way.
    updatePath();
    // Drawing uses the default pen, one unit wide, while the wider pen set in the constructor
    // still determines boundingRect.
    painter->setPen(QPen());
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path());
    if (!m_arrowHead.isEmpty())
        painter->drawPolygon(QPolygonF(m_arrowHead.toVector()));
}

// --- Node item ------------------------------------------------------------------

AtkNodeItem::AtkNodeItem(const QString& caption, int kind, const QColor& fill, const QColor& border, int width,
                         int height, int inputCount, int outputCount, bool embedEditor, QGraphicsItem* parent)
    : QGraphicsItem(parent), m_kind(kind), m_title(caption), m_caption(caption), m_color(fill)
{
    // Not movable or selectable by the user; position changes are still reported.
    setFlag(ItemSendsGeometryChanges);
    // The width and height passed in are unscaled. The scaled results are cut to whole numbers:
    // 125 at a factor of 1.5 becomes 187.
    const double scale = uiScaleFactor();
    m_width = int(width * scale);
    m_height = int(height * scale);
    const int c = connCircleSize();

    m_bar = new AtkBarItem(QColor(0, 255, 0), QColor(0, 255, 0), atkBarWidth(), atkBarHeight(), 0, 100, this);
    // The negative y puts the bar directly above the item's own rectangle, centred across its
    // width.
    m_bar->setPos(m_width / 2 - atkBarWidth() / 2, -atkBarHeight());
    m_bar->setValue(100);
    m_bar->hide();

    // The body is one circle narrower than the item and shifted by half a circle, so the ports sit
    // centred on its edges. With a width of 200 and c 10 the body spans 5 to 195, and the circles
    // span 0 to 10 and 190 to 200.
    m_body = new AtkNodeBodyItem(fill, border, m_width - c, m_height, this);
    m_body->setPos(c / 2, 0);

    auto makePorts = [&](int count, int direction, int x, std::vector<ConnCircleItem*>& ports) {
        if (count <= 0)
            return;
        // The height is split into equal bands with a port in the middle of each. A height of 120
        // with 3 ports gives bands of 40, and with c 10 the positions are 15, 55 and 95. Ports are
        // appended in index order, so a port's place in the vector equals its index.
        const int spacing = m_height / count;
        for (int i = 0; i < count; ++i) {
            auto* port = new ConnCircleItem(i, direction, this);
            port->setPos(x, spacing * i + spacing / 2 - c / 2);
            ports.push_back(port);
        }
    };
    makePorts(inputCount, ConnCircleItem::Input, 0, m_inputPorts);
    makePorts(outputCount, ConnCircleItem::Output, m_width - c, m_outputPorts);

    m_titleItem = new AtkTextItem(m_title, this);
    m_titleItem->setPos(m_width / 2 - m_titleItem->boundingRect().width() / 2, 0);

    if (embedEditor) {
        // The frame starts out empty with a provisional size; setNode puts the editor in it and
        // sets the final geometry.
        m_editorFrame = new QGraphicsWidget(this);
        m_editorFrame->setCursor(Qt::SizeAllCursor);
        m_editorFrame->setPos(c, m_titleItem->boundingRect().height());
        m_editorFrame->resize(m_body->boundingRect().size());
    }
}

QAction* AtkNodeItem::editAction()
{
    return lazyAction(m_editAction, "edit", [this] { showEditor(); });
}

QAction* AtkNodeItem::removeAction()
{
    return lazyAction(m_removeAction, "remove", [this] { removeFromScene(); });
}

QAction* AtkNodeItem::changeReadmeAction()
{
    return lazyAction(m_changeReadmeAction, "change readme", [this] { editReadme(); });
}

QAction* AtkNodeItem::editGroupAction()
{
    return lazyAction(m_editGroupAction, "edit group", [this] { editGroup(); });
}

QAction* AtkNodeItem::alignUpAction()
{
    return lazyAction(m_alignUpAction, "align up", [this] { alignUp(); });
}

AtkNodeItem::~AtkNodeItem()
{
    // The node is shared and may outlive this item, so its back pointer is cleared, but only if it
    // still refers to this item. The frame is deleted explicitly because the base class destructor
    // would delete child items only after the members, m_node included, are gone.
    if (m_node && m_node->item() == this)
        m_node->setItem(nullptr);
    // The embedded editor belongs to its proxy alone: it goes with the frame, before
    // the node that made it is released.
    delete m_editorFrame;
    m_editorFrame = nullptr;
    m_editorProxy = nullptr;
}

QRectF AtkNodeItem::boundingRect() const
{
    return QRectF(0, 0, m_width, m_height);
}

// The item draws nothing itself; its children do.
void AtkNodeItem::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

void AtkNodeItem::setNode(std::shared_ptr<atk::AtkNode> node)
{
    m_node = std::move(node);
    if (!m_node)
        return;
    m_node->setItem(this);
    // An editor is embedded only once, and only in an item made with a frame. Once the proxy
    // exists, a later node does not replace the widget in it.
    if (!m_editorFrame || m_editorProxy)
        return;
    QWidget* editor = m_node->editorWidget();
    if (!editor)
        return;
    const int titleHeight = int(m_titleItem->boundingRect().height());
    const int bodyHeight = int(m_body->boundingRect().height());
    // The minimum leaves room for the title and one circle size: a body of 200 with a title of 24
    // and c 10 gives 166.
    editor->setMinimumHeight(bodyHeight - titleHeight - connCircleSize());
    m_editorProxy = new QGraphicsProxyWidget(m_editorFrame);
    // From here the proxy owns the widget, which is why the destructor only has to delete the
    // frame.
    m_editorProxy->setWidget(editor);
    m_editorProxy->setPos(0, 0);
    // The proxy settles the widget's size within its limits; the frame is centred on that.
    const int editorWidth = int(m_editorProxy->size().width());
    m_editorFrame->setGeometry(m_width / 2 - editorWidth / 2, titleHeight, editorWidth, bodyHeight - titleHeight);
}

void AtkNodeItem::refreshTitle()
{
    // Group id 0 means no group and adds no suffix. Otherwise the id goes on a second line as at
    // least four hexadecimal digits: title "EQ" with group 26 shows "EQ" above "(0x001a)". The
    // node's name receives the same text, suffix included.
    const int group = m_node ? m_node->groupId() : 0;
    const QString shown =
        group != 0 ? QStringLiteral("%1\n(0x%2)").arg(m_title).arg(group, 4, 16, QLatin1Char('0')) : m_title;
    m_titleItem->setPlainText(shown);
    if (m_node)
        m_node->setName(shown);
    // The new text may have another width, so the title is centred again.
    m_titleItem->setPos(m_width / 2 - m_titleItem->boundingRect().width() / 2, 0);
}

void AtkNodeItem::setTitle(const QString& title)
{
    m_title = title;
    refreshTitle();
}

void AtkNodeItem::setGroupId(int id)
{
    // The id is stored only in the node. Without a node it is dropped, and the title shows no
    // suffix.
    if (m_node)
        m_node->setGroupId(id);
    refreshTitle();
}

void AtkNodeItem::addPortLabel(const ConnCircleItem* port, const QString& text)
{
    // The label is moved left and up from the port's centre by the size of its text. Each call
    // adds another label, so a port should be labelled once.
    const QRect box = QFontMetrics(QFont()).boundingRect(text);
    const int c = connCircleSize();
    auto* label = new AtkTextItem(text, this);
    label->setPos(port->pos().x() + c / 2 - box.width(), port->pos().y() + c / 2 - box.height());
    m_portLabels.push_back(label);
}

void AtkNodeItem::setInputLabel(int i, const QString& text)
{
    // An index without a port is ignored here, whereas inputPort throws for it.
    if (i >= 0 && i < int(m_inputPorts.size()))
        addPortLabel(m_inputPorts[size_t(i)], text);
}

void AtkNodeItem::setOutputLabel(int i, const QString& text)
{
    if (i >= 0 && i < int(m_outputPorts.size()))
        addPortLabel(m_outputPorts[size_t(i)], text);
}

void AtkNodeItem::setUnscaledPos(int x, int y)
{
    // This only records the position and does not move the item. The next position change on a
    // scene overwrites both values.
    m_unscaledX = x;
    m_unscaledY = y;
}

ConnCircleItem* AtkNodeItem::inputPort(int i) const
{
    if (i < 0 || i >= int(m_inputPorts.size()))
        throw std::out_of_range("invalid vector<T> subscript");
    return m_inputPorts[size_t(i)];
}

ConnCircleItem* AtkNodeItem::outputPort(int i) const
{
    if (i < 0 || i >= int(m_outputPorts.size()))
        throw std::out_of_range("invalid vector<T> subscript");
    return m_outputPorts[size_t(i)];
}

void AtkNodeItem::setColor(const QColor& fill, const QColor& border)
{
    m_color = fill;
    m_body->setColors(fill, border);
}

QString AtkNodeItem::shownTitle() const
{
    return m_titleItem->toPlainText();
}

void AtkNodeItem::showEditor()
{
    if (m_node)
        m_node->showEditor();
}

void AtkNodeItem::editGroup()
{
    if (!m_node)
        return;
    EditAtkNodeGroupDialog dialog(m_node->groupId(), nullptr);
    if (Prompt::instance().exec(&dialog) != QDialog::Accepted)
        return;
    m_node->setGroupId(dialog.groupId());
    refreshTitle();
}

void AtkNodeItem::editReadme()
{
    // The dialog starts from the bare title, not the shown one; otherwise the group suffix would
    // become part of the title and refreshTitle would add it a second time.
    EditAtkNodeNameDialog dialog(m_title, nullptr);
    if (Prompt::instance().exec(&dialog) != QDialog::Accepted)
        return;
    m_title = dialog.readme();
    refreshTitle();
}

void AtkNodeItem::alignUp()
{
    if (!scene())
        return;
    const int gap = alignMinVerticalGap();
    // Starting from the search distance means only nodes closer than that horizontally can be
    // chosen.
    double best = alignSearchDistance();
    AtkNodeItem* found = nullptr;
    for (QGraphicsItem* item : scene()->items(Qt::AscendingOrder)) {
        auto* other = dynamic_cast<AtkNodeItem*>(item);
        if (!other || other == this)
            continue;
        const double distance = std::abs(x() - other->x());
        // Candidates must be higher up by more than the gap, and the smallest horizontal distance
        // wins, however far up the node is. From x 105, a node at x 100 (distance 5) beats one at
        // x 130 (distance 25). On a tie the first in stacking order stays, because the comparison
        // is strict.
        if (y() > other->y() + gap && distance < best) {
            best = distance;
            found = other;
        }
    }
    if (found)
        setPos(found->x(), y());
}

void AtkNodeItem::removeFromScene()
{
    // Lines are cut while the item is still on the scene, because disconnectArrow finds the graph
    // through scene(). The item is deleted at the end, so callers must not use it afterwards.
    for (ConnCircleItem* port : m_inputPorts)
        port->disconnectArrow();
    for (ConnCircleItem* port : m_outputPorts)
        port->disconnectArrow();
    if (AudioToolkitScene* s = canvas())
        s->removeNode(this);
    // Deleting takes the item and its children off the scene, without the notifications
    // a removal sends each of them first.
    delete this;
}

AudioToolkitScene* AtkNodeItem::canvas() const
{
    return dynamic_cast<AudioToolkitScene*>(scene());
}

QList<QAction*> AtkNodeItem::menuActions()
{
    AudioToolkitScene* s = canvas();
    // An item that is on no canvas counts as editable.
    removeAction()->setEnabled(!s || s->isEditable());
    if (m_editorFrame)
        return {};
    return {editAction()};
}

void AtkNodeItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    const QList<QAction*> actions = menuActions();
    // Accepted even when there is nothing to show, so that the event is not passed on to an item
    // underneath.
    event->accept();
    if (actions.isEmpty())
        return;
    QMenu menu;
    // The menu only lists the actions; they still belong to the item and survive the menu.
    menu.addActions(actions);
    menu.exec(event->screenPos());
}

void AtkNodeItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_editorFrame)
        showEditor();
    event->accept();
}

void AtkNodeItem::updateArrows()
{
    for (const auto* ports : {&m_inputPorts, &m_outputPorts})
        for (ConnCircleItem* port : *ports)
            if (port->arrow())
                port->arrow()->updatePath();
}

QVariant AtkNodeItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // This notification arrives only because the constructor set ItemSendsGeometryChanges, and it
    // comes after the move, so the ports already report their new scene positions to the routing.
    // Moves made off the scene are not recorded, which leaves the values from setUnscaledPos in
    // place.
    if (change == ItemPositionHasChanged && scene()) {
        const QPointF p = value.toPointF();
        const double scale = uiScaleFactor();
        // The division is cut to a whole number: a scene x of 151 at a factor of 1.5 is recorded
        // as 100.
        m_unscaledX = int(p.x() / scale);
        m_unscaledY = int(p.y() / scale);
        updateArrows();
    }
    return QGraphicsItem::itemChange(change, value);
}
