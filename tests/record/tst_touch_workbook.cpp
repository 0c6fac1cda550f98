/*
 * Checks the xlsx reader and writer behind the touch training: sample runs are saved as sheets,
 * loaded again and compared column by column. Python's openpyxl serves as an independent second
 * reader and writer, and hand-written zip packages supply forms of XML that the writer itself does
 * not produce. Damaged or oversized packages must be refused with a message while the workbook
 * loaded earlier stays readable. The last tests go through the form, which turns a failed save
 * into a warning and a name reported by the device into a file name.
 */
#include "record/touch/TouchAnalysis.h"
#include "record/touch/Workbook.h"
#include "support/TouchFormRig.h"
#include "support/TouchWorkbooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

using touchrig::packet;
using touchrig::Rig;

namespace {

// The reader returns doubles. Each 16-bit sample has an exact double, so the results can be
// compared for equality.
std::vector<double> asDoubles(const std::vector<uint16_t>& v)
{
    return std::vector<double>(v.begin(), v.end());
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as failure. An empty array succeeds, with 0 bytes written of 0, which
    // is how the empty package is made.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A package of hand-written parts, deflated.
bool writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& parts)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto& part : parts) {
        const zip_fileinfo info = {};
        // After the first failure the short-circuit skips all remaining steps, but the loop runs
        // on to the close below.
        ok = ok
             && zipOpenNewFileInZip64(zip, part.first.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0)
                    == ZIP_OK
             && zipWriteInFileInZip(zip, part.second.constData(), unsigned(part.second.size())) == ZIP_OK
             && zipCloseFileInZip(zip) == ZIP_OK;
    }
    // The close stands first in the condition, so the archive is closed even when a part failed.
    // It also writes the central directory, without which the file is no readable zip.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// The sheet is tied to its part by rId7 alone. Its sheetId is 1, so a reader that builds the part
// name from that number does not find the data.
const QByteArray kWorkbookXml =
    "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
    "<sheet name=\"no-touch\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>";
const QByteArray kAbsoluteRels =
    "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"/xl/worksheets/data.xml\"/>"
    "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
    "Target=\"sharedStrings.xml\"/></Relationships>";
// Entry 0 is the header text Val. Entry 1 joins its two runs to 75; the x in rPh is a reading aid
// and must not be added.
const QByteArray kSharedStrings =
    "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<si><t>Val</t></si><si><r><t>7</t></r><r><t>5</t></r><rPh><t>x</t></rPh></si></sst>";

} // namespace

// The slot with the _data suffix fills the table for the slot of the same name, which Qt Test then
// runs once per row.
class TouchWorkbookTest : public QObject
{
    Q_OBJECT
private slots:
    void roundTripKeepsSheetsAndColumns();
    void openpyxlReadsOurWorkbook();
    void weReadOpenpyxlWorkbook();
    void readsWhatSpreadsheetProgramsWrite();
    void badPackagesAreRefused_data();
    void badPackagesAreRefused();
    void repeatedPartIsRefusedByTheTotalBound();
    void saveFailuresAreReported();
    void formReportsFailedSave();
    void twoRunWorkbookNameFromDeviceIsSafe();
};

void TouchWorkbookTest::roundTripKeepsSheetsAndColumns()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xlsx");
    const touchbooks::Runs runs = touchbooks::passingRuns(300);
    QString error;
    QVERIFY2(touchbooks::write(path, runs, true, &error), qPrintable(error));
    Workbook book;
    QVERIFY2(book.load(path, &error), qPrintable(error));
    QCOMPARE(book.sheetNames(), (QStringList{"Sheet1", "no-touch", "touch", "random-touch"}));
    QCOMPARE(readSampleColumn(book, "no-touch"), asDoubles(runs.noTouch));
    QCOMPARE(readSampleColumn(book, "touch"), asDoubles(runs.touch));
    QCOMPARE(readSampleColumn(book, "random-touch"), asDoubles(runs.random));
    const std::vector<double> first = readSampleColumn(book, "Sheet1");
    // Sheet1 holds the 300 no-touch and the 300 touch samples; the random run has a sheet of its
    // own and is not repeated here.
    QCOMPARE(int(first.size()), 600);
    QCOMPARE(first[300], 800.0); // the touch run follows the no-touch run
    // Columns and rows count from 1, so this reads Seq from the first row under the header. The
    // numbering goes on across both runs, from 1 to 600.
    const std::vector<double> seq = book.readColumn("Sheet1", 1, 2);
    QCOMPARE(seq.front(), 1.0);
    QCOMPARE(seq.back(), 600.0);
    // Starting at row 1 meets the header, and a text that is no number ends the column at once. An
    // unknown sheet name gives an empty column too.
    QVERIFY(book.readColumn("touch", 2, 1).empty()); // the header is text
    QVERIFY(readSampleColumn(book, "nothing").empty());
}

