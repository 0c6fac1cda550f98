/*
 * Writes sample sheets to an xlsx file and reads single numeric columns back. Saving builds the
 * package in a temporary folder with libxlsxwriter and then copies it over the target in one step.
 * Loading unzips the package with minizip under one size budget, follows its relationships from
 * the workbook part to the sheets, and keeps the sheets as raw XML along with the shared strings.
 * A sheet is parsed only when a column is asked for, by a small scanner that runs again on each
 * call, so load() must have succeeded before any column is read.
 */
#include "record/touch/Workbook.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <QTemporaryDir>

#include <unzip.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <climits>

namespace {

// All parts of one workbook together inflate to at most this: the largest workbook the
// tool writes (four sheets of a million rows) stays below it.
constexpr qint64 kMaxInflatedBytes = 512ll * 1024 * 1024;

// "B12" -> column 2, row 12; zero for what is not a cell reference.
void parseCellRef(const QByteArray& ref, int* column, int* row)
{
    // The letters are digits in base 26 without a zero: in AB7, A gives 1, then B gives 1 * 26 + 2
    // = 28, and the row is 7.
    int c = 0;
    int i = 0;
    for (; i < ref.size() && std::isalpha(uchar(ref[i])); ++i) {
        c = c * 26 + (std::toupper(uchar(ref[i])) - 'A' + 1);
        // 16384 is the last column an xlsx sheet can have, and stopping there also keeps c from
        // overflowing on a long run of letters. The index still points at a letter, so the row
        // fails to parse and becomes 0 as well.
        if (c > 16384) {
            c = 0;
            break;
        }
    }
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    *column = c;
    *row = ok ? r : 0;
}

// Where a relationship target points, from the folder of the part that names it.
QString resolveTarget(const QString& baseDir, const QString& target)
{
    // Names inside the zip have no leading slash, so an absolute target only loses its slash. From
    // the folder xl, worksheets/sheet1.xml becomes xl/worksheets/sheet1.xml, and ../a.xml becomes
    // a.xml.
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    if (baseDir.isEmpty())
        return QDir::cleanPath(target);
    return QDir::cleanPath(baseDir + QLatin1Char('/') + target);
}

// Id -> target of a .rels part.
std::map<QString, QString> readRelationships(const QByteArray& xml, QString* officeDocument)
{
    // A repeated Id keeps its last target. Malformed XML ends the loop and the entries read so far
    // are returned, so a damaged part shows up later as a missing target and not here.
    std::map<QString, QString> out;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes a = reader.attributes();
            out[a.value(QLatin1String("Id")).toString()] = a.value(QLatin1String("Target")).toString();
            // Only the ending of the type is compared, so the address in front of it may vary. The
            // pointer is null when the caller wants just the map.
            if (officeDocument && a.value(QLatin1String("Type")).endsWith(QLatin1String("/officeDocument")))
                *officeDocument = a.value(QLatin1String("Target")).toString();
        }
    }
    return out;
}

} // namespace

