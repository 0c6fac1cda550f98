// The second half of the touch-debug form: what happens with the recordings once a
// training has ended, and the processing of saved workbooks.
#include "record/touch/TouchDebugForm.h"

#include "comm/DeviceChannels.h"
#include "model/GlobalModel.h"
#include "platform/FileSaver.h"
#include "platform/Prompt.h"
#include "record/touch/KeyTouchDetectDialog.h"
#include "record/touch/SelectSensitivityLevelDialog.h"
#include "record/touch/Workbook.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace {

// These names are both written by saveCurveWorkbook() and required by analyseCurveWorkbook(), so
// changing one makes workbooks saved before the change fail as malformed.
const char* const kNoTouchSheet = "no-touch";
const char* const kTouchSheet = "touch";
const char* const kRandomSheet = "random-touch";

// The cast drops any fraction, so 12.7 is stored as 12. The samples must lie between 0 and 65535,
// because converting a double outside that range to uint16_t is undefined.
std::vector<uint16_t> samplesOf(const touch::Packets& packets)
{
    std::vector<uint16_t> out;
    for (double v : touch::packetsToSamples(packets))
        out.push_back(uint16_t(v));
    return out;
}

} // namespace

// An empty function is allowed for either argument: runLevelSelection() tests both and opens its
// own dialog where none was given.
void TouchDebugForm::setLevelDialogs(LevelChooser chooseLevel, KeyDetectRunner detectKeys)
{
    m_chooseLevel = std::move(chooseLevel);
    m_detectKeys = std::move(detectKeys);
}

// Both place markers are filled by one arg() call, which scans the template once, so a path that
// contains %1 is shown as it stands.
void TouchDebugForm::appendOutput(const QString& text, bool error)
{
    // Paths and device names land here: every text is escaped, not only the errors.
    editOutput->appendHtml(QStringLiteral("<span style='color: %1'>%2</span>")
                               .arg(error ? QStringLiteral("red") : QStringLiteral("black"), text.toHtmlEscaped()));
}

bool TouchDebugForm::isTableAbnormal() const
{
    return touch::isTableAbnormal(m_table);
}

// Runs after the last recording. Either analysis has to leave a checked table in m_table and set
// m_tableValid; only then is the source file offered for saving and a level tried on the device.
void TouchDebugForm::analyseTraining()
{
    // The time is written with underscores because a colon is not allowed in Windows file names.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH_mm_ss"));
    const QString safeName = touch::safeFileName(m_channelName);
    const QString workbookName = QStringLiteral("%1-%2-curve.xlsx").arg(stamp, safeName);
    // A false result from either branch ends the analysis here, before a table is written or a
    // level is sent.
    if (isTwoRunDevice()) {
        if (!twoRunAnalysis(workbookName))
            return;
    } else if (!curveTraining(workbookName)) {
        return;
    }
    // An empty path means a cancelled dialog or a failed write. Neither stops the training: the
    // level selection below works from m_table in memory, not from the saved file.
    if (saveSensitivityTable(QStringLiteral("lp_touch_key_cfg_table-%1.c").arg(safeName), true).isEmpty()
        && m_tableValid)
        qDebug() << "sensitivity table not written";
    if (!m_tableValid)
        return;
    runLevelSelection();
}

