/*
 * Checks the scripted prompt that takes the place of real message boxes and file choosers in
 * tests. Code asks through Prompt::instance(), which yields the ScriptedPrompt for as long as one
 * lives. Each ask is recorded with its kind and texts and takes the next answer from a queue. A
 * test therefore queues its answers first, asks through the instance, and then looks at the
 * results, the records and the answers left over. With an empty queue an ask is dismissed like a
 * cancelled one.
 */
#include "platform/ScriptedPrompt.h"

#include <QtTest>

using Kind = Prompt::Kind;
// QtTest keeps data columns as QVariant, which can hold this enum only once it is declared as a
// metatype.
Q_DECLARE_METATYPE(Prompt::Kind)

class TestPrompt : public QObject
{
    Q_OBJECT
private slots:
    void scriptedPromptIsInstalledWhileItLives()
    {
        // Kept for the last check, which shows that the end of the outermost script puts the
        // former instance back.
        Prompt* production = &Prompt::instance();
        {
            ScriptedPrompt outer;
            QCOMPARE(&Prompt::instance(), static_cast<Prompt*>(&outer));
            {
                ScriptedPrompt inner;
                QCOMPARE(&Prompt::instance(), static_cast<Prompt*>(&inner));
                // The ask reaches only the innermost prompt. The outer one must still have no
                // records after the inner block ends.
                Prompt::instance().warning(nullptr, "inner", "seen by inner");
                QCOMPARE(inner.asks().size(), 1);
            }
            QCOMPARE(&Prompt::instance(), static_cast<Prompt*>(&outer));
            QVERIFY(outer.asks().isEmpty());
        }
        QCOMPARE(&Prompt::instance(), production);
    }

