/*
 * Saves a value group's bytes to a file and loads them back. An import takes its expected size
 * from the group's current bytes, reads the file under that limit and passes the image to
 * applyImage(). That applies it as a whole: a refusal puts the earlier values back, and listeners
 * hear nothing until decoding is over.
 */
#include "values/SnapFile.h"

#include "platform/FileSaver.h"
#include "platform/RegularFile.h"
#include "values/Value.h"
#include "values/ValueGroup.h"
#include "values/ValueHistory.h"

#include <QFile>

#include <memory>
#include <vector>

namespace {

QByteArray valueBytes(Value* value)
{
    QByteArray out;
    value->serialize(out);
    return out;
}

} // namespace

SnapFile::Status SnapFile::read(const QString& path, qint64 currentSize, qint64 shortfall, QByteArray* image,
                                QString* error)
{
    QFile file;
    if (!RegularFile::open(file, path, error))
        return Status::OpenFailed;
    // With currentSize 100 and shortfall 4, files of 100 or 96 bytes pass. -1 turns the shorter
    // form off, and a shortfall above currentSize matches nothing.
    const qint64 shorter = shortfall > 0 ? currentSize - shortfall : -1;
    auto fits = [&](qint64 size) { return size == currentSize || (shorter >= 0 && size == shorter); };
    if (currentSize < 0 || currentSize > kMaxBytes || !fits(file.size()))
        return Status::SizeMismatch;
    // A file may grow between the size check and the read (or report no size):
    // read one byte past the limit and check what really arrived.
    const QByteArray data = file.read(currentSize + 1);
    if (!fits(data.size()))
        return Status::SizeMismatch;
    if (image)
        *image = data;
    return Status::Ok;
}

SnapFile::Status SnapFile::write(const QString& path, const QByteArray& image, QString* error)
{
    return FileSaver::save(path, image, error) ? Status::Ok : Status::WriteFailed;
}

SnapFile::Status SnapFile::exportGroup(ValueGroup* group, const QString& path, QString* error)
{
    if (!group)
        return Status::WriteFailed;
    return write(path, group->toBytes(), error);
}

SnapFile::Status SnapFile::importGroup(ValueGroup* group, const QString& path, qint64 shortfall, QString* error)
{
    if (!group)
        return Status::Refused;
    QByteArray image;
    const Status status = read(path, group->toBytes().size(), shortfall, &image, error);
    if (status != Status::Ok)
        return status;
    return applyImage(group, image, true) ? Status::Ok : Status::Refused;
}

bool SnapFile::applyImage(ValueGroup* group, const QByteArray& image, bool notify)
{
    if (!group)
        return false;
    const std::vector<Value*> values = group->values();
    std::vector<std::shared_ptr<ValueHistory>> before;
    std::vector<QByteArray> bytesBefore;
    std::vector<bool> wasMuted;
    // Each value's state is captured before decoding starts, and its mute flag is kept so that a
    // value muted by someone else stays muted.
    for (Value* v : values) {
        before.push_back(makeValueHistory(v));
        bytesBefore.push_back(valueBytes(v));
        wasMuted.push_back(v->notifyMuted());
        v->setNotifyMuted(true);
    }
    const bool ok = group->fromBytes(image);
    if (!ok) {
        // A custom parser may have decoded some values before it refused.
        for (const auto& h : before)
            if (h)
                h->restoreQuietly();
    }
    // Runs on success and on refusal alike, and before the notifications below, which would
    // otherwise meet muted values.
    for (size_t i = 0; i < values.size(); ++i)
        values[i]->setNotifyMuted(wasMuted[i]);
    group->toBytes();
    if (ok && notify) {
        // Listeners run once the whole image is in place, so none sees a half-loaded group.
        // Comparing serialized bytes works for any kind of value and skips those that did not
        // change.
        for (size_t i = 0; i < values.size(); ++i)
            if (valueBytes(values[i]) != bytesBefore[i])
                values[i]->notifyChanged();
    }
    return ok;
}