// Builds the table directly from the summaries of two runs. The no-touch summary is used as it
// stands and only the touch summary is computed here, so the no-touch run must have been
// summarised before.
bool TouchDebugForm::twoRunAnalysis(const QString& workbookName)
{
    if (!touch::computePacketStats(m_touchPackets, m_touchSummary)) {
        warnAbnormal();
        // Recording restarts with the no-touch run, not just the touch run, so that both summaries
        // come from the same attempt.
        startRun(Run::NoTouch);
        return false;
    }
    const touch::TwoRunTable result = touch::twoRunTable(m_noTouchSummary, m_touchSummary);
    // Written without a dialog, into the working directory.
    saveCurveWorkbook(m_touchPackets, m_noTouchPackets, Packets(), QDir::current().filePath(workbookName), false);
    appendOutput(QStringLiteral("-----"));
    // The rows are stored and printed before the failure check, so a failed training still shows
    // its numbers in the output pane.
    m_table = result.rows;
    for (size_t i = 0; i < m_table.size(); ++i)
        appendOutput(touch::tableReportLine(m_table[i], int(i)));
    if (result.failed) {
        warnAbnormal();
        return false;
    }
    // The table just built passed its checks, whatever an earlier processing left.
    m_tableValid = true;
    return true;
}

// This training's own curves are only checked and saved here. The table itself comes from
// processMultipleData(), which reads the workbooks the user then selects, so the current recording
// counts only if its saved file is among them.
bool TouchDebugForm::curveTraining(const QString& workbookName)
{
    std::vector<double> noTouch = touch::packetsToSamples(m_noTouchPackets);
    const std::vector<double> touchSamples = touch::packetsToSamples(m_touchPackets);
    const std::vector<double> random = touch::packetsToSamples(m_randomPackets);
    TouchAnalysisResult result;
    const TouchAnalysisParams params;
    if (!touch::analyseTouchCurves(result, params, noTouch, touchSamples, random)) {
        // A run without a single sample: recorded again, as an empty no-touch run is.
        warnAbnormal();
        startRun(Run::NoTouch);
        return false;
    }
    // The error list and the verdict are separate results: messages are printed whenever there are
    // some, while only the returned flag stops the training further down.
    std::vector<QString> errors;
    const bool failed = touch::checkTouchAnalysis(params, result, errors);
    if (!errors.empty()) {
        appendOutput(QStringLiteral(">> data contains error <<"));
        for (size_t k = 0; k < errors.size(); ++k)
            appendOutput(tr("error %1: %2").arg(k).arg(errors[k]), true);
    }
    // Saving comes before the verdict is acted on, so the samples of a rejected training can still
    // be kept and looked at.
    saveCurveWorkbook(m_touchPackets, m_noTouchPackets, m_randomPackets, workbookName, true);
    if (failed) {
        warnAbnormal();
        return false;
    }
    appendOutput(QStringLiteral("-----"));
    // On success this has filled m_table and m_tableValid, which the check below and the caller
    // depend on.
    if (!processMultipleData(kTrainingMinFiles))
        return false;
    if (isTableAbnormal()) {
        warnAbnormal();
        return false;
    }
    return true;
}

// Returns false both when the user cancels the dialog and when writing fails; only the failure
// shows a warning. With ask off, fileName is used directly as the path.
bool TouchDebugForm::saveCurveWorkbook(const Packets& touchRun, const Packets& noTouch, const Packets& random,
                                       const QString& fileName, bool ask)
{
    QString path = fileName;
    if (ask) {
        path = Prompt::instance().saveFileName(this, tr("select save file"), fileName, tr("Excel File (*.xlsx)"));
        if (path.isEmpty())
            return false;
    }
    // Sheet 0 has no name and gets a default one from Workbook::save(). It holds both runs one
    // after the other, so 3 no-touch and 2 touch samples give 5 rows with the no-touch ones first.
    // It is filled last because it is assembled from sheets 1 and 2.
    std::vector<Workbook::SampleSheet> sheets(3);
    sheets[1].name = QLatin1String(kNoTouchSheet);
    sheets[1].samples = samplesOf(noTouch);
    sheets[2].name = QLatin1String(kTouchSheet);
    sheets[2].samples = samplesOf(touchRun);
    sheets[0].samples = sheets[1].samples;
    sheets[0].samples.insert(sheets[0].samples.end(), sheets[2].samples.begin(), sheets[2].samples.end());
    // The random sheet exists only if there was a random run. A workbook from a two-run training
    // therefore lacks it, and analyseCurveWorkbook() refuses such a file as malformed.
    if (!random.empty())
        sheets.push_back({QLatin1String(kRandomSheet), samplesOf(random)});
    QString error;
    if (!Workbook::save(path, sheets, &error)) {
        Prompt::instance().warning(this, tr("curve file not saved"), tr("failed to save file %1: %2").arg(path, error));
        return false;
    }
    Prompt::instance().information(this, tr("curve file saved"), tr("file saved in %1").arg(path));
    return true;
}