namespace {

// Sheet names a spreadsheet program accepts.
bool validSheetName(const QString& name)
{
    return !name.isEmpty() && name.size() <= 31 && !name.contains(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")))
           && !name.startsWith(QLatin1Char('\'')) && !name.endsWith(QLatin1Char('\''));
}

// Writes the sheets with libxlsxwriter to `file`; an empty name takes the library's default.
lxw_error writeXlsx(const QString& file, const QString& tmpDir, const std::vector<Workbook::SampleSheet>& sheets)
{
    const QByteArray fileName = QFile::encodeName(file);
    // These are named variables because the library takes plain char pointers, and the bytes of a
    // temporary would be gone before the call that uses them.
    QByteArray tmp = QFile::encodeName(tmpDir);
    lxw_workbook_options options = {};
    // Rows go out as they are written: a sheet of a million rows needs no memory for them.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmp.data();
    lxw_workbook* book = workbook_new_opt(fileName.constData(), &options);
    if (!book)
        return LXW_ERROR_CREATING_XLSX_FILE;
    lxw_error result = LXW_NO_ERROR;
    for (const Workbook::SampleSheet& sheet : sheets) {
        const QByteArray name = sheet.name.toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(book, sheet.name.isEmpty() ? nullptr : name.constData());
        if (!ws) {
            result = LXW_ERROR_MEMORY_MALLOC_FAILED;
            break;
        }
        worksheet_write_string(ws, 0, 0, "Seq", nullptr);
        worksheet_write_string(ws, 0, 1, "Val", nullptr);
        // In constant memory mode a row is flushed once a later one begins, so cells must be
        // written row by row from the top. Row 0 holds the titles: sample 0 goes to zero-based row
        // 1, which is row 2 in the sheet and the first row readers ask for.
        for (size_t j = 0; j < sheet.samples.size() && result == LXW_NO_ERROR; ++j) {
            const lxw_row_t row = lxw_row_t(j + 1);
            result = worksheet_write_number(ws, row, 0, double(j + 1), nullptr);
            if (result == LXW_NO_ERROR)
                result = worksheet_write_number(ws, row, 1, double(sheet.samples[j]), nullptr);
        }
        if (result != LXW_NO_ERROR)
            break;
    }
    // Closing frees the workbook also after an error; its result is the file's.
    const lxw_error closed = workbook_close(book);
    // The first write error is more telling than whatever closing reports after it, so it takes
    // precedence.
    return result != LXW_NO_ERROR ? result : closed;
}

} // namespace

// All checks on names and sizes are done before anything is written, and the target is touched
// only after a complete package exists. On failure the text goes to error, which must not be null.
bool Workbook::save(const QString& path, const std::vector<SampleSheet>& input, QString* error)
{
    // A copy, because missing names are filled in below.
    std::vector<SampleSheet> sheets = input;
    QStringList names;
    for (size_t i = 0; i < sheets.size(); ++i) {
        SampleSheet& sheet = sheets[i];
        // The number is the sheet's position, so an unnamed third sheet becomes Sheet3. A
        // generated name is checked like any other: next to an earlier sheet called sheet1, an
        // unnamed first position elsewhere would not clash, but Sheet2 in second place clashes
        // with an earlier sheet2.
        if (sheet.name.isEmpty())
            sheet.name = QStringLiteral("Sheet%1").arg(i + 1);
        if (!validSheetName(sheet.name) || names.contains(sheet.name, Qt::CaseInsensitive)) {
            *error = QObject::tr("invalid sheet name %1").arg(sheet.name);
            return false;
        }
        names << sheet.name;
        if (sheet.samples.size() > size_t(kMaxDataRows)) {
            *error = QObject::tr("sheet %1: %2 rows, a sheet holds at most %3")
                         .arg(sheet.name)
                         .arg(sheet.samples.size())
                         .arg(kMaxDataRows);
            return false;
        }
    }
    if (sheets.empty()) {
        *error = QObject::tr("a workbook needs a sheet");
        return false;
    }

    // The library writes to a path of its own; the target is replaced in one step after.
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        *error = tmp.errorString();
        return false;
    }
    // The library's own temporary files go into the same folder. The folder is removed on return,
    // and since the files below are declared later they are closed before that happens.
    const QString built = tmp.filePath(QStringLiteral("book.xlsx"));
    const lxw_error result = writeXlsx(built, tmp.path(), sheets);
    if (result != LXW_NO_ERROR) {
        *error = QObject::tr("cannot write the workbook: %1").arg(QString::fromUtf8(lxw_strerror(result)));
        return false;
    }
    QFile in(built);
    // QSaveFile collects the data in a temporary file and replaces the target only in commit().
    // Each return before that leaves an existing workbook unchanged.
    QSaveFile out(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    // Unbuffered: a write the disk cuts short shows here, not as a commit that succeeds.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = out.errorString();
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk before the end of the file means that reading failed; without this test
        // the loop would never finish. Which of the two files supplies the error text depends on
        // the same distinction.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            *error = chunk.isEmpty() ? in.errorString() : out.errorString();
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

namespace {

// minizip reads the package through the open file: no second open by name.
voidpf ZCALLBACK deviceOpen(voidpf, const void* device, int)
{
    // The name argument is really the QIODevice handed to unzOpen2_64(). Returning it makes it the
    // stream that the other callbacks receive.
    return const_cast<void*>(device);
}

uLong ZCALLBACK deviceRead(voidpf, voidpf stream, void* buf, uLong size)
{
    // minizip has no negative count, so a failed read is reported as 0 bytes, which it sees as a
    // short read.
    const qint64 n = static_cast<QIODevice*>(stream)->read(static_cast<char*>(buf), qint64(size));
    return n < 0 ? 0 : uLong(n);
}

uLong ZCALLBACK deviceWrite(voidpf, voidpf, const void*, uLong)
{
    // The package is only read, so a write is answered as having stored nothing.
    return 0;
}

ZPOS64_T ZCALLBACK deviceTell(voidpf, voidpf stream)
{
    return ZPOS64_T(static_cast<QIODevice*>(stream)->pos());
}

long ZCALLBACK deviceSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    // The target is worked out as an absolute position first. With a size of 1000, seeking 0 from
    // the end gives 1000, which is still allowed, while 1001 is refused. The upper limit is tested
    // here because QFile accepts positions beyond the end.
    auto* device = static_cast<QIODevice*>(stream);
    qint64 base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = device->pos();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = device->size();
    else if (origin != ZLIB_FILEFUNC_SEEK_SET)
        return -1;
    const qint64 to = base + qint64(offset);
    return to >= 0 && to <= device->size() && device->seek(to) ? 0 : -1;
}

int ZCALLBACK deviceClose(voidpf, voidpf)
{
    // The device belongs to whoever created the reader, so it stays open here.
    return 0;
}

int ZCALLBACK deviceError(voidpf, voidpf)
{
    return 0;
}

// The parts of one package, each inflated against a budget shared by the whole load.
class PackageReader
{
public:
    explicit PackageReader(QIODevice* device)
    {
        zlib_filefunc64_def io = {};
        io.zopen64_file = deviceOpen;
        io.zread_file = deviceRead;
        io.zwrite_file = deviceWrite;
        io.ztell64_file = deviceTell;
        io.zseek64_file = deviceSeek;
        io.zclose_file = deviceClose;
        io.zerror_file = deviceError;
        // Gives null when the device holds no readable zip directory, which isOpen() reports. The
        // device must outlive this object, since each later read goes through it.
        m_zip = unzOpen2_64(device, &io);
    }
    ~PackageReader()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    // A copy would close the same zip handle a second time.
    PackageReader(const PackageReader&) = delete;
    PackageReader& operator=(const PackageReader&) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    bool overBudget() const { return m_overBudget; }

    // What the part says it inflates to; -1 when there is no such part.
    qint64 declaredSize(const QString& name)
    {
        unz_file_info64 info;
        if (!locate(name) || unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return -1;
        // A size too large for qint64 is capped, as it would otherwise turn negative and look like
        // a missing part.
        return info.uncompressed_size > ZPOS64_T(LLONG_MAX) ? LLONG_MAX : qint64(info.uncompressed_size);
    }

    // Refuses up front what the parts' own sizes already put over the budget.
    bool reserve(qint64 bytes)
    {
        // Written as a subtraction because bytes can be as large as LLONG_MAX and adding to it
        // would overflow. With 500 MiB used, 12 MiB still fit and 13 do not. Nothing is set aside
        // here: only part() adds to the used amount.
        if (bytes > kMaxInflatedBytes - m_inflated) {
            m_overBudget = true;
            return false;
        }
        return true;
    }

    // Inflates one part. A part that inflates beyond its declared size, or beyond what is
    // left of the budget, or whose check sum fails, is not read.
    bool part(const QString& name, QByteArray* bytes)
    {
        bytes->clear();
        // The lookup also makes this part the current file of the zip handle, and that is what
        // unzOpenCurrentFile() opens below. No other lookup may come in between.
        const qint64 declared = declaredSize(name);
        if (declared < 0)
            return false;
        if (!reserve(declared))
            return false;
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return false;
        QByteArray out;
        // Starts with at most 1 MiB, so a large declared size costs memory only as data really
        // arrives.
        out.resize(int(qMin<qint64>(declared, 1 << 20)));
        qint64 got = 0;
        bool ok = true;
        char chunk[64 * 1024];
        for (;;) {
            const int n = unzReadCurrentFile(m_zip, chunk, sizeof chunk);
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            // Tested before copying, so the buffer never has to grow past the declared size.
            if (got + n > declared) {
                ok = false;
                break;
            }
            // Doubles the buffer but stops at the declared size: a part of 3 MiB grows from 1 to 2
            // to 3 MiB. The budget keeps the size within the range of int.
            if (got + n > out.size())
                out.resize(int(qMin<qint64>(declared, qMax<qint64>(got + n, qint64(out.size()) * 2))));
            memcpy(out.data() + got, chunk, size_t(n));
            got += n;
        }
        // Closing checks the CRC once the whole part was read.
        const int closed = unzCloseCurrentFile(m_zip);
        // A part that ended early is refused as well, since got must match the declared size
        // exactly.
        if (!ok || closed != UNZ_OK || got != declared)
            return false;
        m_inflated += got;
        out.resize(int(got));
        *bytes = std::move(out);
        return true;
    }

private:
    bool locate(const QString& name)
    {
        // Case-sensitive: part names are.
        return !name.isEmpty() && unzLocateFile(m_zip, name.toUtf8().constData(), 1) == UNZ_OK;
    }

    unzFile m_zip = nullptr;
    // Bytes of the parts handed out so far. It never exceeds the budget, because reserve() is
    // asked before each part.
    qint64 m_inflated = 0;
    // Once set it stays set. It lets load() tell a part refused for its size from one that is
    // missing or damaged, as part() returns false for both.
    bool m_overBudget = false;
};

} // namespace

// Everything is collected in local variables and moved into the members at the very end, so a
// failed load leaves the previously loaded content as it was.
bool Workbook::load(const QString& path, QString* error)
{
    // The package is read where it lies, part by part, against one budget.
    QFile file;
    QString why;
    if (!RegularFile::open(file, path, &why)) {
        *error = why;
        return false;
    }
    if (file.size() > kMaxInflatedBytes) {
        *error = RegularFile::tooLargeText(file.size(), kMaxInflatedBytes);
        return false;
    }
    // Declared after the file, so the zip handle is closed while the device it reads from still
    // exists.
    PackageReader zip(&file);
    if (!zip.isOpen()) {
        *error = QObject::tr("not a zip package");
        return false;
    }
    const QString tooLarge = QObject::tr("the workbook inflates to more than %1 MiB").arg(kMaxInflatedBytes >> 20);
    const auto part = [&zip](const QString& name, QByteArray* bytes) { return zip.part(name, bytes); };
    // A part refused for the budget says so, whatever part it was.
    const auto fail = [&zip, &tooLarge, error](const QString& why) {
        *error = zip.overBudget() ? tooLarge : why;
        return false;
    };

    QByteArray xml;
    // The usual location, used if the package's root relationships are missing or name no office
    // document.
    QString workbookPath = QStringLiteral("xl/workbook.xml");
    if (part(QStringLiteral("_rels/.rels"), &xml)) {
        QString office;
        readRelationships(xml, &office);
        if (!office.isEmpty())
            workbookPath = resolveTarget(QString(), office);
    }
    // A missing root part is tolerated above, but a refusal for size is not. The text can be empty
    // because fail() puts in the size message in this case.
    if (zip.overBudget())
        return fail(QString());
    if (!part(workbookPath, &xml))
        return fail(QObject::tr("no workbook part"));
    // For xl/workbook.xml the folder is xl, and the relationships are looked up in
    // xl/_rels/workbook.xml.rels. Sheet targets are resolved from the same folder.
    const QString baseDir = QFileInfo(workbookPath).path();
    struct SheetRef
    {
        QString name;
        QString relId;
    };
    std::vector<SheetRef> refs;
    {
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("sheet")) {
                SheetRef ref;
                // Attributes are compared without their namespace prefix, so r:id is found
                // whatever prefix the file uses. The unrelated sheetId has a different local name
                // and is not mistaken for it.
                for (const QXmlStreamAttribute& a : reader.attributes()) {
                    if (a.name() == QLatin1String("name"))
                        ref.name = a.value().toString();
                    else if (a.name() == QLatin1String("id"))
                        ref.relId = a.value().toString();
                }
                refs.push_back(ref);
            }
        }
        if (reader.hasError()) {
            *error = QObject::tr("workbook part: %1").arg(reader.errorString());
            return false;
        }
    }
    QByteArray relsXml;
    const QString relsPath = baseDir + QStringLiteral("/_rels/") + QFileInfo(workbookPath).fileName()
                             + QStringLiteral(".rels");
    if (!part(relsPath, &relsXml))
        return fail(QObject::tr("no workbook relationships"));
    const std::map<QString, QString> rels = readRelationships(relsXml, nullptr);

