/*
 * Tests a chart view with frequency and level axes, and a control view that imports scan files,
 * has their curves fitted on another thread and lists the results. A typical control view test
 * writes a scan file, imports it, waits until the list is filled and nothing is pending, and then
 * works through the list, its context menu or the chart. Answers to dialogs and message boxes are
 * queued on a ScriptedPrompt before the action that opens them, and the recorded asks are checked
 * afterwards. The tests share one member, a temporary directory that is replaced before each of
 * them and removed after it.
 */
#include "CurveFileBytes.h"
#include "platform/ScriptedPrompt.h"
#include "record/LineSeriesControlView.h"
#include "record/LineSeriesView.h"
#include "record/MicCurve.h"
#include "record/MicCurveWorker.h"
#include "values/EnterSelectionNameDialog.h"

#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QLogValueAxis>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace QtCharts;
using Kind = Prompt::Kind;

namespace {

// Types name into the name dialog and clicks OK.
std::function<int(QDialog*)> typeName(const QString& name)
{
    // The name is captured by value, because the lambda runs later, when the dialog opens, and the
    // caller's temporary string is gone by then.
    return [name](QDialog* d) {
        auto* dialog = qobject_cast<EnterSelectionNameDialog*>(d);
        // A dialog of another type is rejected, so the test fails on its own checks and not on a
        // null pointer.
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->lineEdit()->setText(name);
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        return dialog->result();
    };
}

// An upper limit and not a delay: the wait ends as soon as its condition holds.
constexpr int kCurveWaitMs = 60000;

// A scan file whose recording is the stimulus times gain: a flat curve at 20 log10(gain).
QString writeScan(const QTemporaryDir& dir, const QString& name, int n, double gain, uint32_t rate = 48000,
                  uint32_t first = 0)
{
    // A gain of 0.5 gives a curve at -6.02 dB and 0.25 one at -12.04 dB. Gains above 1 could push
    // samples out of the int16_t range; the tests stay between 0.25 and 1.0. The rate and first
    // arguments go into the header unchecked, which lets badFilesAreNotImported build headers that
    // must be refused.
    std::vector<int16_t> y = curveStimulus(n);
    for (int16_t& v : y)
        v = int16_t(std::lround(gain * v));
    const QByteArray bytes = curveFileBytes(first, rate, y);
    const QString path = dir.filePath(name);
    QFile f(path);
    // An empty path reports a failed open or a short write. On success the file is flushed and
    // closed when f leaves scope, so the caller can import it at once.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waiting runs the event loop, which the results from the fitting thread need to reach the view.
// Both conditions count: the list must have the expected length and no fit may be left over that
// could still add to it.
bool waitForCurves(LineSeriesControlView& view, int count)
{
    return QTest::qWaitFor([&] { return view.list()->count() == count && view.pendingCurves() == 0; },
                           kCurveWaitMs);
}

// Calls the slot directly instead of sending a right click. The position is in viewport
// coordinates, as visualItemRect() gives them. The row's item becomes the context item that the
// rename, save, delete and hide actions work on.
void openContextMenuOn(LineSeriesControlView& view, int row)
{
    QListWidget* list = view.list();
    const QPoint pos = list->visualItemRect(list->item(row)).center();
    view.on_listWidgetCustomContextMenuRequested(pos);
}

} // namespace

class TestLineSeries : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each data row too, so file names can be reused from
    // row to row.
    void init() { m_dir.reset(new QTemporaryDir); }
    void cleanup()
    {
        // A popup that outlived its test would be found by the next test that asks for the active
        // popup.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        m_dir.reset();
    }

    void axesFitTheCurvesShown_data()
    {
        QTest::addColumn<QVector<float>>("levels");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        // Bounds are rounded outwards to multiples of 5: -63.2 goes down to -65 and -48.7 up to
        // -45.
        QTest::newRow("far below the default range") << QVector<float>{-63.2f, -48.7f, -55.0f} << -65.0 << -45.0;
        QTest::newRow("above it") << QVector<float>{12.0f, 31.5f} << 10.0 << 35.0;
        // Rounding -6.02 outwards gives -10 and -5, just 5 dB apart, so the expected range is 5 dB
        // wider on each side. The next row shows that 10 dB is wide enough to stay as it is.
        QTest::newRow("flat: the narrowest range") << QVector<float>{-6.02f, -6.02f} << -15.0 << 0.0;
        QTest::newRow("inside the default range") << QVector<float>{-3.0f, 4.0f} << -5.0 << 5.0;
    }