// Reads the three recordings back from a saved workbook and runs the same curve analysis as a live
// training. The combined first sheet is not read, and result is filled only once the file has
// passed the checks here.
bool TouchDebugForm::analyseCurveWorkbook(TouchAnalysisResult& result, const QString& path,
                                          const TouchAnalysisParams& params)
{
    Workbook document;
    QString error;
    if (!document.load(path, &error)) {
        qDebug() << "workbook" << path << ":" << error;
        Prompt::instance().warning(this, tr("open file failed"), tr("failed to open file %1").arg(path));
        return false;
    }
    // The order matters: the index into names is also the index into columns, and the analysis
    // below takes the columns as no-touch, touch and random.
    const QString names[] = {QLatin1String(kNoTouchSheet), QLatin1String(kTouchSheet), QLatin1String(kRandomSheet)};
    for (const QString& name : names) {
        if (!document.hasSheet(name)) {
            Prompt::instance().warning(this, tr("malform file"), tr("malform file: %1").arg(path));
            return false;
        }
    }
    std::vector<double> columns[3];
    for (int i = 0; i < 3; ++i) {
        // Column 2 holds the values and row 1 the titles, which is the layout Workbook::save()
        // writes. Reading stops at the first gap or non-numeric cell, so a damaged column can come
        // back shorter without an error.
        if (!document.readColumn(names[i], 2, 2, &columns[i], &error)) {
            qDebug() << "workbook" << path << ":" << error;
            Prompt::instance().warning(this, tr("open file failed"), tr("failed to open file %1").arg(path));
            return false;
        }
        // readColumn() succeeds with no values when the first data row is missing or is not a
        // number, so emptiness has to be tested separately.
        if (columns[i].empty()) {
            Prompt::instance().warning(this, tr("malform file"), tr("malform file: %1, empty %2 data").arg(path, names[i]));
            return false;
        }
    }
    return touch::analyseTouchCurves(result, params, columns[0], columns[1], columns[2]);
}

