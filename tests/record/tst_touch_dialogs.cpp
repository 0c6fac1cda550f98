/*
 * Drives the touch debug dialogs and the main window's startup in touch_debug mode by clicking
 * widgets found by object name and reading back the result. Message boxes go to a ScriptedPrompt,
 * whose list of asks the tests compare. The dialog tests build a dialog on the stack and never run
 * it modally, so they click OK themselves and read result(). The two startup tests build a whole
 * MainWindow, which asks its questions during construction, so the prompt and the modal callback
 * must be in place before the window is made.
 */
#include "app/AppStartup.h"
#include "app/MainWindow.h"
#include "model/GlobalModel.h"
#include "platform/ScriptedPrompt.h"
#include "platform/UiScale.h"
#include "record/touch/SelectSensitivityLevelDialog.h"
#include "record/touch/TouchDebugForm.h"
#include "record/touch/TouchDebugQuestionDialog.h"
#include "support/ShellModal.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// Q1, Q4, Q5 and Q6 are faults when answered "Yes"; Q2 and Q3 when answered "No".
const bool kYesIsBad[6] = {true, false, false, true, true, true};

// Builds the object name from the question number and the answer, so question 3 with yes gives
// "radioQ3_Yes". findChild returns null when no widget has that name, and the callers use the
// result unchecked, so renaming a radio button in the dialog crashes these tests.
QRadioButton* radio(QWidget& dialog, int question, bool yes)
{
    return dialog.findChild<QRadioButton*>(QStringLiteral("radioQ%1_%2").arg(question).arg(yes ? "Yes" : "No"));
}

QLabel* questionLabel(QWidget& dialog, int question)
{
    return dialog.findChild<QLabel*>(QStringLiteral("labelQ%1").arg(question));
}

// Questions count from 1 and the table from 0, hence q - 1. Q1 has true in the table, so its "No"
// is clicked; Q2 has false, so its "Yes" is clicked.
void answerAllGood(QWidget& dialog)
{
    for (int q = 1; q <= 6; ++q)
        radio(dialog, q, !kYesIsBad[q - 1])->click();
}

// The window's constructor runs the whole startup, including the modal checklist, so
// startupOutcome() can be read as soon as this returns. A caller that has not arranged an answer
// to the checklist would wait here.
std::unique_ptr<MainWindow> touchWindow()
{
    return std::make_unique<MainWindow>(QStringLiteral("touch_debug"), QString(), QString(), QString(), QString(),
                                        QString(), QString(), QString(), QString(), false, nullptr);
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the slot of the same name without the suffix.
class TouchDialogsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void goodAnswersAccept();
    void badAnswerIsRefused_data();
    void badAnswerIsRefused();
    void firstUnansweredQuestionIsReported();
    void labelColourFollowsAnswer();
    void questionTexts();
    void levelDialog_data();
    void levelDialog();
    void levelDialogReturnsClickedLevel();
    void startupAsksChecklistThenHelp();
    void declinedChecklistEndsStartup();

private:
    // Borrowed from GlobalModel::instance() and never deleted here.
    GlobalModel* m_model = nullptr;
};

// Runs once before the tests. The meta types and the controller with its transports are set up
// before the model is fetched; a failed QVERIFY here keeps the tests from running. The scale is
// fixed at 1.0 so that the screen's own scale plays no part.
void TouchDialogsTest::initTestCase()
{
    registerStartupMetaTypes();
    initControllerWithTransports();
    m_model = GlobalModel::instance();
    QVERIFY(m_model);
    setUiScale(1.0);
}

// Runs after every test and every data row, also those that opened no window. The test's local
// window and prompt are already destroyed by then.
void TouchDialogsTest::cleanup()
{
    m_model->closeContext();
}

void TouchDialogsTest::goodAnswersAccept()
{
    ScriptedPrompt prompt;
    TouchDebugQuestionDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("硬件检查确认"));
    answerAllGood(dialog);
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(prompt.asks().isEmpty());
}