    void axesFitTheCurvesShown()
    {
        QFETCH(QVector<float>, levels);
        LineSeriesView view;
        QVector<float> freqs;
        for (int i = 0; i < levels.size(); ++i)
            freqs << 100.0f * float(i + 1);
        // Adding a curve fits the axis by itself: the bounds are read with no call to
        // fitToCurves() in between.
        QLineSeries* curve = view.addCurve(freqs.constData(), levels.constData(), levels.size());
        QTEST(view.yAxis()->min(), "min");
        QTEST(view.yAxis()->max(), "max");
        // Hidden or removed, the curve no longer decides the range.
        curve->setVisible(false);
        // With no visible curve left to fit, the range goes back to the default of -20 to 20 dB.
        view.fitToCurves();
        QCOMPARE(view.yAxis()->min(), -20.0);
        QCOMPARE(view.yAxis()->max(), 20.0);
        curve->setVisible(true);
        view.fitToCurves();
        QTEST(view.yAxis()->min(), "min");
        // Removing also refits by itself. The curve no longer belongs to the view after this,
        // which is why the test deletes it.
        view.removeCurve(curve);
        QCOMPARE(view.yAxis()->max(), 20.0);
        delete curve;
    }

    void chartStartsWithItsAxesAndFrequencyGrid()
    {
        LineSeriesView view;
        QCOMPARE(view.xAxis()->min(), 20.0);
        QCOMPARE(view.xAxis()->max(), 22000.0);
        QCOMPARE(view.xAxis()->base(), 10.0);
        QCOMPARE(view.yAxis()->min(), -20.0);
        QCOMPARE(view.yAxis()->max(), 20.0);
        // Eleven ticks over 40 dB put the marks 4 dB apart.
        QCOMPARE(view.yAxis()->tickCount(), 11);
        QVERIFY(!view.chart()->legend()->isVisible());
        QCOMPARE(view.grid().size(), size_t(28));
        QStringList labels;
        for (const LineSeriesView::GridLine& line : view.grid()) {
            QCOMPARE(line.series->count(), 2);
            // A grid line is itself a series of two points, from the top of the default level
            // range to its bottom. Code that goes through the chart's series therefore meets grid
            // lines as well as curves.
            QCOMPARE(line.series->at(0), QPointF(line.frequency, 20));
            QCOMPARE(line.series->at(1), QPointF(line.frequency, -20));
            if (line.label)
                labels << line.label->text();
        }
        // Only 14 of the 28 lines have a label; for the others the pointer is null and must be
        // tested before use.
        QCOMPARE(labels, QStringList({"20", "30", "40", "50", "70", "100", "200", "500", "1K", "2K", "3K", "5K",
                                      "10K", "22K"}));
    }