void TouchWorkbookTest::openpyxlReadsOurWorkbook()
{
    // Without a usable openpyxl the test is skipped and not failed.
    const QString missing = touchbooks::openpyxlMissing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    QTemporaryDir dir;
    const QString path = dir.filePath("ours.xlsx");
    touchbooks::Runs runs;
    // 0 and 65535 are the ends of the 16-bit range; a zero must be written as a value and not left
    // out as an empty cell.
    runs.noTouch = {1000, 0, 65535};
    runs.touch = {801, 802};
    runs.random = {999};
    QVERIFY(touchbooks::write(path, runs));
    QString errors;
    const QString out = touchbooks::runPython(
        "import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "for ws in wb.worksheets:\n"
        "    rows = list(ws.iter_rows(values_only=True))\n"
        "    print(ws.title, rows[0], [r[1] for r in rows[1:]], [r[0] for r in rows[1:]], type(rows[1][1]).__name__)\n",
        {path}, &errors);
    // A null string marks a script that did not run through; its error output becomes the failure
    // message.
    QVERIFY2(!out.isNull(), qPrintable(errors));
    // The cells must be real numbers: had they been stored as text, openpyxl would print str in
    // place of int.
    QCOMPARE(out, QString("Sheet1 ('Seq', 'Val') [1000, 0, 65535, 801, 802] [1, 2, 3, 4, 5] int\n"
                          "no-touch ('Seq', 'Val') [1000, 0, 65535] [1, 2, 3] int\n"
                          "touch ('Seq', 'Val') [801, 802] [1, 2] int\n"
                          "random-touch ('Seq', 'Val') [999] [1] int\n"));
}

void TouchWorkbookTest::weReadOpenpyxlWorkbook()
{
    const QString missing = touchbooks::openpyxlMissing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    QTemporaryDir dir;
    const QString path = dir.filePath("theirs.xlsx");
    QString errors;
    // The script puts in what our own writer does not: a fraction, a bold cell with a style, an
    // empty cell inside a column, and a first sheet that holds no run.
    const QString out = touchbooks::runPython(
        "import sys, openpyxl\n"
        "from openpyxl.styles import Font\n"
        "wb = openpyxl.Workbook()\n"
        "wb.active.title = 'first'\n"
        "for name, vals in (('no-touch', [1000, 1002.5, 1001]), ('touch', [800, 801]), ('random-touch', [1000, 800, None, 5])):\n"
        "    ws = wb.create_sheet(name)\n"
        "    ws.append(['Seq', 'Val'])\n"
        "    for i, v in enumerate(vals):\n"
        "        ws.append([i + 1, v])\n"
        "    ws['B2'].font = Font(bold=True)\n"
        "wb.save(sys.argv[1])\n"
        "print('ok')\n",
        {path}, &errors);
    QVERIFY2(out == "ok\n", qPrintable(errors));
    Workbook book;
    QString error;
    QVERIFY2(book.load(path, &error), qPrintable(error));
    QCOMPARE(book.sheetNames(), (QStringList{"first", "no-touch", "touch", "random-touch"}));
    QCOMPARE(readSampleColumn(book, "no-touch"), (std::vector<double>{1000, 1002.5, 1001}));
    QCOMPARE(readSampleColumn(book, "touch"), (std::vector<double>{800, 801}));
    QCOMPARE(readSampleColumn(book, "random-touch"), (std::vector<double>{1000, 800})); // up to the empty cell
}