// The answer column is the full text of the offending radio button, including the part in
// brackets, because the message quotes the button and not a plain yes or no.
void TouchDialogsTest::badAnswerIsRefused_data()
{
    QTest::addColumn<int>("question");
    QTest::addColumn<QString>("answer");
    QTest::newRow("Q1 yes") << 1 << "是（经过）";
    QTest::newRow("Q2 no") << 2 << "否";
    QTest::newRow("Q3 no") << 3 << "否";
    QTest::newRow("Q4 yes") << 4 << "是（并联电容）";
    QTest::newRow("Q5 yes") << 5 << "是（导电棉）";
    QTest::newRow("Q6 yes") << 6 << "是（厚）";
}

void TouchDialogsTest::badAnswerIsRefused()
{
    QFETCH(int, question);
    QFETCH(QString, answer);
    ScriptedPrompt prompt;
    TouchDebugQuestionDialog dialog;
    answerAllGood(dialog);
    // Replaces one good choice with the bad one: for Q2 the table holds false, so "No" is clicked.
    radio(dialog, question, kYesIsBad[question - 1])->click();
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    // Rejected is also the result of a QDialog that was never finished, so the prompt checks below
    // are what show that OK was handled.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(prompt.asks().size(), 1);
    QCOMPARE(prompt.asks()[0].kind, Prompt::Kind::Critical);
    QCOMPARE(prompt.asks()[0].title, QString("warning"));
    // The two-argument arg() fills both places in one pass, so a percent sign inside the label
    // text cannot be taken for a placeholder.
    QCOMPARE(prompt.asks()[0].text, QString("answer of question %1 is %2, which mean your device should be redesigned")
                                        .arg(questionLabel(dialog, question)->text(), answer));
}

void TouchDialogsTest::firstUnansweredQuestionIsReported()
{
    ScriptedPrompt prompt;
    TouchDebugQuestionDialog dialog;
    // Leaves questions 3 and 5 open. One message naming question 3 is expected, so the dialog
    // stops at the first gap.
    for (int q : {1, 2, 4, 6})
        radio(dialog, q, !kYesIsBad[q - 1])->click();
    // A bad answer after the gap does not come first: the missing answer does.
    radio(dialog, 6, true)->click();
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(prompt.asks().size(), 1);
    QCOMPARE(prompt.asks()[0].title, QString("should select option"));
    QCOMPARE(prompt.asks()[0].text, QString("question: %1 not answered").arg(questionLabel(dialog, 3)->text()));
}

// The colour changes on the click itself, without OK. "No" is bad for Q2 and "Yes" is bad for Q1,
// so both turn red, which shows that the colour follows the fault and not the word.
void TouchDialogsTest::labelColourFollowsAnswer()
{
    TouchDebugQuestionDialog dialog;
    QCOMPARE(questionLabel(dialog, 2)->styleSheet(), QString());
    radio(dialog, 2, false)->click();
    QCOMPARE(questionLabel(dialog, 2)->styleSheet(), QString("QLabel { color: red; }"));
    radio(dialog, 2, true)->click();
    QCOMPARE(questionLabel(dialog, 2)->styleSheet(), QString("QLabel { color: green; }"));
    radio(dialog, 1, true)->click();
    QCOMPARE(questionLabel(dialog, 1)->styleSheet(), QString("QLabel { color: red; }"));
}

void TouchDialogsTest::questionTexts()
{
    TouchDebugQuestionDialog dialog;
    QCOMPARE(int(dialog.questions().size()), 6);
    QCOMPARE(questionLabel(dialog, 1)->text(),
             QString("<html><head/><body><p>是否走线经过晶振，电感，RF等干扰性较大的周围？（这样走线会对触摸信号产生一定干扰。）</p></body></html>"));
    QCOMPARE(radio(dialog, 3, true)->text(), QString("是（镂空远离）"));
    QCOMPARE(dialog.findChild<QPushButton*>("btnOK")->text(), QString("Confirm"));
    // Nothing may be preselected, or a question the user skipped would count as answered.
    for (int q = 1; q <= 6; ++q)
        QVERIFY(!radio(dialog, q, true)->isChecked() && !radio(dialog, q, false)->isChecked());
}

