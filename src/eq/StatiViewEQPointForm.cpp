/*
 * Shows one filter point as a row of five right-aligned labels. The constructor hands the model a
 * callback to refreshRow, which reads the point afresh and rewrites the labels; the destructor
 * withdraws that callback. A row built without a model returns at the first check of refreshRow,
 * so its titles stay.
 */
#include "eq/StatiViewEQPointForm.h"

#include "eq/EQPointModel.h"

#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

namespace {

// The frequency truncated to whole hertz; a value no int holds shows as 0.
int truncatedHz(float hz)
{
    // Converting a float outside the int range is undefined, so the bound stays below 2147483647,
    // and NaN and infinity are dropped first. 1999.9 gives 1999, 3.0e9 gives 0.
    return std::isfinite(hz) && std::fabs(hz) < 2.0e9f ? static_cast<int>(hz) : 0;
}

} // namespace

StatiViewEQPointForm::StatiViewEQPointForm(EQPointModel* model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    // The labels must exist before the callback is handed over, since refreshRow writes to them.
    setupUi();
    if (m_model)
        m_model->setTableRow(this, [this] { refreshRow(); });
}

StatiViewEQPointForm::StatiViewEQPointForm(QWidget* parent) : QWidget(parent)
{
    setupUi();
}

// Another row may have bound itself to the model since; the comparison leaves that row's callback
// in place.
StatiViewEQPointForm::~StatiViewEQPointForm()
{
    // The model must not call a row that is gone.
    if (m_model && m_model->tableRow() == this)
        m_model->setTableRow(nullptr, {});
}

void StatiViewEQPointForm::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("StatiViewEQPointForm"));
    resize(354, 48);
    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto* inner = new QHBoxLayout;
    inner->setObjectName(QStringLiteral("horizontalLayout"));
    outer->addLayout(inner);
    const auto make = [this, inner](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        inner->addWidget(label);
        return label;
    };
    // The order of these calls is the order of the columns.
    m_indexLabel = make("indexLabel");
    m_typeLabel = make("typeLabel");
    m_freqLabel = make("freqLabel");
    m_gainLabel = make("gainLabel");
    m_qValLabel = make("qValLabel");
    retranslateUi();
}

void StatiViewEQPointForm::retranslateUi()
{
    setWindowTitle(tr("Form"));
    m_indexLabel->setText(tr("Index"));
    m_typeLabel->setText(tr("Type"));
    m_freqLabel->setText(tr("Center Freq"));
    m_gainLabel->setText(tr("Gain"));
    m_qValLabel->setText(tr("Q/S Val"));
}

void StatiViewEQPointForm::refreshRow()
{
    if (!m_model)
        return;
    const EQPointParams& p = m_model->point();
    // The index counts from 0, the shown number from 1; a disabled point keeps its number.
    m_indexLabel->setText(QStringLiteral("%1").arg(m_model->index() + 1));
    if (p.enabled) {
        // 1000.7 shows as 1000, a gain of 3.456 as 3.46.
        m_freqLabel->setText(QString::asprintf("%d", truncatedHz(p.freq)));
        m_gainLabel->setText(QString::asprintf("%.2f", static_cast<double>(p.gain)));
        m_qValLabel->setText(QString::asprintf("%.2f", static_cast<double>(p.q)));
        // A type from a file or the device outside the table has no name.
        const QString name = QString::fromLatin1(m_model->typeName());
        m_typeLabel->setText(name.isEmpty() ? QStringLiteral("?") : name);
    } else {
        m_freqLabel->clear();
        m_gainLabel->clear();
        m_qValLabel->clear();
        m_typeLabel->setText(QStringLiteral("-"));
    }
}