void TouchWorkbookTest::readsWhatSpreadsheetProgramsWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("resaved.xlsx");
    // Rows and cells without references, a formula with its cached value, an inline
    // string, a rich-text shared string (its phonetic run is not text), a style, and
    // a cell without a value that ends the column.
    const QByteArray sheet =
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData><row spans=\"1:2\"><c t=\"inlineStr\"><is><t>Seq</t></is></c><c t=\"s\"><v>0</v></c></row>"
        "<row><c>1</c><c s=\"3\" t=\"n\"><v>1.5</v></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>2</v></c><c r=\"B3\" t=\"str\"><f>A3*6</f><v>12</v></c></row>"
        "<row r=\"4\"><c r=\"B4\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"5\"><c r=\"B5\" t=\"inlineStr\"><is><t> 3 </t></is></c></row>"
        "<row r=\"6\"><c r=\"B6\" s=\"1\"/></row>"
        "<row r=\"7\"><c r=\"B7\"><v>99</v></c></row></sheetData></worksheet>";
    QVERIFY(writeZip(path, {{"xl/workbook.xml", kWorkbookXml},
                            {"xl/_rels/workbook.xml.rels", kAbsoluteRels},
                            {"xl/sharedStrings.xml", kSharedStrings},
                            {"xl/worksheets/data.xml", sheet}}));
    Workbook book;
    QString error;
    QVERIFY2(book.load(path, &error), qPrintable(error));
    QCOMPARE(book.sheetNames(), QStringList{"no-touch"});
    // Row 2 gives 1.5, its second cell taken as column B by position. Row 3 gives the cached 12,
    // row 4 the shared string 75, row 5 the text 3 without its blanks. The empty B6 ends the
    // column, so the 99 below is not read.
    QCOMPARE(readSampleColumn(book, "no-touch"), (std::vector<double>{1.5, 12, 75, 3}));
}

void TouchWorkbookTest::badPackagesAreRefused_data()
{
    // Each row's kind selects the branch that builds the package. The kind absent has no branch,
    // so its path is never created.
    QTest::addColumn<QString>("kind");
    QTest::newRow("not a zip") << "garbage";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("truncated package") << "truncated";
    QTest::newRow("sheet data damaged") << "flipped";
    QTest::newRow("sheet part missing") << "no-sheet";
    QTest::newRow("malformed sheet XML") << "bad-xml";
    QTest::newRow("damage below the first empty cell") << "bad-xml-below";
    QTest::newRow("no such file") << "absent";
}

void TouchWorkbookTest::badPackagesAreRefused()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString good = dir.filePath("good.xlsx");
    touchbooks::Runs runs = touchbooks::passingRuns(50);
    QVERIFY(touchbooks::write(good, runs));
    const QString path = dir.filePath("bad.xlsx");
    if (kind == "garbage")
        QVERIFY(writeFile(path, QByteArray("PK\x03\x04") + " this is not a workbook at all"));
    else if (kind == "empty")
        QVERIFY(writeFile(path, QByteArray()));
    else if (kind == "truncated")
        QVERIFY(writeFile(path, readFile(good).left(readFile(good).size() / 2)));
    else if (kind == "flipped") {
        // A byte inside the deflated data of a sheet: inflating or its check sum fails.
        QByteArray bytes = readFile(good);
        // In a zip the local header with the part's name stands before its data, and the central
        // directory comes last. The first match is therefore the header, and 20 bytes past the
        // name lie in the deflated data.
        const QByteArray name = "xl/worksheets/sheet2.xml";
        const int at = bytes.indexOf(name);
        QVERIFY(at > 0);
        // XOR with a value other than zero changes the byte whatever it was, so the damage does
        // not depend on how the sheet was compressed.
        bytes[at + name.size() + 20] = char(bytes[at + name.size() + 20] ^ 0x5A);
        QVERIFY(writeFile(path, bytes));
    } else if (kind == "no-sheet")
        QVERIFY(writeZip(path, {{"xl/workbook.xml", kWorkbookXml}, {"xl/_rels/workbook.xml.rels", kAbsoluteRels}}));
    else if (kind == "bad-xml")
        QVERIFY(writeZip(path, {{"xl/workbook.xml", kWorkbookXml},
                                {"xl/_rels/workbook.xml.rels", kAbsoluteRels},
                                {"xl/worksheets/data.xml", "<worksheet><sheetData><row><c><v>1</v></row>"}}));
    else if (kind == "bad-xml-below")
        QVERIFY(writeZip(path, {{"xl/workbook.xml", kWorkbookXml},
                                {"xl/_rels/workbook.xml.rels", kAbsoluteRels},
                                {"xl/worksheets/data.xml", "<worksheet><sheetData><row r=\"2\"><c r=\"B2\"><v>1</v></c></row>"
                                                           "<row r=\"9\"><c r=\"B9\"><v>2</v></row></sheetData></worksheet>"}}));
    // A failed load leaves what was read before.
    Workbook book;
    QString error;
    QVERIFY(book.load(good, &error));
    // Both of these packages name a shared strings part that they do not contain, and still load.
    // In the second one, B2 is intact and the column would end at row 3, yet the broken tag in row
    // 9 must make the whole read fail.
    if (kind.startsWith("bad-xml")) {
        // The package opens; its damaged sheet fails when read, whole, not in part.
        Workbook bad;
        QVERIFY(bad.load(path, &error));
        // The column starts with a value in it, to show that a failed read clears it and leaves no
        // old number behind.
        std::vector<double> column{1};
        QVERIFY(!bad.readColumn("no-touch", 2, 2, &column, &error));
        QVERIFY(error.startsWith("sheet no-touch: "));
        QVERIFY(column.empty());
        QVERIFY(bad.readColumn("no-touch", 2, 2).empty());
        // The checks below expect the load itself to fail, which does not hold for damaged sheet
        // XML.
        return;
    }
    // The load goes into the workbook that already holds the good file, and the last comparison
    // shows that its data survived the failure.
    QVERIFY(!book.load(path, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readSampleColumn(book, "touch"), asDoubles(runs.touch));
}

