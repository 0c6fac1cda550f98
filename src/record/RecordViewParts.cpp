/*
 * Picks the save directory, adds up file sizes and words the messages for a recording that was cut
 * short or brought nothing. The text functions get the translation context from the view, so the
 * same English text can be translated for each one. kAutoRunTexts lists the texts for lupdate, and
 * a text changed in a function must be changed there as well, or its translation is not found.
 */
#include "record/RecordViewParts.h"

#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace RecordViewParts {

void pickSaveDir(QWidget* parent, GlobalModel* model, const QString& title, QString& dir)
{
    const QString picked =
        Prompt::instance().existingDirectory(parent, title, model ? model->lastDirectory() : QString());
    if (picked.isEmpty())
        return;
    if (model)
        model->setLastDirectory(picked);
    dir = picked;
}

// Sizes come from the file system, so files still being written must be closed first, or buffered
// bytes are not counted. A path without a file adds 0.
qint64 totalSize(const QStringList& paths)
{
    qint64 bytes = 0;
    for (const QString& path : paths)
        bytes += QFileInfo(path).size();
    return bytes;
}

// The texts are translated in the context the view passes; lupdate finds them here.
[[maybe_unused]] const char* const kAutoRunTexts[] = {
    QT_TRANSLATE_NOOP("AudioRecordView", "automatic recording: no record file could be opened"),
    QT_TRANSLATE_NOOP("AudioRecordView", "automatic recording: no data arrived from the device"),
    QT_TRANSLATE_NOOP("VarLenRecordView", "automatic recording: no record file could be opened"),
    QT_TRANSLATE_NOOP("VarLenRecordView", "automatic recording: no data arrived from the device"),
    QT_TRANSLATE_NOOP("AudioRecordView", "automatic recording: %1"),
    QT_TRANSLATE_NOOP("VarLenRecordView", "automatic recording: %1"),
    QT_TRANSLATE_NOOP("AudioRecordView", "the device was lost after %1 s; nothing was recorded"),
    QT_TRANSLATE_NOOP("AudioRecordView", "the device was lost after %1 s; what arrived until then is in %2"),
    QT_TRANSLATE_NOOP("VarLenRecordView", "the device was lost after %1 s; nothing was recorded"),
    QT_TRANSLATE_NOOP("VarLenRecordView", "the device was lost after %1 s; what arrived until then is in %2"),
    QT_TRANSLATE_NOOP("MicDutView", "the device was lost after %1 s; nothing was recorded"),
    QT_TRANSLATE_NOOP("MicDutView", "the device was lost after %1 s; what arrived until then is in %2"),
};

QString deviceLostText(const char* trContext, qint64 elapsedMs, const QStringList& kept)
{
    // One decimal place: 12340 ms reads 12.3.
    const QString seconds = QString::number(double(elapsedMs) / 1000.0, 'f', 1);
    if (kept.isEmpty())
        return QCoreApplication::translate(trContext, "the device was lost after %1 s; nothing was recorded")
            .arg(seconds);
    // Both values go into one arg() call, so that a "%1" inside a path is not taken for a
    // placeholder.
    return QCoreApplication::translate(trContext, "the device was lost after %1 s; what arrived until then is in %2")
        .arg(seconds, kept.join(QStringLiteral(", ")));
}

QString autoRunText(const char* trContext, const QString& cause)
{
    // Only the frame is translated here; cause goes in as it stands and must already be in the
    // user's language.
    return QCoreApplication::translate(trContext, "automatic recording: %1").arg(cause);
}

QString autoRunFailure(const char* trContext, const QStringList& paths, qint64 recorded)
{
    // Tested first because without a file the byte count is 0 as well, and the cause to name is
    // then the file, not the device.
    if (paths.isEmpty())
        return QCoreApplication::translate(trContext, "automatic recording: no record file could be opened");
    if (recorded == 0)
        return QCoreApplication::translate(trContext, "automatic recording: no data arrived from the device");
    return QString();
}

} // namespace RecordViewParts