    std::vector<QString> shared;
    QByteArray sharedXml;
    // A workbook without shared strings is valid, so finding none is no error. The search ends at
    // the first such part that can be read.
    for (const auto& rel : rels) {
        if (rel.second.endsWith(QLatin1String("sharedStrings.xml")) && part(resolveTarget(baseDir, rel.second), &sharedXml))
            break;
    }
    if (zip.overBudget())
        return fail(QString());
    if (!sharedXml.isEmpty()) {
        QXmlStreamReader reader(sharedXml);
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("si")) {
                // Rich text keeps its runs in <r><t>; phonetic runs (<rPh>) are not text.
                QString text;
                // Counts open elements, starting with si itself, so the loop ends at the matching
                // end tag even though runs nest inside it.
                int depth = 1;
                bool phonetic = false;
                while (depth > 0 && !reader.atEnd()) {
                    reader.readNext();
                    if (reader.isStartElement()) {
                        ++depth;
                        if (reader.name() == QLatin1String("rPh"))
                            phonetic = true;
                        else if (reader.name() == QLatin1String("t") && !phonetic) {
                            text += reader.readElementText();
                            // readElementText() has already consumed the end tag, so no end
                            // element will arrive to lower the count for this one.
                            --depth;
                        }
                    } else if (reader.isEndElement()) {
                        --depth;
                        if (reader.name() == QLatin1String("rPh"))
                            phonetic = false;
                    }
                }
                // Added even when the text is empty: cells refer to strings by position, and
                // leaving one out would shift all that follow.
                shared.push_back(text);
            }
        }
        if (reader.hasError()) {
            *error = QObject::tr("shared strings: %1").arg(reader.errorString());
            return false;
        }
    }

    // Every listing of a sheet is inflated and counted, also when it names a part already
    // listed: the sum the parts declare is refused before any of them is inflated.
    std::vector<QString> sheetParts;
    qint64 declared = 0;
    for (const SheetRef& ref : refs) {
        const auto rel = rels.find(ref.relId);
        const QString target = rel == rels.end() ? QString() : resolveTarget(baseDir, rel->second);
        // An unknown relationship and a target that is not in the package both end up as -1 and
        // give the same message.
        const qint64 size = target.isEmpty() ? -1 : zip.declaredSize(target);
        if (size < 0) {
            *error = QObject::tr("sheet %1 is missing").arg(ref.name);
            return false;
        }
        // Stays at LLONG_MAX instead of overflowing, and that value is sure to be refused below.
        declared = size > LLONG_MAX - declared ? LLONG_MAX : declared + size;
        sheetParts.push_back(target);
    }
    // Two sheets of 300 MiB each would pass one at a time, but their sum of 600 MiB is over the
    // 512 MiB limit and is turned down here.
    if (!zip.reserve(declared))
        return fail(QString());

    QStringList names;
    std::map<QString, QByteArray> sheets;
    for (size_t i = 0; i < refs.size(); ++i) {
        const SheetRef& ref = refs[i];
        QByteArray sheetXml;
        if (!part(sheetParts[i], &sheetXml))
            return fail(QObject::tr("sheet %1 is missing").arg(ref.name));
        names << ref.name;
        // If two listings share a name, the later sheet replaces the earlier one in the map, while
        // the name appears twice in the list.
        sheets[ref.name] = std::move(sheetXml);
    }
    m_sheetNames = names;
    m_sheets = std::move(sheets);
    m_shared = std::move(shared);
    return true;
}

