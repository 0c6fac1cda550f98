// The help documents the build writes beside the program: each one a readable PDF with
// pages (counted by Ghostscript, not by our own writer), and the help actions and module
// help links opening them through the platform's document opener. This test runs from
// the program's own folder, so that "helpdoc" beside it is the generated one.
#include "app/AppStartup.h"
#include "app/MainWindow.h"
#include "model/GlobalModel.h"
#include "platform/ScriptedPrompt.h"
#include "widgets/Spoiler.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

QString helpDir()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("helpdoc"));
}

// Stands in for the desktop's PDF reader: records what it was asked to open.
class OpenedDocuments : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

} // namespace

class TstHelpDocs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyDocumentHasPages_data();
    void everyDocumentHasPages();
    void helpActionsOpenTheDocument_data();
    void helpActionsOpenTheDocument();
    void workTypeManuals_data();
    void workTypeManuals();
    void moduleHelpLinkOpensItsDocument();

private:
    OpenedDocuments m_opened;
};

void TstHelpDocs::initTestCase()
{
    registerStartupMetaTypes();
    initControllerWithTransports();
    QVERIFY(GlobalModel::instance());
}

void TstHelpDocs::init()
{
    m_opened.urls.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
}

void TstHelpDocs::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TstHelpDocs::everyDocumentHasPages_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"help.pdf", "SonarkStudio_UserManual.pdf", "touch_debug_manual.pdf", "VirtualBass.pdf", "Noisegate.pdf",
          "FrequencyShift.pdf", "HowlingSuppress.pdf", "VoiceChanger.pdf", "DRC.pdf", "Echo.pdf",
          "CrossOver_twoband.pdf", "Dynamic_EQ.pdf", "HarmonicExciter.pdf", "Plate_reverb.pdf", "Point360TF.pdf",
          "SteroMix.pdf"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TstHelpDocs::everyDocumentHasPages()
{
    QFETCH(QString, name);
    const QString path = QDir(helpDir()).filePath(name);
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (gs.isEmpty())
        QSKIP("Ghostscript is not installed: the page count cannot be read");
    QProcess process;
    process.start(gs, {QStringLiteral("-q"), QStringLiteral("-dNODISPLAY"), QStringLiteral("-dNOSAFER"),
                       QStringLiteral("-c"),
                       QStringLiteral("(%1) (r) file runpdfbegin pdfpagecount = quit").arg(path)});
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 0);
    bool ok = false;
    const int pages = QString::fromLatin1(process.readAllStandardOutput()).trimmed().toInt(&ok);
    QVERIFY2(ok, qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
    QVERIFY2(pages >= 1 && pages <= 20, qPrintable(QString::number(pages)));
}

void TstHelpDocs::helpActionsOpenTheDocument_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("viaManualMenu");
    QTest::newRow("eff, About: Help") << "eff" << false;
    QTest::newRow("eff, Manual menu") << "eff" << true;
    QTest::newRow("io_test, About: Help") << "io_test" << false;
    QTest::newRow("eq,mic, Manual menu") << "eq,mic" << true;
}

void TstHelpDocs::helpActionsOpenTheDocument()
{
    QFETCH(QString, type);
    QFETCH(bool, viaManualMenu);
    ScriptedPrompt prompt;
    auto w = std::make_unique<MainWindow>(type, QString(), QString(), QString(), QString(), QString(), QString(),
                                          QString(), QString(), false, nullptr);
    QCOMPARE(w->startupOutcome(), MainWindow::StartupOutcome::Ready);
    if (viaManualMenu) {
        auto* manual = w->findChild<QMenu*>(QStringLiteral("menuManual"));
        emit manual->aboutToShow();
        QVERIFY(!manual->actions().isEmpty());
        manual->actions().at(0)->trigger();
    } else {
        w->findChild<QAction*>(QStringLiteral("actionHelp"))->trigger();
    }
    QCOMPARE(prompt.asks().size(), 0); // no warning: the document is there
    QCOMPARE(m_opened.urls.size(), 1);
    QCOMPARE(m_opened.urls.at(0), QUrl::fromLocalFile(QDir(helpDir()).filePath(QStringLiteral("help.pdf"))));
}

void TstHelpDocs::workTypeManuals_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("name");
    QTest::newRow("audio toolkit") << 17 << "SonarkStudio_UserManual.pdf";
    QTest::newRow("touch debug") << 10 << "touch_debug_manual.pdf";
    QTest::newRow("EQ") << 5 << "help.pdf";
}

void TstHelpDocs::workTypeManuals()
{
    QFETCH(int, channel);
    QFETCH(QString, name);
    QCOMPARE(MainWindow::helpFileForChannel(channel), name);
    QVERIFY(QFileInfo::exists(QDir(helpDir()).filePath(name)));
}

void TstHelpDocs::moduleHelpLinkOpensItsDocument()
{
    ScriptedPrompt prompt;
    Spoiler section(QStringLiteral("VirtualBass"), QStringLiteral("VirtualBass.pdf"), 300);
    QLabel* link = nullptr;
    for (QLabel* label : section.findChildren<QLabel*>()) {
        if (label->text().contains(QLatin1String("VirtualBass.pdf")))
            link = label;
    }
    QVERIFY(link);
    emit link->linkActivated(QStringLiteral("VirtualBass.pdf"));
    QCOMPARE(prompt.asks().size(), 0);
    QCOMPARE(m_opened.urls.size(), 1);
    QCOMPARE(m_opened.urls.at(0), QUrl::fromLocalFile(QDir(helpDir()).filePath(QStringLiteral("VirtualBass.pdf"))));
}

QTEST_MAIN(TstHelpDocs)
#include "tst_helpdocs.moc"
