/*
 * Shows microphone curves in a chart beside a list, and keeps both in step with the files they
 * came from. addCurveFromFile() checks a file, submits a job to the runner and notes it in
 * pending; progress and result come back under the job's id, and a good result becomes a chart
 * series, a list item that holds the series pointer, and a path in sourceFiles. Row n of the list
 * and sourceFiles[n] belong to the same curve, which delete and save depend on. The menu actions
 * work on contextItem, the item last right-clicked.
 */
#include "record/LineSeriesControlView.h"

#include "platform/Prompt.h"
#include "platform/RegularFile.h"
#include "record/LineSeriesView.h"
#include "record/MicCurveWorker.h"
#include "values/AudioLevel.h"
#include "values/EnterSelectionNameDialog.h"

#include <QAction>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QVBoxLayout>

using namespace QtCharts;

namespace {

constexpr int kIconPx = 16;
// 1 << 16 is 65536, so files are copied in blocks of 64 KiB.
constexpr qint64 kCopyChunkBytes = 1 << 16;

QIcon colourIcon(const QColor& colour)
{
    // A new QPixmap has undefined content, so fill() has to cover it.
    QPixmap pixmap(kIconPx, kIconPx);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

LineSeriesControlView::LineSeriesControlView(QWidget* parent)
    : QWidget(parent)
{
    // The widgets are made without a parent; the layouts and the splitter below take ownership as
    // they are added.
    chartView = new LineSeriesView;
    chartView->setObjectName(QStringLiteral("chartView"));
    btnImport = new QPushButton(tr("Import"));
    btnImport->setObjectName(QStringLiteral("btnImport"));
    listWidget = new QListWidget;
    listWidget->setObjectName(QStringLiteral("listWidget"));
    // With this policy the list emits customContextMenuRequested instead of handling the menu
    // itself.
    listWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    progressBar = new QProgressBar;
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    // Bar and label stay hidden until showProgress() finds a pending job.
    progressBar->hide();
    progressLabel = new QLabel;
    progressLabel->setObjectName(QStringLiteral("progressLabel"));
    progressLabel->hide();

    auto* panel = new QWidget;
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(btnImport);
    panelLayout->addWidget(listWidget);
    panelLayout->addWidget(progressLabel);
    panelLayout->addWidget(progressBar);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(chartView);
    splitter->addWidget(panel);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    actRenameLine = new QAction(tr("rename"), this);
    actDeleteLine = new QAction(tr("delete"), this);
    actSaveLine = new QAction(tr("save"), this);
    // This text is only a start value; it is set for the clicked curve each time the menu opens.
    actDisplayOrHideLine = new QAction(tr("hide"), this);
    actRenameLine->setObjectName(QStringLiteral("actRenameLine"));
    actDeleteLine->setObjectName(QStringLiteral("actDeleteLine"));
    actSaveLine->setObjectName(QStringLiteral("actSaveLine"));
    actDisplayOrHideLine->setObjectName(QStringLiteral("actDisplayOrHideLine"));
    contextMenu = new QMenu(this);
    contextMenu->addAction(actRenameLine);
    contextMenu->addAction(actSaveLine);
    contextMenu->addAction(actDeleteLine);
    contextMenu->addAction(actDisplayOrHideLine);

    runner = new MicCurveRunner(this);
    connect(runner, &MicCurveRunner::progress, this, &LineSeriesControlView::onCurveProgress);
    connect(runner, &MicCurveRunner::finished, this, &LineSeriesControlView::onCurveFinished);

    connect(btnImport, &QPushButton::clicked, this, &LineSeriesControlView::on_btnImportClicked);
    connect(actRenameLine, &QAction::triggered, this, &LineSeriesControlView::on_actRenameLineTriggered);
    connect(actDeleteLine, &QAction::triggered, this, &LineSeriesControlView::on_actDeleteLineTriggered);
    connect(actSaveLine, &QAction::triggered, this, &LineSeriesControlView::on_actSaveLineTriggered);
    connect(actDisplayOrHideLine, &QAction::triggered, this,
            &LineSeriesControlView::on_actDisplayOrHideLineTriggered);
    connect(listWidget, &QListWidget::currentItemChanged, this,
            &LineSeriesControlView::on_listWidgetCurrentItemChanged);
    connect(listWidget, &QListWidget::itemDoubleClicked, this,
            &LineSeriesControlView::on_listWidgetItemDoubleClicked);
    connect(listWidget, &QListWidget::customContextMenuRequested, this,
            &LineSeriesControlView::on_listWidgetCustomContextMenuRequested);
}

// The runner (a child) stops and joins its thread; its late results go nowhere.
LineSeriesControlView::~LineSeriesControlView() = default;

// The pointer is put into the item's user data by onCurveFinished(). A null item gives null too,
// so callers need to test only the result.
QLineSeries* LineSeriesControlView::seriesOf(const QListWidgetItem* item)
{
    return item ? item->data(Qt::UserRole).value<QLineSeries*>() : nullptr;
}

int LineSeriesControlView::pendingCurves() const
{
    // The running job counts as well: an entry leaves pending only when its result arrives.
    return pending.size();
}

// The file is read and the stimulus made within this call; only the curve is left to the runner.
// False means that nothing was queued.
bool LineSeriesControlView::addCurveFromFile(const QString& path)
{
    MicCurveFile file;
    const MicCurveFile::Status status = MicCurveFile::read(path, file);
    const QString title = tr("invalid curve file");
    const QString name = QFileInfo(path).fileName();
    // There is no default case, so a compiler can warn when a new status is not handled here.
    switch (status) {
    case MicCurveFile::Status::Ok:
        break;
    case MicCurveFile::Status::BadRate:
        Prompt::instance().warning(this, title,
                                   tr("%1: sample rate %2 Hz, expected 1 to %3 Hz")
                                       .arg(name)
                                       .arg(file.headerRate)
                                       .arg(kMicCurveMaxRate));
        return false;
    case MicCurveFile::Status::TooShort:
        Prompt::instance().warning(this, title,
                                   tr("%1: %2 samples, at least %3 are needed for a curve")
                                       .arg(name)
                                       .arg(file.sampleCount)
                                       .arg(kMicCurveMinSamples));
        return false;
    case MicCurveFile::Status::TooLong:
        Prompt::instance().warning(this, title,
                                   tr("%1: %2 samples, at most %3 are accepted")
                                       .arg(name)
                                       .arg(file.sampleCount)
                                       .arg(kMicCurveMaxSamples));
        return false;
    case MicCurveFile::Status::Unreadable:
    case MicCurveFile::Status::BadHeader:
    case MicCurveFile::Status::OddSize:
        return false;
    }

    MicCurveJob job;
    job.rate = file.rate;
    job.recording = std::move(file.samples);
    // The stimulus gets exactly as many samples as the recording.
    job.stimulus.resize(job.recording.size());
    // Seeding before each fill restarts the noise at the same point, so a curve does not depend on
    // how many files were imported before it.
    seedNoise(kMicCurveSeed);
    fillNoise(kMicCurveNoiseAmplitude, job.stimulus.data(), int(job.stimulus.size()));
    // The samples are moved out, so job must not be read after this. The returned id is the key
    // under which progress and result find the path again.
    const quint64 id = runner->submit(std::move(job));
    pending.insert(id, Pending{path, 0});
    showProgress();
    return true;
}

void LineSeriesControlView::onCurveProgress(quint64 id, int percent)
{
    // A report for a job no longer pending is dropped. For the others the percent is stored even
    // if another job is shown, because showProgress() reads it when the job takes over the bar.
    auto it = pending.find(id);
    if (it == pending.end())
        return;
    it->percent = percent;
    if (id == shownJob)
        progressBar->setValue(percent);
}

void LineSeriesControlView::onCurveFinished(const MicCurveResult& result)
{
    // The entry goes first, so the bar moves on to the next job before a warning box can hold this
    // method up. An unknown id yields an empty path and is ignored.
    const Pending job = pending.take(result.id);
    showProgress();
    if (job.path.isEmpty())
        return;
    // addCurve() gets two arrays but one count, so the sizes must match: with 200 frequencies and
    // 190 levels it would be told to read 10 levels too many.
    if (!result.ok || result.freqs.size() != result.levels.size()) {
        // Accepted files fail only when the fit does (a stop never reaches here).
        Prompt::instance().warning(this, tr("invalid curve file"),
                                   tr("%1: no curve could be computed").arg(QFileInfo(job.path).fileName()));
        emit curveFailed(job.path);
        return;
    }
    QLineSeries* series = chartView->addCurve(result.freqs.constData(), result.levels.constData(),
                                              result.freqs.size());
    // The icon takes its colour from the series itself, so the list entry matches the line in the
    // chart.
    auto* item = new QListWidgetItem(colourIcon(series->color()), QFileInfo(job.path).baseName());
    item->setData(Qt::UserRole, QVariant::fromValue(series));
    // Item and path are appended together, which keeps row and index equal: the third curve is row
    // 2 and sourceFiles[2].
    listWidget->addItem(item);
    sourceFiles.push_back(job.path);
    // Emitted last, when chart, list and paths agree.
    emit curveAdded(job.path);
}

void LineSeriesControlView::showProgress()
{
    if (pending.isEmpty()) {
        shownJob = 0;
        progressLabel->hide();
        progressBar->hide();
        return;
    }
    // Jobs run in the order of their ids: the smallest one is the one running.
    quint64 first = 0;
    // A QHash has no order, so the whole table is searched; first == 0 means no key was taken yet.
    // Keys met as 7, 5, 9 give 7, then 5, and 9 changes nothing.
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        if (first == 0 || it.key() < first)
            first = it.key();
    shownJob = first;
    // value() returns a copy, which this const reference keeps alive to the end of the method.
    const Pending& job = pending.value(first);
    // The name goes in a label: the bar's format would expand a "%p" in a file name.
    const QString name = QFileInfo(job.path).fileName();
    // The number leaves out the job shown: with three pending the label names one and adds "2
    // more".
    progressLabel->setText(pending.size() > 1 ? tr("%1 (%2 more)").arg(name).arg(pending.size() - 1) : name);
    progressBar->setValue(job.percent);
    progressLabel->show();
    progressBar->show();
}

void LineSeriesControlView::on_btnImportClicked()
{
    const QString path =
        Prompt::instance().openFileName(this, tr("select file"), QString(), tr("mic curve (*.mcrv)"));
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty())
        addCurveFromFile(path);
}

void LineSeriesControlView::on_listWidgetCustomContextMenuRequested(const QPoint& pos)
{
    QListWidgetItem* item = listWidget->itemAt(pos);
    if (!item)
        return;
    // Remembered because popup() returns at once and the chosen action runs later, without being
    // told the item.
    contextItem = item;
    const QLineSeries* series = seriesOf(item);
    // The text offers the opposite of the present state: a visible curve gets "hide".
    actDisplayOrHideLine->setText(series && series->isVisible() ? tr("hide") : tr("show"));
    // The position is relative to the viewport, not the list's frame, so it is mapped through the
    // viewport.
    contextMenu->popup(listWidget->viewport()->mapToGlobal(pos));
}

// Changes only the list text. The source path stays the same, but saving later proposes the new
// name.
void LineSeriesControlView::rename(QListWidgetItem* item)
{
    if (!item)
        return;
    // The dialog refuses an empty, too long or "*" name itself and stays open.
    EnterSelectionNameDialog dialog(item->text(), this);
    if (Prompt::instance().exec(&dialog) == QDialog::Accepted)
        item->setText(dialog.name());
}

void LineSeriesControlView::on_listWidgetItemDoubleClicked(QListWidgetItem* item)
{
    rename(item);
}

void LineSeriesControlView::on_actRenameLineTriggered()
{
    rename(contextItem);
}

void LineSeriesControlView::on_actDeleteLineTriggered()
{
    if (!contextItem)
        return;
    // The row has to be read while the item is still in the list. Erasing the same index from
    // sourceFiles keeps the rest aligned: deleting row 1 of three moves both the last row and its
    // path to 1.
    const int row = listWidget->row(contextItem);
    if (row >= 0 && size_t(row) < sourceFiles.size())
        sourceFiles.erase(sourceFiles.begin() + row);
    if (QLineSeries* series = seriesOf(contextItem)) {
        // The series leaves the chart before it is destroyed, and deleteLater() puts the
        // destruction off until control is back in the event loop.
        chartView->removeCurve(series);
        series->deleteLater();
    }
    // takeItem() hands the item over to the caller, so it must be deleted here.
    delete listWidget->takeItem(row);
    // Without this, a later menu action would use a deleted item; the handlers treat null as
    // nothing to do.
    contextItem = nullptr;
    qDebug() << "after delete:";
    for (const QString& f : sourceFiles)
        qDebug() << "f: " << f;
}

void LineSeriesControlView::on_actDisplayOrHideLineTriggered()
{
    if (QLineSeries* series = seriesOf(contextItem)) {
        // A hidden curve keeps its series and list item, so the same action can show it again. The
        // visibility changes first, so the fit sees the new state.
        series->setVisible(!series->isVisible());
        chartView->fitToCurves();
    }
}

bool LineSeriesControlView::copyCurveFile(const QString& source, const QString& target)
{
    // The copy goes to a temporary file that replaces the target only when complete, so a
    // failed copy keeps the old target and the source may be the target itself.
    QFile in;
    if (!RegularFile::open(in, source, nullptr))
        return false;
    QSaveFile out(target);
    // Unbuffered: a write the disk cuts short shows here, not as a commit that succeeds.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    QByteArray chunk;
    // read() returns an empty array at the end of the file and on an error alike; in.error() tells
    // them apart after the loop.
    while (!(chunk = in.read(kCopyChunkBytes)).isEmpty()) {
        // A short write, such as 40000 of 65536 bytes, counts as a failure, and the temporary file
        // is dropped.
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return false;
    }
    // The source may be the target, and Windows can refuse to replace a file that is still open,
    // so it is closed before the commit.
    in.close();
    return out.commit();
}

// Saving copies the file the curve came from; the computed points are not written.
void LineSeriesControlView::on_actSaveLineTriggered()
{
    if (!contextItem)
        return;
    const int row = listWidget->row(contextItem);
    if (row < 0 || size_t(row) >= sourceFiles.size())
        return;
    const QString source = sourceFiles[size_t(row)];
    // Checked before the dialog, so nobody picks a name for a copy that cannot be made.
    if (!QFileInfo::exists(source)) {
        Prompt::instance().warning(this, tr("original file delted"), tr("original file %1 not exists").arg(source));
        return;
    }
    const QString target = Prompt::instance().saveFileName(this, tr("save file"),
                                                           QStringLiteral("%1.mcrv").arg(contextItem->text()),
                                                           tr("mic curve (*.mcrv)"));
    if (target.isEmpty())
        return;
    if (copyCurveFile(source, target))
        Prompt::instance().information(this, tr("saved"), tr("filed saved to %1").arg(target));
    else
        Prompt::instance().warning(this, tr("failed to saved"), tr("failed to save file to %1").arg(target));
}

// Brings the selected curve to the front. current is null once the list is empty, for example
// after the last curve was deleted, and seriesOf() then gives null.
void LineSeriesControlView::on_listWidgetCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    Q_UNUSED(previous);
    if (QLineSeries* series = seriesOf(current))
        chartView->bringToFront(series);
}