    void labelsSitUnderTheirLinesAfterResize()
    {
        LineSeriesView view;
        view.resize(800, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The second size matters: labels placed only when the view is first shown would now be in
        // the wrong spot.
        view.resize(900, 520);
        // Lets the resize and the new chart layout be processed before the plot area is read.
        QTest::qWait(20);
        const QRectF plot = view.chart()->plotArea();
        for (const LineSeriesView::GridLine& line : view.grid()) {
            if (!line.label)
                continue;
            // Where the series itself is drawn: the chart's own mapping of the line.
            const QPointF onPlot = view.chart()->mapToPosition(QPointF(line.frequency, 0), line.series);
            const QRectF box = line.label->sceneBoundingRect();
            // Labels are centred on their line, with less than one pixel of tolerance for
            // rounding.
            QVERIFY2(std::abs(box.center().x() - onPlot.x()) < 1.0, qPrintable(line.label->text()));
            QCOMPARE(box.top(), plot.bottom() + 2);
        }

        // Zoomed in on 100 Hz .. 1 kHz: the labels of lines outside go with them.
        view.xAxis()->setRange(100, 1000);
        QStringList shown;
        for (const LineSeriesView::GridLine& line : view.grid())
            if (line.label && line.label->isVisible())
                shown << line.label->text();
        // The ends of the range count as inside: 100 and 1K keep their labels, while 70 and 2K
        // lose theirs.
        QCOMPARE(shown, QStringList({"100", "200", "500", "1K"}));
    }

    void keysChangeTheAxisRanges_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        // One press moves both bounds outwards by 5 dB, from 20 to 25.
        QTest::newRow("plus-widens") << QList<int>{Qt::Key_Plus} << -25.0 << 25.0;
        QTest::newRow("minus-narrows") << QList<int>{Qt::Key_Minus} << -15.0 << 15.0;
        // The bound goes 20, 15, 10, 5, and the fourth press has no effect, so the range cannot
        // collapse or turn over.
        QTest::newRow("minus-stops-at-5") << QList<int>{Qt::Key_Minus, Qt::Key_Minus, Qt::Key_Minus, Qt::Key_Minus}
                                          << -5.0 << 5.0;
        QTest::newRow("up-moves-1dB") << QList<int>{Qt::Key_Up} << -19.0 << 21.0;
        QTest::newRow("down-moves-1dB") << QList<int>{Qt::Key_Down, Qt::Key_Down} << -22.0 << 18.0;
        QTest::newRow("r-resets") << QList<int>{Qt::Key_Plus, Qt::Key_Up, Qt::Key_R} << -20.0 << 20.0;
        // Twenty presses of 5 dB would lead from 20 to 120; the limit holds the bound at 100.
        QTest::newRow("widening-stops-at-100") << QList<int>(QVector<int>(20, int(Qt::Key_Plus)).toList()) << -100.0 << 100.0;
    }
    void keysChangeTheAxisRanges()
    {
        QFETCH(QList<int>, keys);
        QFETCH(double, min);
        QFETCH(double, max);
        LineSeriesView view;
        // Zoomed in beforehand, so that a reset of the frequency axis shows. Only R may bring back
        // 20 to 22000 Hz; the other keys must leave 100 to 1000 alone.
        view.xAxis()->setRange(100, 1000);
        for (int key : keys)
            QTest::keyClick(&view, Qt::Key(key));
        QCOMPARE(view.yAxis()->min(), min);
        QCOMPARE(view.yAxis()->max(), max);
        const bool reset = keys.contains(Qt::Key_R);
        QCOMPARE(view.xAxis()->min(), reset ? 20.0 : 100.0);
        QCOMPARE(view.xAxis()->max(), reset ? 22000.0 : 1000.0);
    }

    void controlHeldGivesTheRubberBand()
    {
        LineSeriesView view;
        // Pressed without a release, unlike keyClick(), so the mode can be checked while the key
        // is down.
        QTest::keyPress(&view, Qt::Key_Control);
        QCOMPARE(view.rubberBand(), QChartView::RectangleRubberBand);
        QTest::keyRelease(&view, Qt::Key_Control);
        QCOMPARE(view.rubberBand(), QChartView::NoRubberBand);
    }