void TouchWorkbookTest::repeatedPartIsRefusedByTheTotalBound()
{
    // 102 KB holding one sheet part of 100 MiB that workbook.xml lists eight times.
    const QString path = qEnvironmentVariable("SONARK_TEST_DATA") + "/workbook/one-part-listed-8-times.xlsx";
    QVERIFY2(QFileInfo(path).size() < 200 * 1024, qPrintable(path));
    QTemporaryDir dir;
    const QString good = dir.filePath("good.xlsx");
    const touchbooks::Runs runs = touchbooks::passingRuns(20);
    QVERIFY(touchbooks::write(good, runs));
    Workbook book;
    QString error;
    QVERIFY(book.load(good, &error));
    QVERIFY(!book.load(path, &error));
    // The bound applies to the sum over the listed sheets and not to single parts: 8 times 100 MiB
    // is 800 MiB, although each listing alone stays far below 512. The exact text matters, because
    // a file that failed to open would be refused as well, for another reason.
    QCOMPARE(error, QString("the workbook inflates to more than 512 MiB"));
    // What was loaded before stays.
    QCOMPARE(readSampleColumn(book, "touch"), asDoubles(runs.touch));
    QCOMPARE(book.sheetNames(), (QStringList{"Sheet1", "no-touch", "touch", "random-touch"}));
}

void TouchWorkbookTest::saveFailuresAreReported()
{
    QTemporaryDir dir;
    QString error;
    const std::vector<Workbook::SampleSheet> one{{"touch", {1, 2}}};
    // The save does not create missing directories.
    QVERIFY(!Workbook::save(dir.filePath("no/such/dir/x.xlsx"), one, &error));
    QVERIFY(!error.isEmpty());
    // Cleared before each attempt, so that a message left by the previous failure cannot satisfy
    // the next check.
    error.clear();
    // A slash is not allowed in a sheet name, and the message has to say which name was refused.
    QVERIFY(!Workbook::save(dir.filePath("x.xlsx"), {{"a/b", {1}}}, &error));
    QVERIFY(error.contains("a/b"));
    error.clear();
    // One sample more than a sheet can hold. An xlsx sheet ends at row 1048576, the number the
    // message must give.
    std::vector<Workbook::SampleSheet> huge{{"big", std::vector<uint16_t>(size_t(Workbook::kMaxDataRows) + 1, 1)}};
    QVERIFY(!Workbook::save(dir.filePath("x.xlsx"), huge, &error));
    QVERIFY(error.contains("1048576"));
    // The refused saves must not leave a file under the target name, not even a partial one.
    QVERIFY(!QFile::exists(dir.filePath("x.xlsx")));
    // With one sample fewer the sheet is exactly full and has to be accepted, which pins the limit
    // from both sides.
    huge[0].samples.pop_back();
    QVERIFY2(Workbook::save(dir.filePath("x.xlsx"), huge, &error), qPrintable(error));
}

