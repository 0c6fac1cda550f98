/*
 * Drives the form that turns recorded workbooks into a C sensitivity table, and checks the text it
 * writes down to the last space. The first tests call the text functions directly; the later ones
 * build a Rig, queue the answers to its prompts, start the processing and then read back the
 * prompts, the form's state and the saved file. Answers must be queued before the call that asks
 * for them, and asks() keeps growing within a test, so its indexes count from the start of that
 * test. Each test that touches files works in its own temporary folder.
 */
#include "record/touch/TouchAnalysis.h"
#include "support/TouchFormRig.h"
#include "support/TouchWorkbooks.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using touchrig::Rig;

namespace {

QString readText(const QString& path)
{
    // A file that cannot be opened reads as an empty string, so a check that some text is absent
    // needs another one showing that the file was there.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Ten passing workbooks (one without its random-touch sheet when asked); their paths.
QStringList tenWorkbooks(const QTemporaryDir& dir, int withoutRandom = -1, int noisy = -1,
                         const QString& noisyName = QString())
{
    QStringList paths;
    for (int i = 0; i < 10; ++i) {
        // The default index -1 matches no pass of the loop, so without arguments the ten workbooks
        // are alike. An empty list is returned as soon as one cannot be written.
        touchbooks::Runs runs = touchbooks::passingRuns(400);
        if (i == noisy)
            runs.noTouch[0] += 40; // a no-touch jitter of 40
        const QString path = dir.filePath(i == noisy && !noisyName.isEmpty() ? noisyName
                                                                             : QString("run-%1-curve.xlsx").arg(i));
        if (!touchbooks::write(path, runs, i != withoutRandom))
            return {};
        paths << path;
    }
    return paths;
}

// Compiles the generated table with a small program that prints it; its output, or
// a null string with the reason in *why.
QString compileAndRun(const QTemporaryDir& dir, const QString& source, int channelIndex, QString* why)
{
    // The caller compares this reason word for word to skip the test instead of failing it, so
    // both texts have to change together.
    const QString cc = QStandardPaths::findExecutable("cc");
    if (cc.isEmpty()) {
        *why = "no C compiler";
        return QString();
    }
    const QString table = QString("ch%1_sensitivity_table").arg(channelIndex);
    const QString wrapper = dir.filePath("main.c");
    QFile f(wrapper);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // The generated source uses struct ch_adjust_table without defining it, so the wrapper
    // declares it before the include. The quoted include is found because wrapper and source lie
    // in the same folder. The row count comes from sizeof, so a missing or extra row shows in the
    // output. arg() replaces only %1 and %2; the %d of printf stays.
    f.write(QString("#include <stdio.h>\n"
                    "struct ch_adjust_table { int cfg0, cfg1, cfg2; };\n"
                    "#include \"%1\"\n"
                    "int main(void)\n{\n"
                    "    for (unsigned i = 0; i < sizeof %2 / sizeof %2[0]; ++i)\n"
                    "        printf(\"%d %d %d\\n\", %2[i].cfg0, %2[i].cfg1, %2[i].cfg2);\n"
                    "    printf(\"%d %d %d\\n\", LPCTMU_VH_LEVEL, LPCTMU_VL_LEVEL, LPCTMU_CUR_LEVEL);\n"
                    "    return 0;\n}\n")
                .arg(QFileInfo(source).fileName(), table)
                .toUtf8());
    // Flushes the program to disk before the compiler reads it.
    f.close();
    QProcess build;
    build.setWorkingDirectory(QFileInfo(source).path());
    // With -Wall and -Werror a mere warning in the generated table fails the build.
    build.start(cc, {"-std=c99", "-Wall", "-Werror", wrapper, "-o", dir.filePath("table")});
    // A timeout counts as a failure too. The compiler's own messages become the reason, so the
    // test log shows what it rejected.
    if (!build.waitForFinished(60000) || build.exitCode() != 0) {
        *why = QString::fromUtf8(build.readAllStandardError());
        return QString();
    }
    QProcess run;
    run.start(dir.filePath("table"), QStringList());
    if (!run.waitForFinished(10000) || run.exitCode() != 0) {
        *why = "the program failed";
        return QString();
    }
    return QString::fromUtf8(run.readAllStandardOutput());
}

QStringList titles(const ScriptedPrompt& prompt)
{
    // The titles in the order the prompts appeared; comparing the whole list also proves that no
    // other prompt came up.
    QStringList out;
    for (const auto& ask : prompt.asks())
        out << ask.title;
    return out;
}

} // namespace

class TouchCTableTest : public QObject
{
    Q_OBJECT
private slots:
    void rowLineIsExact();
    void sourceText();
    void invalidTableLeavesOnlyTheComment();
    void freshTwoRunSourceHasNoHeaderOrDefines();
    void multipleFilesBuildTableAndCompile();
    void missingRandomSheetStopsProcessing();
    void fileWithFailedChecksIsMarked();
    void failedProcessWritesNoFile();
    void twoRunTrainingAfterAFailedProcessReachesTheLevels();
    void tooFewFilesAreRefused();
    void unwritableSourceIsReported();
};

void TouchCTableTest::rowLineIsExact()
{
    // Numbers are right-aligned to five places.
    QCOMPARE(touch::tableRowLine({12, 3000, 450}, 0), QString("    {   12,  3000,   450}, // level 0\n"));
    // A number wider than its column is written in full and pushes the rest of the row to the
    // right.
    QCOMPARE(touch::tableRowLine({123456, -5, 0}, 9), QString("    {123456,    -5,     0}, // level 9\n"));
    QCOMPARE(touch::tableReportLine({10, 1002, 204}, 3), QString(" 3  10 1002 204"));
    // The line brings its own newline, and the value follows a tab.
    QCOMPARE(touch::defineLine("LPCTMU_VH_LEVEL", 3, "vol upper limit level"),
             QString("#define LPCTMU_VH_LEVEL\t3 // vol upper limit level\n"));
}

void TouchCTableTest::sourceText()
{
    touch::SensitivitySource s;
    // Each header line is indented by one space, the empty one included, which gives the line with
    // a lone space in the expected text.
    s.headerLines = {"a.xlsx, normal!", ""};
    // Becomes part of the array name, ch2_sensitivity_table.
    s.channelIndex = 2;
    s.table = {{12, 3000, 450}, {12, 3000, 405}};
    s.defineLines = {"#define LPCTMU_VH_LEVEL\t3 // vol upper limit level\n"};
    s.sdkLevelsLine = "// SDK uses following levels:";
    QCOMPARE(touch::sensitivityTableSource(s), QString("/*\n"
                                                       " a.xlsx, normal!\n"
                                                       " \n"
                                                       "*/\n"
                                                       "const static struct ch_adjust_table ch2_sensitivity_table[] = {\n"
                                                       "    /* cfg0  , cfg1  , cfg2  */\n"
                                                       "    {   12,  3000,   450}, // level 0\n"
                                                       "    {   12,  3000,   405}, // level 1\n"
                                                       "};\n"
                                                       "\n"
                                                       "// SDK uses following levels:\n"
                                                       "#define LPCTMU_VH_LEVEL\t3 // vol upper limit level\n"
                                                       "\n"));
}

void TouchCTableTest::invalidTableLeavesOnlyTheComment()
{
    touch::SensitivitySource s;
    s.headerLines = {"x, abnormal:"};
    s.tableValid = false;
    // The row is there on purpose: the flag alone must keep the array out of the source.
    s.table = {{1, 2, 3}};
    QCOMPARE(touch::sensitivityTableSource(s), QString("/*\n x, abnormal:\n*/\n"));
}

void TouchCTableTest::freshTwoRunSourceHasNoHeaderOrDefines()
{
    Rig rig;
    QTemporaryDir dir;
    // Nothing has been processed yet, so the comment, the array and the list of defines are empty,
    // but their frame is still written. On success the path is returned.
    const QString path = rig.form->saveSensitivityTable(dir.filePath("fresh.c"), false);
    QCOMPARE(path, dir.filePath("fresh.c"));
    QCOMPARE(readText(path), QString("/*\n*/\n"
                                     "const static struct ch_adjust_table ch0_sensitivity_table[] = {\n"
                                     "    /* cfg0  , cfg1  , cfg2  */\n"
                                     "};\n\n"
                                     "// SDK uses following levels:\n\n"));
}

void TouchCTableTest::multipleFilesBuildTableAndCompile()
{
    Rig rig;
    QTemporaryDir dir;
    const QStringList files = tenWorkbooks(dir);
    QCOMPARE(files.size(), 10);
    rig.prompt.answerPaths(files);
    QVERIFY(rig.form->processMultipleData(10));
    QCOMPARE(rig.prompt.asks()[0].kind, Prompt::Kind::OpenFiles);
    QCOMPARE(rig.prompt.asks()[0].text, QString(".")); // start directory
    QCOMPARE(rig.prompt.asks().size(), 1);             // no warning
    QVERIFY(rig.form->tableValid());
    QCOMPARE(int(rig.form->fileResults().size()), 10);
    const std::vector<QString>& header = rig.form->headerLines();
    // Ten file lines, an empty line, the summary and the verdict on the ratios.
    QCOMPARE(int(header.size()), 13);
    // The rate is change over base: 204 / 1002 = 0.2036. Each file's jitter is 4, while the
    // summary shows 10, the smallest jitter a table may have.
    QCOMPARE(header[0], files[0] + ", diff: 4, base: 1002, change: 204, rate: 0.2036, normal!");
    QCOMPARE(header[10], QString());
    QCOMPARE(header[11], QString("summary: diff: 10, base: 1002, change: 204, ratio: 0.2036"));
    QCOMPARE(header[12], QString("raito data normal"));
    QCOMPARE(rig.form->defineLines(),
             (std::vector<QString>{"#define LPCTMU_VH_LEVEL\t3 // vol upper limit level\n",
                                   "#define LPCTMU_VL_LEVEL\t0 // vol lower limit level\n",
                                   "#define LPCTMU_CUR_LEVEL\t7 // charge current level\n"}));
    // Level i is (100 - 10 i) % of the change 204, rounded: level 1 is 183.6, so 184, and level 9
    // is 20.4, so 20. The last line holds the three defines.
    const QString want = "10 1002 204\n10 1002 184\n10 1002 163\n10 1002 143\n10 1002 122\n"
                         "10 1002 102\n10 1002 82\n10 1002 61\n10 1002 41\n10 1002 20\n3 0 7\n";
    const QString path = rig.form->saveSensitivityTable(dir.filePath("lp_touch_key_cfg_table-k.c"), false);
    QVERIFY(!path.isEmpty());
    QString why;
    const QString out = compileAndRun(dir, path, rig.form->channelIndex(), &why);
    // Only a machine without a compiler skips the rest; a table that does not compile fails below
    // with the compiler's messages.
    if (out.isNull() && why == "no C compiler")
        QSKIP("no C compiler on this machine");
    QVERIFY2(!out.isNull(), qPrintable(why));
    QCOMPARE(out, want);
    // The pane is HTML: runs of spaces show as one.
    QVERIFY(rig.form->findChild<QPlainTextEdit*>("editOutput")->toPlainText().contains("0 10 1002 204"));
}

void TouchCTableTest::missingRandomSheetStopsProcessing()
{
    Rig rig;
    QTemporaryDir dir;
    // The workbook with index 4, the fifth, has no random-touch sheet.
    const QStringList files = tenWorkbooks(dir, 4);
    rig.prompt.answerPaths(files);
    rig.form->on_btnProcessMultipleData_clicked();
    QCOMPARE(titles(rig.prompt), (QStringList{"select file", "malform file"}));
    QCOMPARE(rig.prompt.asks()[1].text, "malform file: " + files[4]);
    // The four files before the malformed one were analysed; processing stops there and does not
    // go on to the sixth.
    QCOMPARE(int(rig.form->fileResults().size()), 4);
    QVERIFY(rig.form->table().empty()); // and no source was offered
    QVERIFY(QDir(dir.path()).entryList({"*.c"}).isEmpty());
}

void TouchCTableTest::fileWithFailedChecksIsMarked()
{
    Rig rig;
    QTemporaryDir dir;
    // The characters &, < and > are markup in HTML, so a path written to the pane without escaping
    // would not read back the same.
    const QString odd = "a&b<c>-curve.xlsx";
    // File 2 has its first no-touch sample raised by 40, beyond the jitter limit of 32.
    const QStringList files = tenWorkbooks(dir, -1, 2, odd);
    rig.prompt.answerPaths(files);
    QVERIFY(!rig.form->processMultipleData(10));
    QVERIFY(!rig.form->tableValid());
    QCOMPARE(rig.prompt.asks()[1].title, QString("invalid data"));
    QCOMPARE(rig.prompt.asks()[1].text, "file " + files[2] + " contains errors (see the output pane); no table is written");
    const std::vector<QString>& header = rig.form->headerLines();
    QCOMPARE(header[2], files[2] + ", diff: 40, base: 1002, change: 204, rate: 0.2036, abnormal:");
    // The errors follow directly after their file's line, so the lines of later files move down by
    // one for each error.
    QCOMPARE(header[3], QString(" error: 0, jitter(no touch data) too large: 40 > 32"));
    // The pane shows the path as it is: escaped on the way in, not read as markup.
    auto* output = rig.form->findChild<QPlainTextEdit*>("editOutput");
    QVERIFY(output->toPlainText().contains(files[2] + ", diff: 40"));
    QVERIFY(!output->toPlainText().contains("0 10 1002 204")); // no table lines
    const QString path = rig.form->saveSensitivityTable(dir.filePath("t.c"), false);
    // The source ends with the comment block. This also proves that the file could be read,
    // without which the next check would pass on an empty string.
    QVERIFY(readText(path).endsWith("*/\n"));
    QVERIFY(!readText(path).contains("ch_adjust_table"));
}

void TouchCTableTest::failedProcessWritesNoFile()
{
    Rig rig;
    QTemporaryDir dir;
    const QStringList files = tenWorkbooks(dir, -1, 7);
    rig.prompt.answerPaths(files);
    // Goes through the button, which would offer to save a source after a success, unlike the
    // direct call to processMultipleData.
    rig.form->on_btnProcessMultipleData_clicked();
    // The failed workbook is named, no source is offered, written or announced.
    QCOMPARE(titles(rig.prompt), (QStringList{"select file", "invalid data"}));
    QVERIFY(rig.prompt.asks()[1].text.startsWith("file " + files[7] + " contains errors"));
    QVERIFY(QDir(dir.path()).entryList({"*.c"}).isEmpty());
}

void TouchCTableTest::twoRunTrainingAfterAFailedProcessReachesTheLevels()
{
    Rig rig(QStringLiteral("ZQ24N"));
    QTemporaryDir dir;
    rig.prompt.answerPaths(tenWorkbooks(dir, -1, 3));
    // Leaves the form with an invalid table, the state that the training has to replace.
    QVERIFY(!rig.form->processMultipleData(10));
    QVERIFY(!rig.form->tableValid());
    // The training runs inside the temporary folder, so files it writes to relative paths are
    // removed with it. No check stands between the two setCurrent calls: a failing QVERIFY returns
    // from the test at once and would leave the later tests in the wrong directory.
    const QString oldDir = QDir::currentPath();
    QDir::setCurrent(dir.path());
    rig.trainTwoRuns();
    QDir::setCurrent(oldDir);
    // The training's own table is good: the level is asked for.
    QVERIFY(rig.form->tableValid());
    // A flag still false from the failed process would keep this list empty.
    QCOMPARE(rig.levelAsks, QList<int>{5});
}

void TouchCTableTest::tooFewFilesAreRefused()
{
    Rig rig;
    QTemporaryDir dir;
    // Three good workbooks, so only their number can be the reason for the refusal.
    const QStringList files = tenWorkbooks(dir).mid(0, 3);
    rig.prompt.answerPaths(files);
    QVERIFY(!rig.form->processMultipleData(10));
    QCOMPARE(rig.prompt.asks()[1].title, QString("too less data"));
    QCOMPARE(rig.prompt.asks()[1].text, QString("too less data, 10 files are required at least"));
    // From the main window one file is enough; the saved source is announced.
    rig.prompt.answerPaths(files.mid(0, 1));
    // Two answers are queued for one click: the workbook first, then the target of the save
    // dialog.
    rig.prompt.answerPath(dir.filePath("touch_table.c"));
    rig.form->on_btnProcessMultipleData_clicked();
    // The first two prompts belong to the refused attempt above and are skipped; the indexes 3 and
    // 4 below count them.
    QCOMPARE(titles(rig.prompt).mid(2), (QStringList{"select file", "select save source file", "file saved"}));
    // The text of the save prompt is the suggested file name, without a folder.
    QCOMPARE(rig.prompt.asks()[3].text, QString("touch_table.c"));
    QCOMPARE(rig.prompt.asks()[4].text, "file saved: " + dir.filePath("touch_table.c"));
    QVERIFY(readText(dir.filePath("touch_table.c")).contains("ch0_sensitivity_table"));
    // Nothing chosen: silently nothing.
    const int asked = rig.prompt.asks().size();
    // No answer is queued, so the choice is empty. Even with a minimum of 0 files this returns
    // false, and the one added prompt is the file dialog itself, not a warning.
    QVERIFY(!rig.form->processMultipleData(0));
    QCOMPARE(rig.prompt.asks().size(), asked + 1);
}

void TouchCTableTest::unwritableSourceIsReported()
{
    Rig rig;
    QTemporaryDir dir;
    // The folder "missing" is never created, so opening the file fails.
    const QString path = dir.filePath("missing/t.c");
    // An empty return value is how the caller learns that nothing was saved.
    QVERIFY(rig.form->saveSensitivityTable(path, false).isEmpty());
    QCOMPARE(rig.prompt.asks().size(), 1);
    QCOMPARE(rig.prompt.asks()[0].title, QString("failed to open file"));
    // Only the start is compared, since the error after it comes from the system and differs
    // between platforms.
    QVERIFY(rig.prompt.asks()[0].text.startsWith("open file " + path + " failed, error "));
}

// The form is made of widgets, so this test needs a full application object, not the guiless kind.
QTEST_MAIN(TouchCTableTest)
#include "tst_touch_ctable.moc"
