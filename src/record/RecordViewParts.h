#pragma once

#include "model/GlobalModel.h"
#include "record/AutoRecordRun.h"
#include "record/RecordChannelFiles.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QWidget;

// What the record views (fixed- and variable-length packages) do alike: their set-up,
// the save directory, handing packets to the streams' states and closing the files.
// The states differ by type, so the parts that touch them are templates.
namespace RecordViewParts {

// The log keeps this many lines: a damaged stream may report every package.
constexpr int kLogLines = 10000;

// After setupUi: the log's bound, Start and Stop off until a record count arrives, the
// automatic run (returned, owned by the view) and the controller's streams.
template <class View, class Form>
AutoRecordRun* setUp(View* view, Form& ui, GlobalModel* model, void (View::*appendLog)(const QString&))
{
    ui.logEdit->setMaximumBlockCount(kLogLines);
    ui.btnStartRecord->setEnabled(false);
    ui.btnStopRecord->setEnabled(false);
    auto* run = new AutoRecordRun(model, view);
    QObject::connect(run, &AutoRecordRun::stopDue, view, &View::on_btnStopRecord_clicked);
    QObject::connect(run, &AutoRecordRun::log, view, appendLog);
    QObject::connect(run, &AutoRecordRun::finished, view, &View::autoRecordFinished);
    if (model) {
        QObject::connect(model, &GlobalModel::infoQueryRecordCount, view, &View::on_queryRecordCount);
        QObject::connect(model, &GlobalModel::feedRawData, view, &View::on_feedRawData);
        QObject::connect(model, &GlobalModel::infoCurrentContextClosed, view, &View::deviceLost);
    }
    return run;
}

// Asks for the save directory, starting at the controller's last one; dir and the last
// directory change only when one was picked.
void pickSaveDir(QWidget* parent, GlobalModel* model, const QString& title, QString& dir);

// A packet of record channel rawId goes to its state and file; dropped when that
// channel has no open file or no state.
template <class State>
void feed(const RecordChannelFiles& files, const std::vector<std::shared_ptr<State>>& states, int rawId,
          const std::shared_ptr<QByteArray>& data)
{
    QFile* file = files.file(rawId);
    if (!file || size_t(rawId) >= states.size())
        return;
    states[size_t(rawId)]->feedSubPkg(rawId, data, file);
}

// The package being assembled belongs to the recording: each state writes it to its
// file before the files close.
template <class State>
void close(RecordChannelFiles& files, const std::vector<std::shared_ptr<State>>& states,
           const RecordChannelFiles::Log& log)
{
    for (int d = 0; d < files.size(); ++d) {
        if (QFile* file = files.file(d); file && size_t(d) < states.size())
            states[size_t(d)]->writePackage(file);
    }
    files.close(log);
}

// Why the recording must stop after a packet of channel rawId went to its file: its
// write failed ("writing <path> failed: <reason>", in the view's context); empty
// while the writes succeed.
template <class State>
QString writeFailure(const char* trContext, const RecordChannelFiles& files,
                     const std::vector<std::shared_ptr<State>>& states, int rawId)
{
    QFile* file = files.file(rawId);
    if (!file || size_t(rawId) >= states.size() || !states[size_t(rawId)]->writeFailed())
        return QString();
    return QCoreApplication::translate(trContext, "writing %1 failed: %2")
        .arg(file->fileName(), states[size_t(rawId)]->writeError());
}

// What a recording cut short by the device's loss says: when, and which files hold
// what arrived.
QString deviceLostText(const char* trContext, qint64 elapsedMs, const QStringList& kept);

// A reason of the automatic recording's end as printed ("automatic recording: ...").
QString autoRunText(const char* trContext, const QString& cause);

// The bytes in the given files together.
qint64 totalSize(const QStringList& paths);

// Why an automatic recording failed, in the view's translation context, or empty when
// files opened and data arrived.
QString autoRunFailure(const char* trContext, const QStringList& paths, qint64 recorded);

} // namespace RecordViewParts
