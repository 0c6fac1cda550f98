// The help documents the build writes beside the program: each one a readable PDF with
// pages (counted by Ghostscript, not by our own writer), and the help actions and module
// help links opening them through the platform's document opener. This test runs from
// the program's own folder, so that "helpdoc" beside it is the generated one.
#include "app/AppStartup.h"
#include "app/HelpParameterTables.h"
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
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

// Built from the executable's folder, not the working directory, so the expected paths do not
// change with where the test is started. It needs the application object, so call it from test
// functions and not from static data.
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
    // Found by its name: init() hands the string "open" to QDesktopServices. It has to stay a slot
    // taking one QUrl, because a renamed slot would still compile and simply record nothing.
    void open(const QUrl& url) { urls << url; }
};

// The text of a PDF as Ghostscript reads it, one line per text line, blanks folded.
QStringList pdfTextLines(const QString& path, QString* error)
{
    // Callers take an empty list as failure and print *error. A missing Ghostscript therefore
    // fails them, where everyDocumentHasPages() skips instead.
    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (gs.isEmpty()) {
        *error = QStringLiteral("Ghostscript (scripts/deps.sh) is needed to read the documents back");
        return {};
    }
    QProcess process;
    process.start(gs, {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                       QStringLiteral("-sDEVICE=txtwrite"), QStringLiteral("-sOutputFile=-"), path});
    // waitForFinished() is false both when the program could not start and when 20 seconds pass,
    // so the exit code is looked at only after a real finish.
    if (!process.waitForFinished(20000) || process.exitCode() != 0) {
        *error = QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    QStringList lines;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // simplified() trims the ends and turns each run of blanks into one, so "  delay   0 to
        // 10000  ms 400" becomes "delay 0 to 10000 ms 400". echoDocumentRows() compares whole
        // lines and depends on this form.
        const QString folded = line.simplified();
        if (!folded.isEmpty())
            lines << folded;
    }
    return lines;
}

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
    void documentsListTheirEditorsParameters_data();
    void documentsListTheirEditorsParameters();
    void echoDocumentRows();
    void touchManualDescribesTheTraining();

private:
    // A member, so that it lives as long as any handler registration pointing to it. It is shared
    // by all rows and emptied in init().
    OpenedDocuments m_opened;
};

// Runs once before everything else. If the model is missing here, Qt Test runs none of the test
// functions, so the cases that make windows need not check for it.
void TstHelpDocs::initTestCase()
{
    registerStartupMetaTypes();
    initControllerWithTransports();
    QVERIFY(GlobalModel::instance());
}

// Runs before every data row, not just every function, so a count of one opened URL speaks of that
// row alone. The handler takes over the "file" scheme for the whole process, which keeps a real
// PDF reader from starting.
void TstHelpDocs::init()
{
    m_opened.urls.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "open");
}

// Also runs after a row that failed, so the process-wide handler never outlasts the row that set
// it.
void TstHelpDocs::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// Each file name doubles as the row's label, so a failure names its document and a single one can
// be run from the command line.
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
    // Checked before looking for Ghostscript, so a document that was not built fails even on a
    // machine where the page count is skipped.
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (gs.isEmpty())
        QSKIP("Ghostscript is not installed: the page count cannot be read");
    QProcess process;
    // A small PostScript program: it opens the path as a file, starts the PDF reader on it, prints
    // the page count with "=" and quits. -dNOSAFER lets the file operator read the path, and -q
    // keeps the banner out of the output, which must hold nothing but the number.
    process.start(gs, {QStringLiteral("-q"), QStringLiteral("-dNODISPLAY"), QStringLiteral("-dNOSAFER"),
                       QStringLiteral("-c"),
                       QStringLiteral("(%1) (r) file runpdfbegin pdfpagecount = quit").arg(path)});
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 0);
    bool ok = false;
    // The ok flag tells unreadable output from a count: any text beside the number makes the
    // conversion fail, and Ghostscript's error output is then shown.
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

// Both ways lead to the same help.pdf whatever the work type: the "actionHelp" action, or the
// first entry of the manual menu.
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
        // The menu is never popped up here, so the signal a real opening would send is emitted by
        // hand before its entries are read.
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

// Checks only the mapping from channel to file name and that the file is there; nothing is opened,
// so no window is needed.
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
    // The link label is found by its text, which must contain the file name; a section without
    // such a label leaves link null and stops the test before the signal is emitted.
    for (QLabel* label : section.findChildren<QLabel*>()) {
        if (label->text().contains(QLatin1String("VirtualBass.pdf")))
            link = label;
    }
    QVERIFY(link);
    // Emitting the signal stands in for a click on the link. It carries the bare file name, so the
    // full path compared below has to be worked out by the section.
    emit link->linkActivated(QStringLiteral("VirtualBass.pdf"));
    QCOMPARE(prompt.asks().size(), 0);
    QCOMPARE(m_opened.urls.size(), 1);
    QCOMPARE(m_opened.urls.at(0), QUrl::fromLocalFile(QDir(helpDir()).filePath(QStringLiteral("VirtualBass.pdf"))));
}

