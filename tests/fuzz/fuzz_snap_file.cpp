// Snapshot files (.snap) imported into the groups of every effect module: byte 0 picks
// the group, byte 1 the shortfall the import allows (bits 0-2) and whether the file is
// cut or padded to a size the group takes (bit 7 clear); the rest is the file. A
// refused file changes no group; an accepted one, exported and imported again, gives
// the same image.
#include "FuzzSupport.h"

#include "values/ModeContext.h"
#include "values/SnapFile.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

struct Fixture : FuzzModes
{
    Fixture()
        : FuzzModes({createModeContext(6, 0, 1, QStringLiteral("m"), fuzzPanelGroupIds())})
        , path(dir.filePath(QStringLiteral("in.snap")))
        , again(dir.filePath(QStringLiteral("again.snap")))
    {
    }
    QTemporaryDir dir;
    QString path;
    QString again;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzInitEffects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const int pick = in.byte();
    const uint8_t control = in.byte();
    const int shortfall = control & 7;
    QByteArray file = in.rest();

    static Fixture* const f = new Fixture;
    FUZZ_CHECK(f->dir.isValid());
    f->baseline.restore();
    const auto& groups = f->modes.front()->registry()->groups();
    if (groups.empty())
        return 0;
    ValueGroup* group = groups[size_t(pick) % groups.size()].get();
    const int current = group->toBytes().size();
    if (!(control & 0x80)) {
        const int want = shortfall > 0 && (control & 0x40) ? std::max(0, current - shortfall) : current;
        file = file.left(want);
        file.append(QByteArray(want - file.size(), '\0'));
    }
    {
        QFile out(f->path);
        FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(out.write(file) == file.size());
    }
    const QByteArray before = fuzzImagesOf(f->modes);
    QString error;
    if (SnapFile::importGroup(group, f->path, shortfall, &error) != SnapFile::Status::Ok) {
        FUZZ_CHECK(fuzzImagesOf(f->modes) == before);
        return 0;
    }
    const QByteArray loaded = group->toBytes();
    FUZZ_CHECK(SnapFile::exportGroup(group, f->again, &error) == SnapFile::Status::Ok);
    FUZZ_CHECK(SnapFile::importGroup(group, f->again, 0, &error) == SnapFile::Status::Ok);
    FUZZ_CHECK(group->toBytes() == loaded);
    return 0;
}