    void everyAskIsRecordedWithItsKind_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("question") << Kind::Question;
        QTest::newRow("warning") << Kind::Warning;
        QTest::newRow("information") << Kind::Information;
        QTest::newRow("critical") << Kind::Critical;
        QTest::newRow("open-file") << Kind::OpenFile;
        QTest::newRow("open-files") << Kind::OpenFiles;
        QTest::newRow("save-file") << Kind::SaveFile;
        QTest::newRow("directory") << Kind::Directory;
        QTest::newRow("text") << Kind::Text;
    }
    void everyAskIsRecordedWithItsKind()
    {
        QFETCH(Kind, kind);
        ScriptedPrompt prompt;
        Prompt& p = Prompt::instance();
        const QString title = "title";
        const QString text = "text";
        const QString filter = "raw audios (*.raw)";
        bool ok = true;
        switch (kind) {
        case Kind::Question: p.question(nullptr, title, text); break;
        case Kind::Warning: p.warning(nullptr, title, text); break;
        case Kind::Information: p.information(nullptr, title, text); break;
        case Kind::Critical: p.critical(nullptr, title, text); break;
        // For file and directory asks the third argument is the start path instead of a message,
        // but it is recorded as the ask's text all the same.
        case Kind::OpenFile: p.openFileName(nullptr, title, text, filter); break;
        case Kind::OpenFiles: p.openFileNames(nullptr, title, text, filter); break;
        case Kind::SaveFile: p.saveFileName(nullptr, title, text, filter); break;
        case Kind::Directory: p.existingDirectory(nullptr, title, text); break;
        case Kind::Text: p.text(nullptr, title, text, &ok); break;
        // No row uses this kind. The case makes the test fail if someone adds one, since there is
        // no plain text ask to call for it.
        case Kind::Dialog: QFAIL("dialogs are run through exec, not asked by text"); break;
        }
        QCOMPARE(prompt.asks().size(), 1);
        const ScriptedPrompt::Ask ask = prompt.asks().first();
        QCOMPARE(ask.kind, kind);
        QCOMPARE(ask.title, title);
        QCOMPARE(ask.text, text);
        // Asks without a filter argument must leave the recorded filter empty.
        const bool hasFilter = kind == Kind::OpenFile || kind == Kind::OpenFiles || kind == Kind::SaveFile;
        QCOMPARE(ask.filter, hasFilter ? filter : QString());
    }

    void answersAreGivenInOrder()
    {
        ScriptedPrompt prompt;
        // Answers of different types share one queue, so the asks below have to come in the same
        // order: button, path, list of paths, text, button.
        prompt.answerButton(QMessageBox::Yes);
        prompt.answerPath("/tmp/take1.wav");
        prompt.answerPaths({"/tmp/a.raw", "/tmp/b.raw"});
        prompt.answerText("1234");
        prompt.answerButton(QMessageBox::No);
        QCOMPARE(prompt.pendingAnswers(), 5);

        Prompt& p = Prompt::instance();
        QCOMPARE(p.question(nullptr, "resend", "send all values again?"), QMessageBox::Yes);
        QCOMPARE(p.saveFileName(nullptr, "save file path", "/tmp", "wav (*.wav)"), QStringLiteral("/tmp/take1.wav"));
        QCOMPARE(p.openFileNames(nullptr, "select files to merge", QString(), "raw audios (*.raw)"),
                 (QStringList{"/tmp/a.raw", "/tmp/b.raw"}));
        bool ok = false;
        QCOMPARE(p.text(nullptr, "password", "enter the password", &ok, QLineEdit::Password), QStringLiteral("1234"));
        QVERIFY(ok);
        QCOMPARE(p.question(nullptr, "overwrite", "replace the file?"), QMessageBox::No);
        // Each of the five asks took exactly one answer.
        QCOMPARE(prompt.pendingAnswers(), 0);

        QStringList titles;
        for (const ScriptedPrompt::Ask& ask : prompt.asks())
            titles << ask.title;
        QCOMPARE(titles, (QStringList{"resend", "save file path", "select files to merge", "password", "overwrite"}));
    }

    void cancelAndUnscriptedAsksAreDismissed()
    {
        ScriptedPrompt prompt;
        prompt.answerCancel();
        prompt.answerCancel();
        Prompt& p = Prompt::instance();
        // Starts as true so that the check below proves that the cancel cleared it.
        bool ok = true;
        // A cancelled text ask gives an empty string, not the preset "case 1".
        QCOMPARE(p.text(nullptr, "name", "case name", &ok, QLineEdit::Normal, "case 1"), QString());
        QVERIFY(!ok);
        QCOMPARE(p.question(nullptr, "q", "t"), QMessageBox::NoButton);
        // Nothing queued any more.
        QCOMPARE(p.openFileName(nullptr, "open", "/tmp", "*.bin"), QString());
        QCOMPARE(p.existingDirectory(nullptr, "Select Dir", "/tmp"), QString());
        QCOMPARE(p.warning(nullptr, "w", "t"), QMessageBox::NoButton);
        // The flag is false from the first ask, so it is set again before it can show anything
        // about the unscripted one.
        ok = true;
        p.text(nullptr, "name", "case name", &ok);
        QVERIFY(!ok);
        // Two cancelled and four unscripted asks: dismissed ones are recorded too.
        QCOMPARE(prompt.asks().size(), 6);
    }

    void singlePathAsksTakeTheFirstPath()
    {
        ScriptedPrompt prompt;
        // A list may answer an ask that wants a single path; the second entry is then not
        // returned.
        prompt.answerPaths({"/tmp/one.bin", "/tmp/two.bin"});
        QCOMPARE(Prompt::instance().openFileName(nullptr, "open", QString(), "*.bin"), QStringLiteral("/tmp/one.bin"));
    }

    void acceptedEmptyTextIsStillAccepted()
    {
        ScriptedPrompt prompt;
        prompt.answerText(QString());
        bool ok = false;
        QCOMPARE(Prompt::instance().text(nullptr, "name", "label", &ok), QString());
        // A cancelled ask also returns an empty string, so the flag is the only thing that tells
        // an accepted empty text from a cancel.
        QVERIFY(ok);
    }
};

QTEST_GUILESS_MAIN(TestPrompt)
#include "tst_prompt.moc"