    void wheelStepsNarrowOrWiden_data()
    {
        QTest::addColumn<QPoint>("pixelDelta");
        QTest::addColumn<int>("angleY");
        QTest::addColumn<double>("max");
        // One wheel step is 120 units and changes the bound by 5 dB, so 240 units take it from 20
        // to 10.
        QTest::newRow("two-steps-up-narrow") << QPoint() << 240 << 10.0;
        QTest::newRow("one-step-down-widens") << QPoint() << -120 << 25.0;
        // 50 units are less than half of 120 and round to no step.
        QTest::newRow("below-half-a-step") << QPoint() << 50 << 20.0;
        // The same 240 units as in the first row, but a pixel delta that is not null makes the
        // view leave the range unchanged.
        QTest::newRow("pixel-deltas-ignored") << QPoint(0, 30) << 240 << 20.0;
    }
    void wheelStepsNarrowOrWiden()
    {
        QFETCH(QPoint, pixelDelta);
        QFETCH(int, angleY);
        QFETCH(double, max);
        LineSeriesView view;
        view.resize(600, 400);
        const QPointF at(300, 200);
        QWheelEvent event(at, view.mapToGlobal(at.toPoint()), pixelDelta, QPoint(0, angleY), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // A graphics view gets its wheel events through the viewport, so the event is sent there
        // and not to the view.
        QApplication::sendEvent(view.viewport(), &event);
        // Holds for the rows that change nothing too. An event that is not accepted would travel
        // on to the parent widget and could scroll that.
        QVERIFY(event.isAccepted());
        QCOMPARE(view.yAxis()->max(), max);
        QCOMPARE(view.yAxis()->min(), -max);
    }

    void importedCurveAppearsWithNameColourAndPoints()
    {
        ScriptedPrompt prompt;
        LineSeriesControlView view;
        // Two dots in the name: the list must show "speaker", the part before the first dot.
        const QString path = writeScan(*m_dir, "speaker.a.mcrv", 4096, 0.5);
        // Queued before the click, because the file dialog is asked for while the click is being
        // handled.
        prompt.answerPath(path);
        QSignalSpy added(&view, &LineSeriesControlView::curveAdded);
        QTest::mouseClick(view.importButton(), Qt::LeftButton);
        QCOMPARE(prompt.asks().size(), 1);
        QCOMPARE(prompt.asks()[0].kind, Kind::OpenFile);
        QCOMPARE(prompt.asks()[0].title, QString("select file"));
        QCOMPARE(prompt.asks()[0].filter, QString("mic curve (*.mcrv)"));
        // The fit runs on its own thread: the call has returned and the list shows progress.
        QCOMPARE(view.pendingCurves(), 1);
        QVERIFY(!view.progress()->isHidden());

        QVERIFY(waitForCurves(view, 1));
        QCOMPARE(added.size(), 1);
        QCOMPARE(added[0][0].toString(), path);
        QVERIFY(view.progress()->isHidden());
        QListWidgetItem* item = view.list()->item(0);
        QCOMPARE(item->text(), QString("speaker"));
        QLineSeries* series = LineSeriesControlView::seriesOf(item);
        QVERIFY(series);
        QCOMPARE(series->count(), kMicCurvePoints);
        QCOMPARE(series->at(0).x(), 20.0);
        // The curve must be flat over its whole length: a gain of 0.5 is -6.0206 dB at every
        // point.
        for (int i = 0; i < series->count(); ++i)
            QVERIFY(std::abs(series->at(i).y() - (-6.0206)) < 0.02);
        // Samples the middle of the icon, which carries the curve's colour. The chart's legend is
        // hidden, so the list is where a curve is told by its colour.
        QCOMPARE(item->icon().pixmap(16, 16).toImage().pixelColor(8, 8), series->color());
        // A series without its two axes would not be drawn to the scale the chart shows.
        QCOMPARE(series->attachedAxes().size(), 2);
        QCOMPARE(view.files(), std::vector<QString>{path});
        QCOMPARE(prompt.asks().size(), 1); // nothing more was asked
    }

    void scanFilesAreComputedInTheOrderGiven()
    {
        ScriptedPrompt prompt;
        LineSeriesControlView view;
        // The files get shorter from first to last, so the later fits have less to do, yet the
        // list must keep the order of the calls. Different gains make the curves distinguishable.
        const QStringList paths = {writeScan(*m_dir, "ch-0.raw", 4096, 1.0), writeScan(*m_dir, "ch-1.raw", 2048, 0.25),
                                   writeScan(*m_dir, "ch-2.raw", 1000, 0.5)};
        for (const QString& p : paths)
            QVERIFY(view.addCurveFromFile(p));
        QCOMPARE(view.pendingCurves(), 3);
        // Names the file in work and counts those behind it: three pending make "2 more".
        QCOMPARE(view.progressText()->text(), QString("ch-0.raw (2 more)"));
        QVERIFY(waitForCurves(view, 3));
        QCOMPARE(view.files(), (std::vector<QString>{paths[0], paths[1], paths[2]}));
        QCOMPARE(view.list()->item(1)->text(), QString("ch-1"));
        // Checks the data behind the name: 20 log10(0.25) is -12.04 dB, which only the second file
        // gives.
        QVERIFY(std::abs(LineSeriesControlView::seriesOf(view.list()->item(1))->at(50).y() - (-12.04)) < 0.02);
        QVERIFY(prompt.asks().isEmpty());
    }

    void badFilesAreNotImported_data()
    {
        QTest::addColumn<uint32_t>("first");
        QTest::addColumn<uint32_t>("rate");
        QTest::addColumn<int>("samples");
        QTest::addColumn<bool>("oddByte");
        QTest::addColumn<QString>("message");
        // An empty message marks a file that is turned down without any prompt, as with a first
        // word other than 0 or an odd size. The rows with a text expect one warning.
        QTest::newRow("first-word-1") << 1u << 48000u << 4096 << false << QString();
        QTest::newRow("odd-size") << 0u << 48000u << 4096 << true << QString();
        QTest::newRow("rate-0") << 0u << 0u << 4096 << false
                                << QString("bad.mcrv: sample rate 0 Hz, expected 1 to 384000 Hz");
        // One sample below the limit; other tests import files of exactly 1000 samples.
        QTest::newRow("too-few-samples") << 0u << 48000u << 999 << false
                                         << QString("bad.mcrv: 999 samples, at least 1000 are needed for a curve");
    }
    void badFilesAreNotImported()
    {
        QFETCH(uint32_t, first);
        QFETCH(uint32_t, rate);
        QFETCH(int, samples);
        QFETCH(bool, oddByte);
        QFETCH(QString, message);
        ScriptedPrompt prompt;
        LineSeriesControlView view;
        const QString path = writeScan(*m_dir, "bad.mcrv", samples, 1.0, rate, first);
        if (oddByte) {
            // One extra byte leaves a size that cannot be made up of whole 16-bit samples.
            QFile f(path);
            QVERIFY(f.open(QIODevice::Append));
            f.write("x", 1);
        }
        QVERIFY(!view.addCurveFromFile(path));
        // A missing file is refused silently. If it caused a prompt, the count of asks below would
        // be off by one.
        QVERIFY(!view.addCurveFromFile(m_dir->filePath("missing.mcrv")));
        QCOMPARE(view.pendingCurves(), 0);
        QCOMPARE(view.list()->count(), 0);
        QVERIFY(view.files().empty());
        if (message.isEmpty()) {
            QVERIFY(prompt.asks().isEmpty());
        } else {
            QCOMPARE(prompt.asks().size(), 1);
            QCOMPARE(prompt.asks()[0].kind, Kind::Warning);
            QCOMPARE(prompt.asks()[0].title, QString("invalid curve file"));
            QCOMPARE(prompt.asks()[0].text, message);
        }
    }

    void hugeFileIsRefusedWithAMessage()
    {
        ScriptedPrompt prompt;
        LineSeriesControlView view;
        QFile f(m_dir->filePath("huge.mcrv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(curveFileBytes(0, 48000, {}));
        // 8 header bytes and two bytes for each sample, one sample over the limit: 8 + 2 * 4194305
        // = 8388618 bytes. Resizing reaches that length without building the samples in memory.
        QVERIFY(f.resize(8 + 2 * (qint64(kMicCurveMaxSamples) + 1)));
        f.close();
        QVERIFY(!view.addCurveFromFile(f.fileName()));
        QCOMPARE(prompt.asks().size(), 1);
        QCOMPARE(prompt.asks()[0].text, QString("huge.mcrv: 4194305 samples, at most 4194304 are accepted"));
        QCOMPARE(view.pendingCurves(), 0);
    }

    void renameTakesTheEnteredNameAndRefusesBadOnes()
    {
        ScriptedPrompt prompt;
        LineSeriesControlView view;
        // 1000 samples is the smallest accepted size, which keeps the fit short where the curve's
        // shape does not matter.
        QVERIFY(view.addCurveFromFile(writeScan(*m_dir, "first.mcrv", 1000, 1.0)));
        QVERIFY(waitForCurves(view, 1));
        QListWidgetItem* item = view.list()->item(0);

        // One dialog, preset with the curve's name: the refused names are told and it stays open.
        QString preset;
        // Capturing preset by reference works because the double click below runs the dialog to
        // its end before it returns.
        prompt.answerDialog([&preset](QDialog* d) {
            auto* dialog = qobject_cast<EnterSelectionNameDialog*>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            preset = dialog->lineEdit()->text();
            // Three names that must be refused, then a good one with a letter outside ASCII. OK is
            // clicked after each of them, so the dialog has to survive three refusals and close on
            // the fourth click.
            for (const QString& name : {QString(), QStringLiteral("*star"), QString(256, 'a'),
                                        QString::fromUtf8("Lautsprecher \xc3\xa4")}) {
                dialog->lineEdit()->setText(name);
                QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
            }
            return dialog->result();
        });
        const QString before = item->text();
        view.on_listWidgetItemDoubleClicked(item);
        QCOMPARE(preset, before);
        QCOMPARE(item->text(), QString::fromUtf8("Lautsprecher \xc3\xa4"));
        QStringList warned;
        for (const ScriptedPrompt::Ask& ask : prompt.asks()) {
            // Warnings are not the only asks that are recorded; other tests find file dialogs and
            // information boxes in the same list.
            if (ask.kind == Prompt::Kind::Warning)
                warned << ask.title + "|" + ask.text;
        }
        QCOMPARE(warned, QStringList({"invalid name|empty name", "invalid name|name can not start with *",
                                      "invalid name|name too long"}));

        // Through the context menu; a cancelled dialog keeps the name.
        openContextMenuOn(view, 0);
        QCOMPARE(view.currentContextItem(), item);
        // Each answer is queued just before the action that uses it up, first a cancel and then a
        // new name.
        prompt.answerCancel();
        view.renameAction()->trigger();
        QCOMPARE(item->text(), QString::fromUtf8("Lautsprecher \xc3\xa4"));
        prompt.answerDialog(typeName(QStringLiteral("renamed")));
        view.renameAction()->trigger();
        QCOMPARE(item->text(), QString("renamed"));
    }

    void contextMenuOffersHideOrShowAndToggles()
    {
        ScriptedPrompt prompt;
        LineSeriesControlView view;
        view.show();
        QVERIFY(view.addCurveFromFile(writeScan(*m_dir, "c.mcrv", 1000, 1.0)));
        QVERIFY(waitForCurves(view, 1));
        QLineSeries* series = LineSeriesControlView::seriesOf(view.list()->item(0));

        openContextMenuOn(view, 0);
        // The slot has returned while the menu is open. A menu that blocked until it was closed
        // would hang the test at this point.
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << a->text();
        QCOMPARE(texts, QStringList({"rename", "save", "delete", "hide"}));
        menu->close();
        view.displayOrHideAction()->trigger();
        QVERIFY(!series->isVisible());

        openContextMenuOn(view, 0);
        // The menu is opened again before this text is read, so the label has to be right when the
        // menu comes up, not at the moment of the toggle.
        QCOMPARE(view.displayOrHideAction()->text(), QString("show"));
        view.displayOrHideAction()->trigger();
        QVERIFY(series->isVisible());

        // No item under the pointer: no menu, and the last context item stays.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // A point two pixels above the bottom of the viewport, well below the single row.
        view.on_listWidgetCustomContextMenuRequested(QPoint(5, view.list()->viewport()->height() - 2));
        QVERIFY(!QApplication::activePopupWidget());
    }

    void currentItemComesToTheFrontKeepingItsColour()
    {
        ScriptedPrompt prompt;
        LineSeriesControlView view;
        QVERIFY(view.addCurveFromFile(writeScan(*m_dir, "a.mcrv", 1000, 1.0)));
        QVERIFY(view.addCurveFromFile(writeScan(*m_dir, "b.mcrv", 1000, 0.5)));
        QVERIFY(waitForCurves(view, 2));
        QLineSeries* first = LineSeriesControlView::seriesOf(view.list()->item(0));
        const QColor colour = first->color();
        // Later series are drawn over earlier ones, so last() is the curve in front: at first the
        // one imported last.
        QCOMPARE(view.chart()->chart()->series().last(), LineSeriesControlView::seriesOf(view.list()->item(1)));
        view.list()->setCurrentRow(0);
        QCOMPARE(view.chart()->chart()->series().last(), first);
        // Changing the drawing order can mean taking the series out and adding it again, which
        // could cost it its colour and its axes. Both are checked after the move.
        QCOMPARE(first->color(), colour);
        QCOMPARE(first->attachedAxes().size(), 2);
    }

    void deleteRemovesItemSeriesAndPath()
    {
        ScriptedPrompt prompt;
        LineSeriesControlView view;
        const QString a = writeScan(*m_dir, "a.mcrv", 1000, 1.0);
        const QString b = writeScan(*m_dir, "b.mcrv", 1000, 0.5);
        QVERIFY(view.addCurveFromFile(a));
        QVERIFY(view.addCurveFromFile(b));
        QVERIFY(waitForCurves(view, 2));
        // A QPointer turns null when its object is destroyed, so the deletion can be observed
        // without touching freed memory.
        QPointer<QLineSeries> series = LineSeriesControlView::seriesOf(view.list()->item(0));
        const int before = view.chart()->chart()->series().size();

        openContextMenuOn(view, 0);
        view.deleteAction()->trigger();
        QCOMPARE(view.list()->count(), 1);
        QCOMPARE(view.list()->item(0)->text(), QString("b"));
        QCOMPARE(view.files(), std::vector<QString>{b});
        // Compared with the earlier count, because the grid lines are series of the same chart.
        QCOMPARE(view.chart()->chart()->series().size(), before - 1);
        // The item is gone, so a context pointer still set would dangle; the second delete below
        // relies on it being null.
        QVERIFY(!view.currentContextItem());
        QTRY_VERIFY(series.isNull()); // deleted later
        QVERIFY(QFile::exists(a));    // the file itself stays

        view.deleteAction()->trigger(); // no context item: nothing happens
        QCOMPARE(view.list()->count(), 1);
    }

    void saveCopiesTheCurveFileAndReimportsTheSameCurve()
    {
        ScriptedPrompt prompt;
        LineSeriesControlView view;
        // The rate differs from the usual 48000 Hz, so the last check can tell whether it survives
        // saving and importing.
        const QString source = writeScan(*m_dir, "scan.raw", 2048, 0.5, 16000);
        QVERIFY(view.addCurveFromFile(source));
        QVERIFY(waitForCurves(view, 1));
        prompt.answerDialog(typeName(QStringLiteral("living room")));
        view.on_listWidgetItemDoubleClicked(view.list()->item(0));

        const QString target = m_dir->filePath("living room.mcrv");
        // QFile::copy() does not overwrite an existing file, so a save that only copied would fail
        // here.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older file in the way");
        old.close();

        openContextMenuOn(view, 0);
        prompt.answerPath(target);
        prompt.answerButton(QMessageBox::Ok);
        view.saveAction()->trigger();
        // The rename before this may have left asks of its own, so the two that belong to the save
        // are counted from the end.
        const int asked = prompt.asks().size();
        QCOMPARE(prompt.asks()[asked - 2].kind, Kind::SaveFile);
        QCOMPARE(prompt.asks()[asked - 2].title, QString("save file"));
        // The suggested file name comes from the curve's present name, not from scan.raw.
        QCOMPARE(prompt.asks()[asked - 2].text, QString("living room.mcrv"));
        QCOMPARE(prompt.asks()[asked - 2].filter, QString("mic curve (*.mcrv)"));
        QCOMPARE(prompt.asks()[asked - 1].kind, Kind::Information);
        QCOMPARE(prompt.asks()[asked - 1].title, QString("saved"));
        QCOMPARE(prompt.asks()[asked - 1].text, QString("filed saved to %1").arg(target));
        // The save is a copy byte for byte of the source file; the new name lives only in the file
        // name.
        QCOMPARE(contents(target), contents(source));

        QVERIFY(view.addCurveFromFile(target));
        QVERIFY(waitForCurves(view, 2));
        QLineSeries* original = LineSeriesControlView::seriesOf(view.list()->item(0));
        QLineSeries* again = LineSeriesControlView::seriesOf(view.list()->item(1));
        QCOMPARE(view.list()->item(1)->text(), QString("living room"));
        QCOMPARE(again->points(), original->points());
        QCOMPARE(again->at(199).x(), original->at(199).x());
        // The point at index 199 lies at 8000 Hz, half of the 16000 Hz rate, so the rate is taken
        // from the file.
        QVERIFY(std::abs(again->at(199).x() - 8000.0) < 0.2);
    }

    void savingOverItsOwnFileKeepsIt()
    {
        ScriptedPrompt prompt;
        LineSeriesControlView view;
        const QString source = writeScan(*m_dir, "own.mcrv", 1000, 1.0);
        // Read before the save: source and target are one file, and clearing the target first
        // would destroy the only copy.
        const QByteArray bytes = contents(source);
        QVERIFY(view.addCurveFromFile(source));
        QVERIFY(waitForCurves(view, 1));
        openContextMenuOn(view, 0);
        prompt.answerPath(source);
        prompt.answerButton(QMessageBox::Ok);
        view.saveAction()->trigger();
        QCOMPARE(prompt.asks().last().title, QString("saved"));
        QCOMPARE(contents(source), bytes);
        // Through another spelling of the same path, too.
        prompt.answerPath(m_dir->path() + "/./own.mcrv");
        prompt.answerButton(QMessageBox::Ok);
        view.saveAction()->trigger();
        // The path with "/./" is a different string for the same file, so comparing strings alone
        // would not notice the match.
        QCOMPARE(contents(source), bytes);
    }

    void saveReportsAMissingSourceAndAFailedCopy()
    {
        ScriptedPrompt prompt;
        LineSeriesControlView view;
        const QString source = writeScan(*m_dir, "gone.mcrv", 1000, 1.0);
        QVERIFY(view.addCurveFromFile(source));
        QVERIFY(waitForCurves(view, 1));
        openContextMenuOn(view, 0);

        // The folder "nowhere" does not exist and the save must not create it, so the copy fails
        // while the source is still there.
        const QString target = m_dir->filePath("nowhere/x.mcrv");
        prompt.answerPath(target);
        prompt.answerButton(QMessageBox::Ok);
        view.saveAction()->trigger();
        QCOMPARE(prompt.asks().last().kind, Kind::Warning);
        QCOMPARE(prompt.asks().last().title, QString("failed to saved"));
        QCOMPARE(prompt.asks().last().text, QString("failed to save file to %1").arg(target));

        // Removed only now, since the failed copy above needs an existing source. The curve stays
        // in the list and is still the context item.
        QVERIFY(QFile::remove(source));
        prompt.answerButton(QMessageBox::Ok);
        const int before = prompt.asks().size();
        view.saveAction()->trigger();
        // Exactly one ask, the warning: the source is checked before a target is requested.
        QCOMPARE(prompt.asks().size(), before + 1); // no save dialog
        QCOMPARE(prompt.asks().last().title, QString("original file delted"));
        QCOMPARE(prompt.asks().last().text, QString("original file %1 not exists").arg(source));
    }

    void guiStaysResponsiveAndClosingStopsTheFit()
    {
        ScriptedPrompt prompt;
        // A long recording: the fit takes a while, the event loop keeps running meanwhile.
        const QString path = writeScan(*m_dir, "long.mcrv", 1 << 20, 1.0);
        // Held by pointer, so that the test can destroy the view while the fit is running.
        auto view = std::make_unique<LineSeriesControlView>();
        QSignalSpy added(view.get(), &LineSeriesControlView::curveAdded);
        QVERIFY(view->addCurveFromFile(path));
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start(5);
        // Progress above 0 shows that the fit has begun, and the pending count of 1 below that it
        // has not ended. Both are needed for the destruction to fall in the middle of it.
        QTRY_VERIFY_WITH_TIMEOUT(view->progress()->value() > 0, 20000);
        // The timer fires on the GUI thread, so a tick is proof that the event loop was running.
        QVERIFY(ticks > 0);
        QCOMPARE(view->pendingCurves(), 1);
        QElapsedTimer closing;
        closing.start();
        // Destroying the view has to stop the running fit. The 5 second limit fails if the
        // destructor hangs or waits much longer for it.
        view.reset();
        QVERIFY2(closing.elapsed() < 5000, qPrintable(QString::number(closing.elapsed())));
        // The abandoned fit must not announce a curve. The spy keeps its own list and can be read
        // after the view is gone.
        QCOMPARE(added.size(), 0);
    }

private:
    // The views are local to the tests and destroyed before cleanup() deletes this directory, so
    // no view outlives the files it was given.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Provides a main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestLineSeries)
#include "tst_line_series.moc"