void TouchWorkbookTest::formReportsFailedSave()
{
    Rig rig;
    QTemporaryDir dir;
    // The touch run is passed first, but the combined sheet puts the no-touch run first, as the
    // last comparison shows: 1000, 800, 801.
    const TouchDebugForm::Packets touchRun{packet({800, 801})}, noTouch{packet({1000})};
    // With false as the last argument the path is used as given, without a dialog, so the one
    // thing asked is the warning.
    QVERIFY(!rig.form->saveCurveWorkbook(touchRun, noTouch, {}, dir.filePath("missing/x.xlsx"), false));
    QCOMPARE(rig.prompt.asks().size(), 1);
    QCOMPARE(rig.prompt.asks()[0].kind, Prompt::Kind::Warning);
    QVERIFY(rig.prompt.asks()[0].text.startsWith("failed to save file " + dir.filePath("missing/x.xlsx")));

    // Asked: the dialog proposes the name; a cancelled dialog writes nothing.
    QVERIFY(!rig.form->saveCurveWorkbook(touchRun, noTouch, {}, "p.xlsx", true));
    QCOMPARE(rig.prompt.asks()[1].title, QString("select save file"));
    QCOMPARE(rig.prompt.asks()[1].text, QString("p.xlsx"));
    QCOMPARE(rig.prompt.asks()[1].filter, QString("Excel File (*.xlsx)"));

    const QString path = dir.filePath("y.xlsx");
    // The path from the dialog wins over the proposed p.xlsx, and the closing message names the
    // file really written.
    rig.prompt.answerPath(path);
    QVERIFY(rig.form->saveCurveWorkbook(touchRun, noTouch, {}, "p.xlsx", true));
    QCOMPARE(rig.prompt.asks().last().title, QString("curve file saved"));
    QCOMPARE(rig.prompt.asks().last().text, "file saved in " + path);
    Workbook book;
    QString error;
    QVERIFY(book.load(path, &error));
    // No random-touch run: no such sheet.
    QCOMPARE(book.sheetNames(), (QStringList{"Sheet1", "no-touch", "touch"}));
    QCOMPARE(readSampleColumn(book, "Sheet1"), (std::vector<double>{1000, 800, 801}));
}

void TouchWorkbookTest::twoRunWorkbookNameFromDeviceIsSafe()
{
    QTemporaryDir dir;
    // The training runs one level below the temporary directory. If ../evil were used as a path,
    // the workbook would land in the parent, where the last check looks for it.
    QVERIFY(QDir(dir.path()).mkdir("work"));
    const QString oldDir = QDir::currentPath();
    QDir::setCurrent(dir.filePath("work"));
    {
        Rig rig(QStringLiteral("ZQ24N"));
        rig.trainTwoRuns("../evil");
        // The C source is offered under the safe name as well.
        bool offered = false;
        // The prompt keeps all boxes in one list, so the save dialog for the C source is found by
        // its proposed name and not by its position.
        for (const auto& ask : rig.prompt.asks())
            offered = offered || ask.text == "lp_touch_key_cfg_table-_evil.c";
        QVERIFY(offered);
    }
    QDir::setCurrent(oldDir);
    const QStringList inWork = QDir(dir.filePath("work")).entryList({"*.xlsx"});
    QCOMPARE(inWork.size(), 1);
    // From ../evil the name keeps _evil: neither a slash nor the leading dots remain. The dash
    // before it separates it from the rest of the file name.
    QVERIFY2(inWork[0].endsWith("-_evil-curve.xlsx"), qPrintable(inWork[0]));
    QVERIFY(QDir(dir.path()).entryList({"*.xlsx"}).isEmpty());
}

QTEST_MAIN(TouchWorkbookTest)
#include "tst_touch_workbook.moc"
