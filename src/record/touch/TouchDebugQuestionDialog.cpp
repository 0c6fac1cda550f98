/*
 * Builds a hardware checklist from a fixed table of questions and lets the dialog be accepted only
 * when the answers show no design problem. The constructor creates a pair of radio buttons per
 * question and records which is the good and which the bad answer; colouring and the final check
 * use only that record. Texts are set in one separate step, which runs at the end of construction
 * and again on a language change. Table and created questions share their index, so both must keep
 * the same order and length.
 */
#include "record/touch/TouchDebugQuestionDialog.h"

#include "platform/Prompt.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>

namespace {

// Texts are stored untranslated: QT_TRANSLATE_NOOP only marks them for extraction, and the lookup
// is made by tr() in retranslateUi(), which lets them follow a language change.
struct QuestionText
{
    const char* label;
    const char* yes;
    // Tells which button is the bad answer. It is true where yes describes a problem, such as a
    // parallel capacitor, and false where yes is the desired design, such as thin traces.
    bool yesIsBad;
};

// The position in this table gives the grid row, the number in the object names and the index used
// by retranslateUi(). The confirm button sits in a fixed row behind the six entries, so adding a
// question means moving it and the spacer too.
const QuestionText kQuestions[] = {
    {QT_TRANSLATE_NOOP("TouchDebugQuestionDialog",
                       "<html><head/><body><p>是否走线经过晶振，电感，RF等干扰性较大的周围？（这样走线会对触摸信号产生一定干扰。）</p></body></html>"),
     QT_TRANSLATE_NOOP("TouchDebugQuestionDialog", "是（经过）"), true},
    {QT_TRANSLATE_NOOP("TouchDebugQuestionDialog",
                       "<html><head/><body><p>走线的线宽是否使用细线？（线越细受干扰越小，寄生电容也小。）</p></body></html>"),
     QT_TRANSLATE_NOOP("TouchDebugQuestionDialog", "是（细线）"), false},
    {QT_TRANSLATE_NOOP("TouchDebugQuestionDialog",
                       "<html><head/><body><p>触摸焊盘是否镂空远离GND？（减小触摸焊盘对地的寄生电容。）</p></body></html>"),
     QT_TRANSLATE_NOOP("TouchDebugQuestionDialog", "是（镂空远离）"), false},
    {QT_TRANSLATE_NOOP("TouchDebugQuestionDialog",
                       "<html><head/><body><p>触摸线上是否并联电容？（并联电容会使得触摸值的变化量变小，影响触摸的灵敏度）</p></body></html>"),
     QT_TRANSLATE_NOOP("TouchDebugQuestionDialog", "是（并联电容）"), true},
    {QT_TRANSLATE_NOOP("TouchDebugQuestionDialog",
                       "<html><head/><body><p>触摸介质是否为导电棉？（导电棉在触摸时，电容变化量一致性较差。建议使用铜箔。）</p></body></html>"),
     QT_TRANSLATE_NOOP("TouchDebugQuestionDialog", "是（导电棉）"), true},
    {QT_TRANSLATE_NOOP("TouchDebugQuestionDialog",
                       "<html><head/><body><p>触摸外壳是否很厚？（外壳太厚，会使得触摸值的变化量变小，影响触摸的灵敏度。）</p></body></html>"),
     QT_TRANSLATE_NOOP("TouchDebugQuestionDialog", "是（厚）"), true},
};

} // namespace