namespace {

// Sheet parts are large (a row per sample) and simple: this scanner walks the bytes
// once, checks that tags nest and quotes close, and hands over only the cells of one
// column. No DOCTYPE is accepted, so no entity can be declared or expanded.
class SheetScanner
{
public:
    // One cell of the wanted column that has a value. Rows count from 1, and number is false if
    // the text could not be read as a number, in which case value must not be used.
    struct Found
    {
        int row;
        double value;
        bool number;
    };

    // Only pointers into the XML and a reference to the strings are kept, so both must outlive the
    // scanner. The read position is used up by run(), so each scan needs a new object.
    SheetScanner(const QByteArray& xml, int column, int firstRow, const std::vector<QString>& shared)
        : m_p(xml.constData()), m_end(xml.constData() + xml.size()), m_column(column), m_firstRow(firstRow),
          m_strings(shared)
    {
    }

    // Alternates between the text up to the next angle bracket and one piece of markup. Cells are
    // added to found as they close, so after a failure it may hold some cells although the sheet
    // is rejected.
    bool run(std::vector<Found>* found, QString* error)
    {
        m_found = found;
        while (m_p < m_end) {
            const char* lt = static_cast<const char*>(memchr(m_p, '<', size_t(m_end - m_p)));
            if (!lt) {
                text(m_p, m_end);
                m_p = m_end;
                break;
            }
            text(m_p, lt);
            m_p = lt;
            if (!markup())
                return fail(error);
        }
        // Reaching the end is not enough: elements still open mean the part was cut off, and a
        // part without any element is no sheet.
        if (!m_stack.empty() || !m_sawRoot) {
            m_error = QStringLiteral("unexpected end of the part");
            return fail(error);
        }
        return true;
    }

private:
    using Name = QByteArray;

