/*
 * Turns an edit in a table cell into a change of the curve's points. createEditor copies the
 * owner's points, picks a widget by column and connects its signal to a lambda, which passes the
 * new value and that copy through the curve rules to the owner. setEditorData fills the widget
 * from the cell without setting off those signals.
 */
#include "eq/wdrc/WdrcConfigViewCellEditor.h"

#include "eq/wdrc/WdrcConfigView.h"
#include "eq/wdrc/WdrcCurveRules.h"

#include <QDebug>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include <memory>

namespace ui {

namespace {

constexpr int kDecimals = 2;
constexpr double kStep = 0.01;

// The values are compared with index.column(), so they must follow the table's column order.
enum Column { ThresholdColumn = 0, GainColumn = 1, TypeColumn = 2, RatioColumn = 3 };

QDoubleSpinBox* makeSpinBox(QWidget* parent, const wdrc::Range& range)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setDecimals(kDecimals);
    box->setSingleStep(kStep);
    // Without tracking, valueChanged waits for Enter, a step or loss of focus, so typing 45 does
    // not first move the point to 4.
    box->setKeyboardTracking(false);
    box->setRange(range.minimum, range.maximum);
    return box;
}

} // namespace

WdrcConfigViewCellEditor::WdrcConfigViewCellEditor(WdrcConfigView* owner) : QStyledItemDelegate(owner), m_owner(owner) {}

QWidget* WdrcConfigViewCellEditor::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                const QModelIndex& index) const
{
    qDebug() << "create editor for " << index;
    if (!m_owner)
        return nullptr;
    const int r = index.row();
    const int column = index.column();
    // The editor works on the points as they are when it opens.
    const std::vector<QPointF> points = m_owner->points();
    // The last point starts no segment: with four points, rows 0 to 2 can have editors.
    if (r < 0 || r >= int(points.size()) - 1)
        return nullptr;
    const wdrc::Bounds b = m_owner->bounds();
    WdrcConfigView* owner = m_owner;
    QWidget* editor = nullptr;

    switch (column) {
    case ThresholdColumn: {
        if (!wdrc::hasThresholdEditor(points, r))
            return nullptr;
        QDoubleSpinBox* box = makeSpinBox(parent, wdrc::thresholdRange(points, r));
        // The lambda holds its own copy of the points, so repeated steps all start from the gain
        // the row had on opening.
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), owner, [owner, points, r](double v) {
            const QPointF p = wdrc::pointForThreshold(points, r, v);
            owner->setPointValue(r, p.x(), p.y());
            owner->notifyEditFinished();
        });
        editor = box;
        break;
    }
    case GainColumn: {
        QDoubleSpinBox* box = makeSpinBox(parent, wdrc::gainRange(points, b, r));
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), owner, [owner, points, b, r](double g) {
            const QPointF p = wdrc::pointForGain(points, b, r, g);
            owner->setPointValue(r, p.x(), p.y());
            owner->notifyEditFinished();
        });
        editor = box;
        break;
    }
    case RatioColumn: {
        auto* line = new QLineEdit(parent);
        line->setText(wdrc::ratioEditText(index.data().toString()));
        // editingFinished comes again when the closing editor loses focus.
        auto done = std::make_shared<bool>(false);
        connect(line, &QLineEdit::editingFinished, owner, [owner, line, points, r, done] {
            if (*done)
                return;
            *done = true;
            owner->applyRatioEdit(r, line->text(), points);
        });
        editor = line;
        break;
    }
    // The type follows from the segment's slope, so it is not edited directly.
    case TypeColumn:
    default:
        return nullptr;
    }
    // Reached once a widget exists; the early returns leave the owner's editing state as it was.
    m_owner->setEditing(r, column);
    return editor;
}

void WdrcConfigViewCellEditor::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // During the owner's refresh for a closing editor, the widget keeps what the user entered.
    if (closing)
        return;
    if (index.column() == RatioColumn) {
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(wdrc::ratioEditText(index.data().toString()));
        return;
    }
    // Showing the cell's value is no edit of the point.
    const QSignalBlocker blocker(editor);
    QStyledItemDelegate::setEditorData(editor, index);
}

} // namespace ui
