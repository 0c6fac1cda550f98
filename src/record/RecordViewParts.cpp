#include "record/RecordViewParts.h"

#include "platform/Prompt.h"

#include <QCoreApplication>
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
};

QString autoRunFailure(const char* trContext, const QStringList& paths, qint64 recorded)
{
    if (paths.isEmpty())
        return QCoreApplication::translate(trContext, "automatic recording: no record file could be opened");
    if (recorded == 0)
        return QCoreApplication::translate(trContext, "automatic recording: no data arrived from the device");
    return QString();
}

} // namespace RecordViewParts
