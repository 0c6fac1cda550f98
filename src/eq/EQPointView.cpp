/*
 * Shows one EQ point as a label over a picture and turns mouse drags into changes of its model. A
 * press picks the drag mode, each move writes through the model's Notify setters and emits
 * valueChanged, and the release ends the drag and reports the edit. In the other direction, the
 * model calls the callable registered in the constructor, which moves, shows or hides the item.
 * Painting is left to the two child items.
 */
#include "eq/EQPointView.h"

#include "eq/Callout.h"
#include "eq/EQPointModel.h"
#include "widgets/ShellGlobals.h"

#include <QBrush>
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QPixmap>
#include <QtCharts/QChart>

namespace {

constexpr double kCalloutZ = 6;

QPixmap handlePixmap()
{
    createEqPointPixmap();
    const QPixmap* p = eqPointPixmap();
    return p ? *p : QPixmap();
}

} // namespace

EQPointView::EQPointView(int index, Callout* callout, QtCharts::QChart* chart, EQPointModel* model,
                         QGraphicsItem* parent)
    : QGraphicsItem(parent), m_index(index), m_callout(callout), m_chart(chart), m_model(model)
{
    // The label is chosen once, from the type at construction. Other types show the index counted
    // from 1.
    const uint32_t type = model ? model->point().type : EQPeaking;
    const QString text = type == EQHighPassAdvance ? QStringLiteral("HP")
        : type == EQLowPassAdvance                 ? QStringLiteral("LP")
                                                   : QString::number(index + 1);
    m_label = new QGraphicsSimpleTextItem(text, this);
    setLabelColour(false);
    m_icon = new QGraphicsPixmapItem(handlePixmap(), this);
    const QRectF labelRect = m_label->boundingRect();
    const QRectF iconRect = m_icon->boundingRect();
    // The label sits on top and both parts are centred on the wider one. A 20 by 20 picture under
    // an 8 by 14 label gives a 20 by 34 item with the label at x 6 and the centre at (10, 24).
    m_width = std::max(iconRect.width(), labelRect.width());
    m_height = iconRect.height() + labelRect.height();
    m_label->setPos((m_width - labelRect.width()) / 2, 0);
    m_icon->setPos((m_width - iconRect.width()) / 2, labelRect.height());
    m_centre = QPointF(m_width / 2, labelRect.height() + iconRect.height() / 2);
    if (m_model) {
        m_model->setPointView(this, [this] {
            updatePosition();
            setVisible(m_model->point().enabled != 0);
        });
        // Only the visibility is set here; the position waits for the first sync or
        // updatePosition().
        setVisible(m_model->point().enabled != 0);
    }
}

EQPointView::~EQPointView()
{
    // Another handle may have bound itself since, and clearing its binding would cut it off from
    // the model. m_model is a plain pointer, so the model must outlive the handle.
    if (m_model && m_model->pointView() == this)
        m_model->setPointView(nullptr, {});
}

QString EQPointView::labelText() const
{
    return m_label->text();
}

bool EQPointView::labelIsRed() const
{
    return m_label->brush().color() == Qt::red;
}

void EQPointView::setLabelColour(bool red)
{
    m_label->setBrush(red ? Qt::red : Qt::white);
}

void EQPointView::updatePosition()
{
    if (!m_chart || !m_model)
        return;
    const EQPointParams& p = m_model->point();
    // setPos() takes parent coordinates, so this scene position fits a handle without a parent, or
    // one whose parent's coordinates match the scene's.
    const QPointF at = m_chart->mapToScene(m_chart->mapToPosition(QPointF(p.freq, p.gain)));
    setPos(at - m_centre);
}

QRectF EQPointView::boundingRect() const
{
    return QRectF(0, 0, m_width, m_height);
}