void TouchDialogsTest::levelDialog_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("preselected");
    QTest::addColumn<int>("checked");
    QTest::newRow("level 5 of 10") << 10 << 5 << 5;
    QTest::newRow("last level") << 10 << 9 << 9;
    // Ten levels have indexes 0 to 9, so 12 falls back to level 0.
    QTest::newRow("beyond the list") << 10 << 12 << 0;
    // With no buttons nothing can be checked; -1 stands for that, and selectedLevel() is still
    // expected to return 0.
    QTest::newRow("no levels") << 0 << 0 << -1;
}

void TouchDialogsTest::levelDialog()
{
    QFETCH(int, count);
    QFETCH(int, preselected);
    QFETCH(int, checked);
    SelectSensitivityLevelDialog dialog(count, preselected);
    QCOMPARE(dialog.windowTitle(), QString("选择灵敏度级别"));
    QCOMPARE(int(dialog.buttons().size()), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(dialog.buttons()[size_t(i)]->text(), QString("sensitivity level %1").arg(i));
        QCOMPARE(dialog.buttons()[size_t(i)]->isChecked(), i == checked);
    }
    QCOMPARE(dialog.selectedLevel(), unsigned(checked < 0 ? 0 : checked));
}

void TouchDialogsTest::levelDialogReturnsClickedLevel()
{
    SelectSensitivityLevelDialog dialog(10, 5);
    dialog.buttons()[7]->click();
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedLevel(), 7u);
}

void TouchDialogsTest::startupAsksChecklistThenHelp()
{
    ScriptedPrompt prompt; // the help question is dismissed: no help document
    // Registered before the window is built, because the checklist opens inside the constructor
    // and blocks it until this callback has clicked OK.
    whenModalShown([](QWidget* modal) {
        answerAllGood(*modal);
        QTest::mouseClick(modal->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    auto w = touchWindow();
    QCOMPARE(w->startupOutcome(), MainWindow::StartupOutcome::Ready);
    QCOMPARE(m_model->currentChannel(), 10);
    QCOMPARE(prompt.asks().size(), 1);
    QCOMPARE(prompt.asks()[0].title, QString());
    QCOMPARE(prompt.asks()[0].text, QString("do you want to open help manual"));
    auto* form = w->findChild<TouchDebugForm*>();
    QVERIFY(form);
    auto* tabs = w->findChild<QTabWidget*>();
    QCOMPARE(tabs->tabText(1), QString("Touch Debug"));
    QVERIFY(tabs->widget(1)->isAncestorOf(form));
    auto* multiple = w->findChild<QPushButton*>("btnSelectMultipleDataProcess");
    // isVisibleTo asks whether the button would show if the window did, so the window need not be
    // on screen.
    QVERIFY(multiple->isVisibleTo(w.get()));
    // The button runs the form's processing of saved workbooks: it asks for them.
    QTest::mouseClick(multiple, Qt::LeftButton);
    QCOMPARE(prompt.asks().size(), 2);
    QCOMPARE(prompt.asks()[1].kind, Prompt::Kind::OpenFiles);
    QCOMPARE(prompt.asks()[1].title, QString("select file"));
    QCOMPARE(prompt.asks()[1].filter, QString("xlsx (*.xlsx)"));
}

// Rejecting the checklist must end startup before the touch form is created and before the help
// question is asked, hence the empty list of asks.
void TouchDialogsTest::declinedChecklistEndsStartup()
{
    ScriptedPrompt prompt;
    whenModalShown([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    auto w = touchWindow();
    QCOMPARE(w->startupOutcome(), MainWindow::StartupOutcome::Declined);
    QVERIFY(!w->findChild<TouchDebugForm*>());
    QVERIFY(prompt.asks().isEmpty());
}

// The class is declared in a .cpp file with Q_OBJECT, so the generated moc code has to be included
// at the end.
QTEST_MAIN(TouchDialogsTest)
#include "tst_touch_dialogs.moc"