// Combines the selected workbooks into one table, leaving the rows in m_table, the report in
// m_headerLines and the verdict in m_tableValid. Returns true only if each file and the spread of
// their ratios passed the checks. saveSensitivityTable() writes these members later, so it has to
// run after this.
bool TouchDebugForm::processMultipleData(int minFiles)
{
    const QStringList files =
        Prompt::instance().openFileNames(this, tr("select file"), QStringLiteral("."), QStringLiteral("xlsx (*.xlsx)"));
    // A dismissed dialog returns before the members are reset, so the results of an earlier
    // processing stay as they were.
    if (files.isEmpty())
        return false;
    if (files.size() < minFiles) {
        Prompt::instance().warning(this, tr("too less data"), tr("too less data, 10 files are required at least"));
        return false;
    }
    m_fileResults.clear();
    m_headerLines.clear();
    m_defineLines.clear();
    // Starts as valid and is only ever lowered below, so a single abnormal file makes the whole
    // set invalid whatever files follow it.
    m_tableValid = true;
    const TouchAnalysisParams params;
    for (const QString& path : files) {
        TouchAnalysisResult result;
        // A file that cannot be read or analysed ends the whole processing, whereas one with
        // abnormal data is noted and the loop goes on, so that one pass names the abnormal files
        // among those it reads.
        if (!analyseCurveWorkbook(result, path, params))
            return false;
        const QString line = tr("%1, diff: %2, base: %3, change: %4, rate: %5")
                                 .arg(path)
                                 .arg(touch::roundHalfUp(result.noTouchRange2))
                                 .arg(touch::roundHalfUp(result.ref))
                                 .arg(touch::roundHalfUp(result.randomRange2))
                                 .arg(result.rate, 0, 'f', 4);
        std::vector<QString> errors;
        if (touch::checkTouchAnalysis(params, result, errors)) {
            const QString header = QStringLiteral("%1, %2").arg(line, tr("abnormal:"));
            m_headerLines.push_back(header);
            Prompt::instance().warning(this, tr("invalid data"),
                                       tr("file %1 contains errors (see the output pane); no table is written").arg(path));
            appendOutput(header, true);
            for (size_t k = 0; k < errors.size(); ++k) {
                const QString e = tr(" error: %1, %2").arg(k).arg(errors[k]);
                m_headerLines.push_back(e);
                appendOutput(e, true);
            }
            m_tableValid = false;
        } else {
            m_headerLines.push_back(QStringLiteral("%1, %2").arg(line, tr("normal!")));
        }
        // Abnormal files are added as well, so the summary and the ratio check cover the whole
        // selection and not only the good files.
        m_fileResults.push_back(result);
    }
    m_headerLines.push_back(QString());
    const touch::MultipleFileTable table = touch::multipleFileTable(params, m_fileResults);
    // The change is derived from the averages: a ratio of 0.05 on a base of 2000 is reported as
    // 100.
    m_headerLines.push_back(tr("summary: diff: %1, base: %2, change: %3, ratio: %4")
                                .arg(touch::roundHalfUp(table.diff))
                                .arg(touch::roundHalfUp(table.avgRef))
                                .arg(touch::roundHalfUp(table.avgRate * table.avgRef))
                                .arg(table.avgRate, 0, 'f', 4));
    std::vector<QString> ratioErrors;
    if (touch::checkRatioVariance(params, table.rates, ratioErrors)) {
        // Only the first message is shown. The check must supply at least one whenever it returns
        // true, because front() on an empty vector is undefined.
        const QString message = ratioErrors.front();
        Prompt::instance().warning(this, tr("invalid data"), message);
        appendOutput(message, true);
        m_headerLines.push_back(message);
        m_tableValid = false;
    } else {
        m_headerLines.push_back(tr("raito data normal"));
    }
    // The rows are stored even when the set is invalid, so m_table must not be used without
    // looking at m_tableValid. The printed report below is limited to a valid table.
    m_table = table.rows;
    if (m_tableValid) {
        for (size_t i = 0; i < m_table.size(); ++i)
            appendOutput(touch::tableReportLine(m_table[i], int(i)));
    }
    // The levels are taken from the input boxes as they stand now, not from the workbooks, so the
    // boxes should match the settings used for the recordings.
    m_defineLines = {
        touch::defineLine(QStringLiteral("LPCTMU_VH_LEVEL"), boxVolUpperLimitLevel->value(), tr("vol upper limit level")),
        touch::defineLine(QStringLiteral("LPCTMU_VL_LEVEL"), boxVolLowerLimitLevel->value(), tr("vol lower limit level")),
        touch::defineLine(QStringLiteral("LPCTMU_CUR_LEVEL"), boxChargeCurrentLevel->value(), tr("charge current level")),
    };
    // A table built from workbooks with errors is no table: nothing is written from it,
    // and the warnings above named the workbooks.
    return m_tableValid;
}

