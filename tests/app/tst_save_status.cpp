// A file the user saves is confirmed in the window's status bar; a save that fails says
// so in its box and is not reported as saved.
#include "app/AppStartup.h"
#include "app/MainWindow.h"
#include "model/GlobalModel.h"
#include "platform/ScriptedPrompt.h"

#include <QAction>
#include <QDir>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestSaveStatus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Runs once before the cases, since the window built in each row works on the shared
        // GlobalModel, which has to exist by then.
        registerStartupMetaTypes();
        initControllerWithTransports();
        QVERIFY(GlobalModel::instance());
    }

    // The model is one instance for the whole run, so a context left open by one row would still
    // be open in the next.
    void cleanup() { GlobalModel::instance()->closeContext(); }

    void audioToolkitSaveIsConfirmed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("saved");
        QTest::newRow("written") << "cfg.bin" << true;
        // The temporary folder is new and empty, so the parent folders of this path do not exist
        // and the file cannot be created.
        QTest::newRow("folder missing") << "no/such/dir/cfg.bin" << false;
    }

    void audioToolkitSaveIsConfirmed()
    {
        QFETCH(QString, name);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(name);
        ScriptedPrompt prompt;
        auto w = std::make_unique<MainWindow>(QStringLiteral("atk"), QString(), QString(), QString(), QString(),
                                              QString(), QString(), QString(), QString(), false, nullptr);
        QCOMPARE(w->startupOutcome(), MainWindow::StartupOutcome::Ready);
        // Drops any start-up message, so that the text read after the save was put there by the
        // save.
        w->statusBar()->clearMessage();
        // Queued before the trigger, because the file dialog asks its question while trigger() is
        // still running.
        prompt.answerPath(path);
        w->findChild<QAction*>(QStringLiteral("actionSave_Effect_File"))->trigger();
        QCOMPARE(QFileInfo::exists(path), saved);
        const QString message = w->statusBar()->currentMessage();
        if (saved) {
            QCOMPARE(prompt.asks().size(), 1); // the file dialog only
            QCOMPARE(message, QStringLiteral("config file saved to %1").arg(QDir::toNativeSeparators(path)));
            QCOMPARE(w->statusBar()->styleSheet(), QStringLiteral("color: green"));
        } else {
            // The file dialog is question 0 and the failure box question 1.
            QCOMPARE(prompt.asks().size(), 2);
            QCOMPARE(prompt.asks().at(1).kind, Prompt::Kind::Warning);
            QVERIFY2(!message.contains(QLatin1String("saved")), qPrintable(message));
        }
    }
};

QTEST_MAIN(TestSaveStatus)
#include "tst_save_status.moc"
