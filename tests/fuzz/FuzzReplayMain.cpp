// Feeds every file of the folders (or files) given to the harness, in name order, as
// libFuzzer would feed one input. A crash or a sanitizer report ends the run.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const QFileInfo info(path);
        if (info.isDir()) {
            const QDir dir(path);
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
                files << dir.filePath(name);
        } else if (info.isFile()) {
            files << path;
        } else {
            std::fprintf(stderr, "no such file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "no inputs\n");
        return 2;
    }
    for (const QString& name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
            return 2;
        }
        const QByteArray bytes = file.readAll();
        std::fprintf(stderr, "%s (%d bytes)\n", qPrintable(name), int(bytes.size()));
        // A heap block of exactly the input's size, so that a read past it shows.
        const size_t size = size_t(bytes.size());
        std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
        std::memcpy(copy.get(), bytes.constData(), size);
        LLVMFuzzerTestOneInput(copy.get(), size);
    }
    std::fprintf(stderr, "%d inputs replayed\n", int(files.size()));
    return 0;
}