void TstHelpDocs::documentsListTheirEditorsParameters_data()
{
    QTest::addColumn<QString>("name");
    // A lower bound, not an exact count: a module may gain a table without a change here, but
    // losing one of the two for VirtualBass fails.
    QTest::addColumn<int>("minimumTables");
    // The audio-toolkit node documents, then those the EQ configuration modules share.
    QTest::newRow("DRC") << "DRC.pdf" << 1;
    QTest::newRow("CrossOver_twoband") << "CrossOver_twoband.pdf" << 1;
    QTest::newRow("Dynamic_EQ") << "Dynamic_EQ.pdf" << 1;
    QTest::newRow("Echo") << "Echo.pdf" << 1;
    QTest::newRow("HarmonicExciter") << "HarmonicExciter.pdf" << 1;
    QTest::newRow("Plate_reverb") << "Plate_reverb.pdf" << 1;
    QTest::newRow("Point360TF") << "Point360TF.pdf" << 1;
    QTest::newRow("SteroMix") << "SteroMix.pdf" << 1;
    QTest::newRow("VirtualBass: two modules and the node") << "VirtualBass.pdf" << 2;
    QTest::newRow("Noisegate: module and node") << "Noisegate.pdf" << 1;
    QTest::newRow("FrequencyShift: module and node") << "FrequencyShift.pdf" << 1;
    QTest::newRow("HowlingSuppress: module and node") << "HowlingSuppress.pdf" << 1;
    QTest::newRow("VoiceChanger") << "VoiceChanger.pdf" << 1;
}

// Each table the editors give is in the PDF: its title, and per row the label with its
// range, unit and default on one line (lists may wrap: their label and first item).
void TstHelpDocs::documentsListTheirEditorsParameters()
{
    QFETCH(QString, name);
    QFETCH(int, minimumTables);
    // The expected rows come from the program's own tables and the lines from the built PDF, so a
    // document left behind after an editor changed shows up as a missing row.
    const std::vector<HelpParameterTable> tables = helpParameterTables(name);
    QVERIFY2(int(tables.size()) >= minimumTables, qPrintable(QString::number(tables.size())));
    QString error;
    const QStringList lines = pdfTextLines(QDir(helpDir()).filePath(name), &error);
    QVERIFY2(!lines.isEmpty(), qPrintable(error));
    // Titles are looked for in the joined text, since a title broken over two lines is whole again
    // once the break is a single blank.
    const QString text = lines.join(QLatin1Char(' '));
    QVERIFY(text.contains(QLatin1String("Parameters")));
    for (const HelpParameterTable& table : tables) {
        QVERIFY2(text.contains(table.title), qPrintable(table.title));
        QVERIFY(!table.rows.empty());
        for (const HelpParameter& p : table.rows) {
            // A comma marks a list of choices. With label "mode" and range "a, b, c" the row
            // sought is "mode a,", whose end does not depend on where the list wraps.
            const bool list = p.range.contains(QLatin1Char(','));
            const QString row = list ? (p.label + ' ' + p.range.section(',', 0, 0) + ',').simplified()
                                     : QStringList{p.label, p.range, p.unit, p.defaultValue}.join(' ').simplified();
            // Compared without blanks: the text reader may glue a long label to its range.
            static const QRegularExpression blanks(QStringLiteral("\\s+"));
            const QString packed = QString(row).remove(blanks);
            bool found = false;
            // A match at the start of the line is enough, which lets the rest of a list follow its
            // first item. Packed, the delay row of the echo document is "delay0to10000ms400".
            for (const QString& line : lines)
                found = found || QString(line).remove(blanks).startsWith(packed);
            QVERIFY2(found, qPrintable(table.title + ": " + row));
        }
    }
}

// One document's rows written out by hand from the echo editor's fields.
void TstHelpDocs::echoDocumentRows()
{
    QString error;
    const QStringList lines = pdfTextLines(QDir(helpDir()).filePath(QStringLiteral("Echo.pdf")), &error);
    QVERIFY2(!lines.isEmpty(), qPrintable(error));
    const QStringList expected = {
        "bypass off, on off",       "delay 0 to 10000 ms 400",  "decayval 0 to 90 % 60", "filt enable 0 to 1 1",
        "lpf_cutoff 0 to 20000 5000", "wetgain 0 to 200 % 50", "drygain 0 to 100 % 60",
    };
    // indexOf() gives -1 when the first row is missing; 0 is refused too, since something must
    // come before the rows.
    const int first = lines.indexOf(expected.first());
    QVERIFY2(first > 0, qPrintable(lines.join('\n')));
    // The seven rows must stand on consecutive lines in this order. lpf_cutoff has no unit, so its
    // default 5000 directly follows the range.
    QCOMPARE(lines.mid(first, expected.size()), expected);
}

void TstHelpDocs::touchManualDescribesTheTraining()
{
    QString error;
    const QStringList lines =
        pdfTextLines(QDir(helpDir()).filePath(QStringLiteral("touch_debug_manual.pdf")), &error);
    QVERIFY2(!lines.isEmpty(), qPrintable(error));
    const QString text = lines.join(QLatin1Char(' '));
    for (const char* phrase : {"Start Train", "No Touch Data", "Touch Data", "Random Data", "Multiple Data Process",
                               "touch_table.c", "C source", "#define", "LPCTMU_CUR_LEVEL", "Tips"})
        QVERIFY2(text.contains(QLatin1String(phrase)), phrase);
    // A phrase that must not appear; the check on the empty list above keeps it from passing on a
    // document that could not be read.
    QVERIFY(!text.contains(QLatin1String("one workbook")));
}

QTEST_MAIN(TstHelpDocs)
#include "tst_helpdocs.moc"