// Returns the path that was really written, which may differ from defaultName after the dialog. An
// empty string stands for both a cancelled dialog and a failed write, and only the latter has
// shown a warning.
QString TouchDebugForm::saveSensitivityTable(const QString& defaultName, bool ask)
{
    QString path = defaultName;
    if (ask) {
        path = Prompt::instance().saveFileName(this, tr("select save source file"), defaultName, tr("Source File (*.c)"));
        if (path.isEmpty())
            return QString();
    }
    touch::SensitivitySource source;
    source.headerLines = m_headerLines;
    source.tableValid = m_tableValid;
    source.channelIndex = m_channelIndex;
    source.table = m_table;
    source.defineLines = m_defineLines;
    source.sdkLevelsLine = tr("// SDK uses following levels:");
    const QByteArray bytes = touch::sensitivityTableSource(source).toUtf8();
    QString why;
    if (!FileSaver::save(path, bytes, &why)) {
        Prompt::instance().warning(this, tr("failed to open file"), tr("open file %1 failed, error %2").arg(path, why));
        return QString();
    }
    return path;
}

void TouchDebugForm::on_btnProcessMultipleData_clicked()
{
    // A minimum of 0 switches the file count check off, so a single workbook is enough here. An
    // empty selection is still turned away.
    if (!processMultipleData(0))
        return;
    const QString path = saveSensitivityTable(QStringLiteral("touch_table.c"), true);
    if (!path.isEmpty())
        Prompt::instance().information(this, tr("file saved"), tr("file saved: %1").arg(path));
}

// Repeats one cycle until the user is satisfied or asks for a new calibration: choose a level,
// send its row to the device, then let the user test the keys.
void TouchDebugForm::runLevelSelection()
{
    // Without a return type on the lambda both returns must have the same type, hence the
    // conversion to int. The result of exec() is not looked at, so a dismissed dialog also yields
    // the level it currently holds.
    const auto chooseLevel = [this](int count, int preselected) {
        if (m_chooseLevel)
            return m_chooseLevel(count, preselected);
        SelectSensitivityLevelDialog dialog(count, preselected, this);
        dialog.exec();
        return int(dialog.selectedLevel());
    };
    const auto detectKeys = [this](int level, const std::vector<int>& events) {
        if (m_detectKeys)
            return m_detectKeys(level, events);
        KeyTouchDetectDialog dialog(m_model, level, events, this);
        dialog.exec();
        return dialog.action();
    };
    // Without this the fallback to level 0 below would read the first row of an empty table.
    if (m_table.empty())
        return;
    int level = chooseLevel(kLevelCount, kDefaultLevel);
    for (;;) {
        // The dialog offers kLevelCount levels whatever the table holds. With 5 rows, a choice of
        // 7 falls back to 0, and so does -1. The corrected value is also what the next dialog
        // preselects.
        if (level < 0 || size_t(level) >= m_table.size())
            level = 0;
        // Sent before the key test opens, because that test has to run against the level just
        // chosen. Without a model nothing is sent, but the dialogs still run.
        if (m_model)
            m_model->sendRawGroupData(DeviceChannel::kTouchDebug, kTryLevelGroup, 0,
                                      touch::levelPayload(m_table[size_t(level)]));
        // The cast turns a negative channel index into a very large number, so -1 fails the
        // comparison too and gives an empty event list.
        const std::vector<int> events = size_t(m_channelIndex) < m_touchChannels.size()
                                            ? m_touchChannels[size_t(m_channelIndex)].events
                                            : std::vector<int>();
        const int action = detectKeys(level, events);
        // The level is already on the device from the send above, so the message that keeps it
        // carries no payload.
        if (action == KeyTouchDetectDialog::Ok) {
            if (m_model)
                m_model->sendRawGroupData(DeviceChannel::kTouchDebug, kKeepLevelGroup, 0, QByteArray());
            return;
        }
        // Recalibration drops this selection and starts over with the no-touch run;
        // analyseTraining() is then needed again before another level can be tried.
        if (action == KeyTouchDetectDialog::Recalibration) {
            if (m_model)
                m_model->fireStartRecord(m_model->currentChannel(), 0);
            startRun(Run::NoTouch);
            return;
        }
        // Any other action counts as a wish to try another level, with the current one
        // preselected.
        level = chooseLevel(kLevelCount, level);
    }
}