void EQPointView::showCallout(double x, double y)
{
    if (!m_callout || !m_model || !m_chart)
        return;
    // Above the chart's own grid, series and curve (their z values run up to 5).
    m_callout->setZValue(kCalloutZ);
    const EQPointParams& p = m_model->point();
    QString text;
    if (p.type == EQHighPassAdvance || p.type == EQLowPassAdvance) {
        text = QStringLiteral("Frequency:%1 Hz\n Roll-off:%2 dB/Otc")
                   .arg(int(p.freq), 6)
                   .arg(6 * (p.rollOff + 1), 6);
    } else {
        text = QStringLiteral("Frequency:%1 Hz\n     Gain:%2 dB\nQ/S Value:%3\n     Type:%4")
                   .arg(int(p.freq), 6)
                   .arg(double(p.gain), 6, 'f', 2)
                   .arg(double(p.q), 6, 'f', 3)
                   .arg(QString::fromLatin1(m_model->typeName()));
    }
    m_callout->setText(text);
    // The callout goes 50 left of and 90 above the point, or 10 right or below where that would be
    // negative: (200, 150) gives (150, 60), and (30, 60) gives (40, 70).
    QPointF pos(x >= 50 ? x - 50 : x + 10, y - 90 < 0 ? y + 10 : y - 90);
    const QRectF plot = m_chart->plotArea();
    const double rightEdge = plot.left() + plot.width() + m_chart->margins().right();
    const double width = m_callout->rect().width();
    // With a right edge of 800 and a width of 160, x 700 is pulled back to 640. The anchor stays
    // on the point.
    if (pos.x() + width > rightEdge)
        pos.setX(rightEdge - width);
    m_callout->setPos(pos);
    m_callout->setAnchor(QPointF(x, y));
    m_callout->show();
}

void EQPointView::showCalloutAtCentre()
{
    if (!m_chart)
        return;
    const QPointF c = m_chart->mapFromScene(centreInScene());
    showCallout(c.x(), c.y());
}

void EQPointView::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    showCalloutAtCentre();
}

void EQPointView::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    if (m_callout)
        m_callout->hide();
}

void EQPointView::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // The number above the picture is not a grip.
    if (event->pos().y() < m_icon->pos().y()) {
        m_dragMode = NoDrag;
        // An ignored press passes to the items below, and this item then gets no move or release
        // for it.
        event->ignore();
        return;
    }
    event->accept();
    setLabelColour(true);
    showCalloutAtCentre();
    if (event->button() == Qt::LeftButton) {
        m_dragMode = MoveDrag;
    } else if (event->button() == Qt::RightButton) {
        m_dragMode = QDrag;
        // The Q at the press stays the base for the whole drag, so the rounding of single moves
        // does not add up.
        m_dragQ = m_model ? double(m_model->point().q) : 0.3;
    } else {
        m_dragMode = NoDrag;
    }
}

void EQPointView::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_dragMode == NoDrag || !m_model || !m_chart)
        return;
    m_model->setDragging(true);
    if (m_dragMode == MoveDrag) {
        // The cursor position becomes the new centre, wherever the picture was gripped.
        const QPointF value = m_chart->mapToValue(m_chart->mapFromScene(event->scenePos()));
        m_model->setCenterFreqNotify(value.x());
        m_model->setGainNotify(value.y());
        updatePosition();
    } else {
        // Starting from Q 1.0, 20 pixels above the centre adds 0.0001 * 8000 = 0.8 and gives 1.8.
        // The cube keeps changes near the centre fine.
        const double dy = event->pos().y() - m_centre.y();
        m_model->setQNotify(m_dragQ - 0.0001 * dy * dy * dy);
    }
    showCalloutAtCentre();
    // The frequency and gain setters do not emit valueChanged, so it is sent here, after both are
    // stored and listeners can read a complete point.
    m_model->emitValueChanged();
}

void EQPointView::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    setLabelColour(false);
    m_dragMode = NoDrag;
    if (m_callout)
        m_callout->hide();
    if (m_model) {
        // Cleared before the listeners run, so they already see the drag as finished.
        m_model->setDragging(false);
        m_model->notifyEdited();
    }
}
