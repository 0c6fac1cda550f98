// Touch-data workbooks (.xlsx): the input is the file. Once loaded, every sheet's first
// columns are read from rows 1 and 2; a sample column (B from row 2) of whole numbers
// in 0..65535, saved in a workbook of our own and read again, gives the same numbers.
#include "FuzzSupport.h"

#include "record/touch/Workbook.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

bool asSamples(const std::vector<double>& column, std::vector<uint16_t>* out)
{
    for (double v : column) {
        if (!(v >= 0 && v <= 65535) || v != std::floor(v))
            return false;
        out->push_back(uint16_t(v));
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzInitQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* const dir = new QTemporaryDir;
    FUZZ_CHECK(dir->isValid());
    const QString path = dir->filePath(QStringLiteral("in.xlsx"));
    {
        QFile out(path);
        FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(out.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    Workbook book;
    QString error;
    if (!book.load(path, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        FUZZ_CHECK(book.sheetNames().isEmpty());
        return 0;
    }
    std::vector<Workbook::SampleSheet> sheets;
    for (const QString& name : book.sheetNames()) {
        FUZZ_CHECK(book.hasSheet(name));
        for (int column = 1; column <= 3; ++column) {
            for (int row = 1; row <= 2; ++row) {
                std::vector<double> values;
                QString columnError;
                if (!book.readColumn(name, column, row, &values, &columnError))
                    FUZZ_CHECK(!columnError.isEmpty() && values.empty());
                FUZZ_CHECK(int(values.size()) <= Workbook::kMaxDataRows + 1);
            }
        }
        Workbook::SampleSheet sheet{name, {}};
        if (!name.isEmpty() && asSamples(readSampleColumn(book, name), &sheet.samples))
            sheets.push_back(std::move(sheet));
    }
    if (sheets.empty())
        return 0;
    const QString again = dir->filePath(QStringLiteral("again.xlsx"));
    if (!Workbook::save(again, sheets, &error))
        return 0; // names a workbook cannot hold
    Workbook reread;
    FUZZ_CHECK(reread.load(again, &error));
    for (const Workbook::SampleSheet& sheet : sheets) {
        std::vector<uint16_t> samples;
        FUZZ_CHECK(asSamples(readSampleColumn(reread, sheet.name), &samples));
        FUZZ_CHECK(samples == sheet.samples);
    }
    return 0;
}