    bool fail(QString* error)
    {
        *error = m_error.isEmpty() ? QStringLiteral("malformed XML") : m_error;
        return false;
    }

    bool skipPast(const char* what)
    {
        const QByteArray needle(what);
        const char* at = std::search(m_p, m_end, needle.constData(), needle.constData() + needle.size());
        if (at == m_end)
            return false;
        m_p = at + needle.size();
        return true;
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool startsWith(const char* p, const char* end, const char* what)
    {
        const size_t n = strlen(what);
        // The remaining length is compared first, so a part that ends in the middle of a marker is
        // not read past its end.
        return size_t(end - p) >= n && memcmp(p, what, n) == 0;
    }
    // Drops a namespace prefix, so x:row is handled like row.
    static QByteArray localName(const QByteArray& name)
    {
        const int colon = name.indexOf(':');
        return colon < 0 ? name : name.mid(colon + 1);
    }

    void text(const char* from, const char* to)
    {
        // Text outside the wanted values is skipped without being copied, which keeps a scan of a
        // large sheet cheap.
        if (m_collect && from < to)
            m_text.append(from, int(to - from));
    }

    bool markup()
    {
        if (startsWith(m_p, m_end, "<?"))
            return skipPast("?>");
        if (startsWith(m_p, m_end, "<!--"))
            return skipPast("-->");
        if (startsWith(m_p, m_end, "<![CDATA[")) {
            const char* start = m_p + 9;
            m_p = start;
            if (!skipPast("]]>"))
                return false;
            if (m_collect)
                m_text.append(start, int(m_p - 3 - start));
            return true;
        }
        // Has to follow the tests for comments and CDATA, which begin with the same two characters
        // and would otherwise be refused here.
        if (startsWith(m_p, m_end, "<!")) {
            m_error = QStringLiteral("declarations are not accepted");
            return false;
        }
        const bool closing = startsWith(m_p, m_end, "</");
        m_p += closing ? 2 : 1;
        const char* nameStart = m_p;
        while (m_p < m_end && !isSpace(*m_p) && *m_p != '>' && *m_p != '/')
            ++m_p;
        const Name name(nameStart, int(m_p - nameStart));
        if (name.isEmpty())
            return false;
        if (closing) {
            while (m_p < m_end && isSpace(*m_p))
                ++m_p;
            // The full name with its prefix must match the innermost open element, so crossed tags
            // such as those in <a><b></a> are refused.
            if (m_p >= m_end || *m_p != '>' || m_stack.empty() || m_stack.back() != name) {
                m_error = QStringLiteral("mismatched end tag %1").arg(QString::fromUtf8(name));
                return false;
            }
            ++m_p;
            m_stack.pop_back();
            return endElement(localName(name));
        }
        if (m_sawRoot && m_stack.empty()) {
            m_error = QStringLiteral("content after the root element");
            return false;
        }
        m_sawRoot = true;
        // The only two attributes the scanner needs: the reference of a row or cell, and the type
        // of a cell.
        QByteArray r, t;
        for (;;) {
            while (m_p < m_end && isSpace(*m_p))
                ++m_p;
            if (m_p >= m_end)
                return false;
            if (*m_p == '>' || startsWith(m_p, m_end, "/>"))
                break;
            const char* attrStart = m_p;
            while (m_p < m_end && *m_p != '=' && !isSpace(*m_p) && *m_p != '>')
                ++m_p;
            const QByteArray attr = localName(QByteArray(attrStart, int(m_p - attrStart)));
            while (m_p < m_end && isSpace(*m_p))
                ++m_p;
            if (m_p >= m_end || *m_p != '=' || attr.isEmpty())
                return false;
            ++m_p;
            while (m_p < m_end && isSpace(*m_p))
                ++m_p;
            if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
                return false;
            const char quote = *m_p++;
            const char* valueStart = m_p;
            // Jumps straight to the matching quote, so a closing bracket or the other kind of
            // quote inside the value does not end the tag.
            const char* close = static_cast<const char*>(memchr(m_p, quote, size_t(m_end - m_p)));
            if (!close)
                return false;
            m_p = close + 1;
            if (attr == "r")
                r = QByteArray(valueStart, int(close - valueStart));
            else if (attr == "t")
                t = QByteArray(valueStart, int(close - valueStart));
        }
        // An empty element gets its start and end handled at once and is never put on the stack,
        // because no end tag will follow.
        const bool empty = *m_p == '/';
        m_p += empty ? 2 : 1;
        const QByteArray local = localName(name);
        startElement(local, r, t);
        if (empty)
            return endElement(local);
        m_stack.push_back(name);
        return true;
    }

    void startElement(const QByteArray& name, const QByteArray& r, const QByteArray& t)
    {
        if (name == "row") {
            bool ok = false;
            const int n = r.toInt(&ok);
            // The row number is optional in the format; a row without one, or with an unusable
            // one, follows the previous row.
            m_row = ok && n > 0 ? n : m_row + 1;
            m_col = 0;
        } else if (name == "c") {
            int c = 0;
            int row = 0;
            parseCellRef(r, &c, &row);
            // A cell without a reference comes right after the previous one: two such cells at the
            // start of a row are columns 1 and 2.
            m_col = c > 0 ? c : m_col + 1;
            if (row > 0)
                m_row = row;
            // Decides whether the value inside this cell is collected at all. The flags below are
            // reset together with it, so nothing carries over from the previous cell.
            m_inTarget = m_col == m_column && m_row >= m_firstRow;
            m_sharedCell = t == "s";
            m_hasValue = false;
            m_cellText.clear();
        } else if (m_inTarget && name == "v") {
            m_collect = true;
            m_text.clear();
        } else if (m_inTarget && name == "is") {
            m_inInline = true;
            m_inlineText.clear();
        } else if (m_inInline && name == "rPh") {
            // Phonetic hints inside an inline string contain t elements of their own; the flag
            // keeps those out of the cell text.
            m_phonetic = true;
        } else if (m_inInline && !m_phonetic && name == "t") {
            m_collect = true;
            m_text.clear();
        }
    }

    bool endElement(const QByteArray& name)
    {
        if (m_collect && (name == "v" || name == "t")) {
            m_collect = false;
            // Decoding waits for the end tag, because a comment can split the text into pieces and
            // an entity is only complete once they are joined.
            QByteArray decoded;
            if (!decode(m_text, &decoded))
                return false;
            if (name == "v") {
                m_cellText = decoded;
                m_hasValue = !decoded.isEmpty();
            } else {
                // An inline string can consist of several runs, which are joined: 12 and 5 give
                // 125.
                m_inlineText += decoded;
            }
        } else if (name == "rPh") {
            m_phonetic = false;
        } else if (name == "is" && m_inInline) {
            m_inInline = false;
            m_cellText = m_inlineText;
            m_hasValue = !m_inlineText.isEmpty();
        } else if (name == "c" && m_inTarget) {
            m_inTarget = false;
            // A cell without a value is not reported at all, so readColumn() sees a gap in the row
            // numbers there.
            if (m_hasValue) {
                Found f{m_row, 0, false};
                QByteArray text = m_cellText;
                if (m_sharedCell) {
                    bool ok = false;
                    const int index = text.trimmed().toInt(&ok);
                    // An index that is not a number or lies outside the list gives an empty text.
                    // The cell is still reported but not as a number, and so ends the column in
                    // readColumn().
                    text = ok && index >= 0 && size_t(index) < m_strings.size()
                               ? m_strings[size_t(index)].toUtf8()
                               : QByteArray();
                }
                f.value = text.trimmed().toDouble(&f.number);
                m_found->push_back(f);
            }
        }
        return true;
    }

    // The five predefined entities and character references.
    bool decode(const QByteArray& in, QByteArray* out)
    {
        if (!in.contains('&')) {
            *out = in;
            return true;
        }
        // Decoded text is appended, so out must be empty on entry.
        for (int i = 0; i < in.size(); ++i) {
            if (in[i] != '&') {
                out->append(in[i]);
                continue;
            }
            const int semi = in.indexOf(';', i);
            if (semi < 0)
                return false;
            const QByteArray e = in.mid(i + 1, semi - i - 1);
            if (e == "lt")
                out->append('<');
            else if (e == "gt")
                out->append('>');
            else if (e == "amp")
                out->append('&');
            else if (e == "quot")
                out->append('"');
            else if (e == "apos")
                out->append('\'');
            else if (e.startsWith('#')) {
                bool ok = false;
                // &#65; and &#x41; both give the letter A. Zero and values above 0x10FFFF, the end
                // of Unicode, are refused below.
                const uint code = e.startsWith("#x") ? e.mid(2).toUInt(&ok, 16) : e.mid(1).toUInt(&ok, 10);
                if (!ok || code == 0 || code > 0x10FFFF)
                    return false;
                out->append(QString::fromUcs4(&code, 1).toUtf8());
            } else {
                m_error = QStringLiteral("unknown entity &%1;").arg(QString::fromUtf8(e));
                return false;
            }
            // Moves to the semicolon; the loop's own step then continues behind it.
            i = semi;
        }
        return true;
    }

    const char* m_p;
    const char* m_end;
    const int m_column;
    const int m_firstRow;
    const std::vector<QString>& m_strings;
    std::vector<Found>* m_found = nullptr;
    // Names of the open elements with their prefixes, innermost last, as end tags are compared
    // with the full name.
    std::vector<Name> m_stack;
    QString m_error;
    bool m_sawRoot = false;
    int m_row = 0;
    int m_col = 0;
    bool m_inTarget = false;
    bool m_sharedCell = false;
    bool m_hasValue = false;
    bool m_collect = false;
    bool m_inInline = false;
    bool m_phonetic = false;
    QByteArray m_text, m_cellText, m_inlineText;
};

} // namespace

// Returns the unbroken run of numbers that starts at firstRow. Columns and rows count from 1. A
// missing or non-numeric first cell gives true with an empty result; false is kept for an unknown
// sheet or malformed XML.
bool Workbook::readColumn(const QString& sheet, int column, int firstRow, std::vector<double>* out,
                          QString* error) const
{
    out->clear();
    const auto it = m_sheets.find(sheet);
    if (it == m_sheets.end()) {
        *error = QObject::tr("no sheet %1").arg(sheet);
        return false;
    }
    std::vector<SheetScanner::Found> found;
    SheetScanner scanner(it->second, column, firstRow, m_shared);
    QString why;
    if (!scanner.run(&found, &why)) {
        *error = QObject::tr("sheet %1: %2").arg(sheet, why);
        return false;
    }
    // Rows come in order in any sane file; a file that lists them otherwise still reads.
    std::stable_sort(found.begin(), found.end(),
                     [](const SheetScanner::Found& x, const SheetScanner::Found& y) { return x.row < y.row; });
    int expected = firstRow;
    for (const SheetScanner::Found& cell : found) {
        // The first gap, text cell or repeated row ends the run: cells in rows 2, 3 and 5 give two
        // values when reading from row 2.
        if (cell.row != expected || !cell.number)
            break;
        out->push_back(cell.value);
        ++expected;
    }
    return true;
}

// Leaves the reason for a failure unreported, so an empty result can mean an error as well as an
// empty column. Use the other overload where that difference matters.
std::vector<double> Workbook::readColumn(const QString& sheet, int column, int firstRow) const
{
    std::vector<double> out;
    QString error;
    readColumn(sheet, column, firstRow, &out, &error);
    return out;
}

std::vector<double> readSampleColumn(const Workbook& document, const QString& sheetName, int column, int firstRow)
{
    return document.readColumn(sheetName, column, firstRow);
}