TouchDebugQuestionDialog::TouchDebugQuestionDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TouchDebugQuestionDialog"));
    resize(564, 464);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    label_7 = new QLabel(this);
    label_7->setObjectName(QStringLiteral("label_7"));
    grid->addWidget(label_7, 0, 0, 1, 2);

    // Row 0 belongs to the heading, so the questions take rows 1 to 6 and their object names count
    // from 1.
    int row = 1;
    for (const QuestionText& text : kQuestions) {
        const QString n = QString::number(row);
        // Each pair of buttons gets its own group box as parent. Radio buttons exclude each other
        // within one parent, so answering one question leaves the others alone.
        auto* box = new QGroupBox(this);
        box->setObjectName(QStringLiteral("groupBoxQ") + n);
        auto* boxGrid = new QGridLayout(box);
        auto* label = new QLabel(box);
        label->setObjectName(QStringLiteral("labelQ") + n);
        label->setWordWrap(true);
        auto* yes = new QRadioButton(box);
        yes->setObjectName(QStringLiteral("radioQ%1_Yes").arg(n));
        auto* no = new QRadioButton(box);
        no->setObjectName(QStringLiteral("radioQ%1_No").arg(n));
        boxGrid->addWidget(label, 0, 0, 1, 2);
        boxGrid->addWidget(yes, 1, 0);
        boxGrid->addWidget(no, 1, 1);
        grid->addWidget(box, row, 0, 1, 2);
        // Translates yes and no into good and bad. For the first question yes is bad, so its good
        // answer is the no button; for the second it is the yes button.
        TouchQuestion q{label, text.yesIsBad ? no : yes, text.yesIsBad ? yes : no};
        m_questions.push_back(q);
        for (QRadioButton* button : {yes, no}) {
            // q is captured by copy because the local variable is gone after this pass; the
            // widgets it points to belong to the dialog and live as long as it does. The toggled
            // signal also covers changes made by code, which clicked does not report.
            connect(button, &QRadioButton::clicked, this, [this, q] { updateColour(q); });
            connect(button, &QRadioButton::toggled, this, [this, q] { updateColour(q); });
        }
        ++row;
    }
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    grid->addWidget(btnOK, 7, 0);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 8, 0);
    // Nothing here calls connectSlotsByName(), so the slot's name alone connects nothing. Adding
    // that call would run the slot twice per click.
    connect(btnOK, &QPushButton::clicked, this, &TouchDebugQuestionDialog::on_btnOK_clicked);
    // Has to come last, since it writes into the label, the button and the questions created
    // above.
    retranslateUi();
}

void TouchDebugQuestionDialog::retranslateUi()
{
    setWindowTitle(tr("硬件检查确认"));
    label_7->setText(tr("硬件检查确认："));
    for (size_t i = 0; i < m_questions.size(); ++i) {
        const QuestionText& text = kQuestions[i];
        const TouchQuestion& q = m_questions[i];
        q.label->setText(tr(text.label));
        // Reverses the mapping made in the constructor to find the yes button again, so both
        // places must read yesIsBad in the same way.
        QRadioButton* yes = text.yesIsBad ? q.badAnswer : q.goodAnswer;
        QRadioButton* no = text.yesIsBad ? q.goodAnswer : q.badAnswer;
        yes->setText(tr(text.yes));
        no->setText(tr("否"));
    }
    btnOK->setText(tr("Confirm"));
}

void TouchDebugQuestionDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    // The event still goes to the base class, which does its own handling of it.
    QDialog::changeEvent(event);
}

// Only a checked bad answer turns the text red; a question with neither button checked counts as
// good here. Until a button changes there is no colour at all, because the constructor does not
// call this.
void TouchDebugQuestionDialog::updateColour(const TouchQuestion& question)
{
    const bool good = question.goodAnswer->isChecked() || !question.badAnswer->isChecked();
    question.label->setStyleSheet(good ? QStringLiteral("QLabel { color: green; }")
                                       : QStringLiteral("QLabel { color: red; }"));
}

// Two passes over the questions: a missing answer is reported before any bad one, even if the bad
// one comes earlier in the list. Each pass stops at its first hit, so the user sees one message
// per click and the dialog stays open.
void TouchDebugQuestionDialog::on_btnOK_clicked()
{
    for (const TouchQuestion& q : m_questions) {
        if (!q.goodAnswer->isChecked() && !q.badAnswer->isChecked()) {
            Prompt::instance().critical(this, tr("should select option"),
                                        tr("question: %1 not answered").arg(q.label->text()));
            return;
        }
    }
    for (const TouchQuestion& q : m_questions) {
        if (q.badAnswer->isChecked()) {
            Prompt::instance().critical(
                this, tr("warning"),
                tr("answer of question %1 is %2, which mean your device should be redesigned")
                    .arg(q.label->text(), q.badAnswer->text()));
            return;
        }
    }
    accept();
}
