/*
 * Lays the property columns of a curve's points side by side in a scroll area, next to a fixed
 * column of captions. setModels() discards the old strip and builds a new one, so it has to run
 * again when the set of models changes. A language change only sets the caption texts again.
 */
#include "eq/InfoView.h"

#include "eq/EQPointInfoView.h"
#include "eq/EQPointModel.h"
#include "platform/UiScale.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>

InfoView::InfoView(QWidget* parent) : QWidget(parent)
{
    const double scale = uiScaleFactor();
    auto* grid = new QGridLayout(this);
    auto caption = [&](int height) {
        auto* label = new QLabel(this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFixedHeight(int(height * scale));
        return label;
    };
    // m_top gets no text; it only takes up the height of the first row.
    m_top = caption(10);
    m_sequence = caption(33);
    m_freq = caption(33);
    m_gain = caption(35);
    m_q = caption(33);
    m_type = caption(33);
    int row = 0;
    for (QLabel* l : {m_top, m_sequence, m_freq, m_gain, m_q, m_type})
        grid->addWidget(l, row++, 0);
    grid->setVerticalSpacing(2);
    // row is now 6, the empty row below the captions. It takes all spare height, so the captions
    // stay together at the top.
    grid->setRowStretch(row, 1);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setMinimumSize(200, 200);
    m_scrollArea->setWidgetResizable(true);
    // Spans the six caption rows and the stretch row.
    grid->addWidget(m_scrollArea, 0, 1, 7, 1);
    retranslate();
}

void InfoView::retranslate()
{
    m_sequence->setText(tr("Sequence:"));
    m_freq->setText(tr("Central Frequency(Hz):"));
    m_gain->setText(tr("Gain(dB):"));
    m_q->setText(tr("Q/S Value:"));
    m_type->setText(tr("Type:"));
}

void InfoView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void InfoView::setModels(const std::vector<EQPointModel*>& models)
{
    // takeWidget() gives up ownership of the old strip. deleteLater() leaves it alive until
    // control returns to the event loop, in case one of its widgets is still handling a signal.
    if (QWidget* old = m_scrollArea->takeWidget())
        old->deleteLater();
    m_columns.clear();
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    EQPointInfoView* highPass = nullptr;
    EQPointInfoView* lowPass = nullptr;
    for (EQPointModel* model : models) {
        if (!model)
            continue;
        auto* column = new EQPointInfoView(strip);
        column->setModel(model);
        const uint32_t type = model->point().type;
        // Only the first column of each of these two types is set aside; further ones stay in
        // model order. Those set aside are not in m_columns, while stripColumns() returns them
        // too.
        if (type == EQHighPassAdvance && !highPass) {
            highPass = column;
        } else if (type == EQLowPassAdvance && !lowPass) {
            lowPass = column;
        } else {
            row->addWidget(column);
            m_columns.push_back(column);
        }
    }
    // Low pass goes in first, then high pass at the same place pushes it back, so the order is
    // high pass, low pass, the rest.
    if (lowPass)
        row->insertWidget(0, lowPass);
    if (highPass)
        row->insertWidget(0, highPass);
    row->addStretch();
    m_scrollArea->setWidget(strip);
}

std::vector<EQPointInfoView*> InfoView::stripColumns() const
{
    std::vector<EQPointInfoView*> out;
    QWidget* strip = m_scrollArea->widget();
    if (!strip || !strip->layout())
        return out;
    // The stretch at the end has no widget, so the cast gives null and it is skipped.
    for (int i = 0; i < strip->layout()->count(); ++i)
        if (auto* c = qobject_cast<EQPointInfoView*>(strip->layout()->itemAt(i)->widget()))
            out.push_back(c);
    return out;
}
