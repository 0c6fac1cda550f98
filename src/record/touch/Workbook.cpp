#include "record/touch/Workbook.h"

#include "platform/RegularFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <functional>

namespace {

// A package part larger than this is not a touch workbook (and not inflated).
constexpr qint64 kMaxPartBytes = 512ll * 1024 * 1024;

// "B12" -> column 2, row 12; zero for what is not a cell reference.
void parseCellRef(const QByteArray& ref, int* column, int* row)
{
    int c = 0;
    int i = 0;
    for (; i < ref.size() && std::isalpha(uchar(ref[i])); ++i) {
        c = c * 26 + (std::toupper(uchar(ref[i])) - 'A' + 1);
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
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    if (baseDir.isEmpty())
        return QDir::cleanPath(target);
    return QDir::cleanPath(baseDir + QLatin1Char('/') + target);
}

// Id -> target of a .rels part.
std::map<QString, QString> readRelationships(const QByteArray& xml, QString* officeDocument)
{
    std::map<QString, QString> out;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes a = reader.attributes();
            out[a.value(QLatin1String("Id")).toString()] = a.value(QLatin1String("Target")).toString();
            if (officeDocument && a.value(QLatin1String("Type")).endsWith(QLatin1String("/officeDocument")))
                *officeDocument = a.value(QLatin1String("Target")).toString();
        }
    }
    return out;
}

} // namespace

namespace {

const char* const kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kPkgRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const kDocRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// One part of the package, written through a callback on an XML writer.
bool writePart(QuaZip& zip, const QString& name, const std::function<void(QXmlStreamWriter&)>& body)
{
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
        return false;
    {
        QXmlStreamWriter xml(&file);
        xml.writeStartDocument(QStringLiteral("1.0"), true);
        body(xml);
        xml.writeEndDocument();
        if (xml.hasError())
            return false;
    }
    file.close();
    return file.getZipError() == ZIP_OK;
}

void relationship(QXmlStreamWriter& xml, const QString& id, const QString& type, const QString& target)
{
    xml.writeStartElement(QStringLiteral("Relationship"));
    xml.writeAttribute(QStringLiteral("Id"), id);
    xml.writeAttribute(QStringLiteral("Type"), QLatin1String(kDocRelType) + type);
    xml.writeAttribute(QStringLiteral("Target"), target);
    xml.writeEndElement();
}

void sheetXml(QXmlStreamWriter& xml, const std::vector<uint16_t>& samples)
{
    xml.writeStartElement(QStringLiteral("worksheet"));
    xml.writeDefaultNamespace(QLatin1String(kMainNs));
    xml.writeStartElement(QStringLiteral("sheetData"));
    // Header: shared strings 0 ("Seq") and 1 ("Val").
    xml.writeStartElement(QStringLiteral("row"));
    xml.writeAttribute(QStringLiteral("r"), QStringLiteral("1"));
    for (const char* ref : {"A1", "B1"}) {
        xml.writeStartElement(QStringLiteral("c"));
        xml.writeAttribute(QStringLiteral("r"), QLatin1String(ref));
        xml.writeAttribute(QStringLiteral("t"), QStringLiteral("s"));
        xml.writeTextElement(QStringLiteral("v"), ref[0] == 'A' ? QStringLiteral("0") : QStringLiteral("1"));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    for (size_t j = 0; j < samples.size(); ++j) {
        const QString r = QString::number(j + 2);
        xml.writeStartElement(QStringLiteral("row"));
        xml.writeAttribute(QStringLiteral("r"), r);
        xml.writeStartElement(QStringLiteral("c"));
        xml.writeAttribute(QStringLiteral("r"), QLatin1Char('A') + r);
        xml.writeTextElement(QStringLiteral("v"), QString::number(j + 1));
        xml.writeEndElement();
        xml.writeStartElement(QStringLiteral("c"));
        xml.writeAttribute(QStringLiteral("r"), QLatin1Char('B') + r);
        xml.writeTextElement(QStringLiteral("v"), QString::number(samples[j]));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
}

// Sheet names a spreadsheet program accepts.
bool validSheetName(const QString& name)
{
    return !name.isEmpty() && name.size() <= 31 && !name.contains(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")))
           && !name.startsWith(QLatin1Char('\'')) && !name.endsWith(QLatin1Char('\''));
}

} // namespace

bool Workbook::save(const QString& path, const std::vector<SampleSheet>& input, QString* error)
{
    std::vector<SampleSheet> sheets = input;
    QStringList names;
    for (size_t i = 0; i < sheets.size(); ++i) {
        SampleSheet& sheet = sheets[i];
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

    // The package is built in memory, then replaces the target in one step.
    QByteArray package;
    {
        QBuffer buffer(&package);
        QuaZip zip(&buffer);
        if (!zip.open(QuaZip::mdCreate)) {
            *error = QObject::tr("cannot create the package");
            return false;
        }
        bool ok = writePart(zip, QStringLiteral("[Content_Types].xml"), [&sheets](QXmlStreamWriter& xml) {
            const QString ct = QStringLiteral("application/vnd.openxmlformats-");
            xml.writeStartElement(QStringLiteral("Types"));
            xml.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
            const auto def = [&xml](const char* ext, const QString& type) {
                xml.writeStartElement(QStringLiteral("Default"));
                xml.writeAttribute(QStringLiteral("Extension"), QLatin1String(ext));
                xml.writeAttribute(QStringLiteral("ContentType"), type);
                xml.writeEndElement();
            };
            const auto over = [&xml](const QString& part, const QString& type) {
                xml.writeStartElement(QStringLiteral("Override"));
                xml.writeAttribute(QStringLiteral("PartName"), part);
                xml.writeAttribute(QStringLiteral("ContentType"), type);
                xml.writeEndElement();
            };
            def("rels", ct + QStringLiteral("package.relationships+xml"));
            def("xml", QStringLiteral("application/xml"));
            over(QStringLiteral("/xl/workbook.xml"), ct + QStringLiteral("officedocument.spreadsheetml.sheet.main+xml"));
            for (size_t i = 0; i < sheets.size(); ++i)
                over(QStringLiteral("/xl/worksheets/sheet%1.xml").arg(i + 1),
                     ct + QStringLiteral("officedocument.spreadsheetml.worksheet+xml"));
            over(QStringLiteral("/xl/styles.xml"), ct + QStringLiteral("officedocument.spreadsheetml.styles+xml"));
            over(QStringLiteral("/xl/sharedStrings.xml"),
                 ct + QStringLiteral("officedocument.spreadsheetml.sharedStrings+xml"));
            xml.writeEndElement();
        });
        ok = ok && writePart(zip, QStringLiteral("_rels/.rels"), [](QXmlStreamWriter& xml) {
            xml.writeStartElement(QStringLiteral("Relationships"));
            xml.writeDefaultNamespace(QLatin1String(kPkgRelNs));
            relationship(xml, QStringLiteral("rId1"), QStringLiteral("officeDocument"), QStringLiteral("xl/workbook.xml"));
            xml.writeEndElement();
        });
        ok = ok && writePart(zip, QStringLiteral("xl/workbook.xml"), [&sheets](QXmlStreamWriter& xml) {
            xml.writeStartElement(QStringLiteral("workbook"));
            xml.writeDefaultNamespace(QLatin1String(kMainNs));
            xml.writeNamespace(QLatin1String(kRelNs), QStringLiteral("r"));
            xml.writeStartElement(QStringLiteral("sheets"));
            for (size_t i = 0; i < sheets.size(); ++i) {
                xml.writeStartElement(QStringLiteral("sheet"));
                xml.writeAttribute(QStringLiteral("name"), sheets[i].name);
                xml.writeAttribute(QStringLiteral("sheetId"), QString::number(i + 1));
                xml.writeAttribute(QLatin1String(kRelNs), QStringLiteral("id"), QStringLiteral("rId%1").arg(i + 1));
                xml.writeEndElement();
            }
            xml.writeEndElement();
            xml.writeEndElement();
        });
        ok = ok && writePart(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), [&sheets](QXmlStreamWriter& xml) {
            xml.writeStartElement(QStringLiteral("Relationships"));
            xml.writeDefaultNamespace(QLatin1String(kPkgRelNs));
            const size_t n = sheets.size();
            for (size_t i = 0; i < n; ++i)
                relationship(xml, QStringLiteral("rId%1").arg(i + 1), QStringLiteral("worksheet"),
                             QStringLiteral("worksheets/sheet%1.xml").arg(i + 1));
            relationship(xml, QStringLiteral("rId%1").arg(n + 1), QStringLiteral("styles"), QStringLiteral("styles.xml"));
            relationship(xml, QStringLiteral("rId%1").arg(n + 2), QStringLiteral("sharedStrings"),
                         QStringLiteral("sharedStrings.xml"));
            xml.writeEndElement();
        });
        ok = ok && writePart(zip, QStringLiteral("xl/styles.xml"), [](QXmlStreamWriter& xml) {
            // The least a spreadsheet program wants: one font, fill, border and format.
            xml.writeStartElement(QStringLiteral("styleSheet"));
            xml.writeDefaultNamespace(QLatin1String(kMainNs));
            xml.writeStartElement(QStringLiteral("fonts"));
            xml.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
            xml.writeStartElement(QStringLiteral("font"));
            xml.writeEmptyElement(QStringLiteral("sz"));
            xml.writeAttribute(QStringLiteral("val"), QStringLiteral("11"));
            xml.writeEmptyElement(QStringLiteral("name"));
            xml.writeAttribute(QStringLiteral("val"), QStringLiteral("Calibri"));
            xml.writeEndElement();
            xml.writeEndElement();
            xml.writeStartElement(QStringLiteral("fills"));
            xml.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
            xml.writeStartElement(QStringLiteral("fill"));
            xml.writeEmptyElement(QStringLiteral("patternFill"));
            xml.writeAttribute(QStringLiteral("patternType"), QStringLiteral("none"));
            xml.writeEndElement();
            xml.writeEndElement();
            xml.writeStartElement(QStringLiteral("borders"));
            xml.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
            xml.writeEmptyElement(QStringLiteral("border"));
            xml.writeEndElement();
            xml.writeStartElement(QStringLiteral("cellXfs"));
            xml.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
            xml.writeEmptyElement(QStringLiteral("xf"));
            for (const char* a : {"numFmtId", "fontId", "fillId", "borderId"})
                xml.writeAttribute(QLatin1String(a), QStringLiteral("0"));
            xml.writeEndElement();
            xml.writeEndElement();
        });
        ok = ok && writePart(zip, QStringLiteral("xl/sharedStrings.xml"), [](QXmlStreamWriter& xml) {
            xml.writeStartElement(QStringLiteral("sst"));
            xml.writeDefaultNamespace(QLatin1String(kMainNs));
            xml.writeAttribute(QStringLiteral("count"), QStringLiteral("2"));
            xml.writeAttribute(QStringLiteral("uniqueCount"), QStringLiteral("2"));
            for (const char* text : {"Seq", "Val"}) {
                xml.writeStartElement(QStringLiteral("si"));
                xml.writeTextElement(QStringLiteral("t"), QLatin1String(text));
                xml.writeEndElement();
            }
            xml.writeEndElement();
        });
        for (size_t i = 0; ok && i < sheets.size(); ++i)
            ok = writePart(zip, QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                           [&sheets, i](QXmlStreamWriter& xml) { sheetXml(xml, sheets[i].samples); });
        zip.close();
        if (!ok || zip.getZipError() != ZIP_OK) {
            *error = QObject::tr("cannot write the package");
            return false;
        }
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(package) != package.size() || !out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

bool Workbook::load(const QString& path, QString* error)
{
    // The package is read where it lies, part by part, each part within its limit.
    QFile file;
    QString why;
    if (!RegularFile::open(file, path, &why)) {
        *error = why;
        return false;
    }
    if (file.size() > kMaxPartBytes) {
        *error = RegularFile::tooLargeText(file.size(), kMaxPartBytes);
        return false;
    }
    QuaZip zip(&file);
    if (!zip.open(QuaZip::mdUnzip)) {
        *error = QObject::tr("not a zip package");
        return false;
    }
    const auto part = [&zip](const QString& name, QByteArray* bytes) {
        if (!zip.setCurrentFile(name, QuaZip::csSensitive))
            return false;
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info) || qint64(info.uncompressedSize) > kMaxPartBytes)
            return false;
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        *bytes = file.readAll();
        file.close();
        return file.getZipError() == UNZ_OK;
    };

    QByteArray xml;
    QString workbookPath = QStringLiteral("xl/workbook.xml");
    if (part(QStringLiteral("_rels/.rels"), &xml)) {
        QString office;
        readRelationships(xml, &office);
        if (!office.isEmpty())
            workbookPath = resolveTarget(QString(), office);
    }
    if (!part(workbookPath, &xml)) {
        *error = QObject::tr("no workbook part");
        return false;
    }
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
    if (!part(relsPath, &relsXml)) {
        *error = QObject::tr("no workbook relationships");
        return false;
    }
    const std::map<QString, QString> rels = readRelationships(relsXml, nullptr);

    std::vector<QString> shared;
    QByteArray sharedXml;
    for (const auto& rel : rels) {
        if (rel.second.endsWith(QLatin1String("sharedStrings.xml")) && part(resolveTarget(baseDir, rel.second), &sharedXml))
            break;
    }
    if (!sharedXml.isEmpty()) {
        QXmlStreamReader reader(sharedXml);
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("si")) {
                // Rich text keeps its runs in <r><t>; phonetic runs (<rPh>) are not text.
                QString text;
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
                            --depth;
                        }
                    } else if (reader.isEndElement()) {
                        --depth;
                        if (reader.name() == QLatin1String("rPh"))
                            phonetic = false;
                    }
                }
                shared.push_back(text);
            }
        }
        if (reader.hasError()) {
            *error = QObject::tr("shared strings: %1").arg(reader.errorString());
            return false;
        }
    }

    QStringList names;
    std::map<QString, QByteArray> sheets;
    for (const SheetRef& ref : refs) {
        const auto rel = rels.find(ref.relId);
        QByteArray sheetXml;
        if (rel == rels.end() || !part(resolveTarget(baseDir, rel->second), &sheetXml)) {
            *error = QObject::tr("sheet %1 is missing").arg(ref.name);
            return false;
        }
        names << ref.name;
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
    struct Found
    {
        int row;
        double value;
        bool number;
    };

    SheetScanner(const QByteArray& xml, int column, int firstRow, const std::vector<QString>& shared)
        : m_p(xml.constData()), m_end(xml.constData() + xml.size()), m_column(column), m_firstRow(firstRow),
          m_strings(shared)
    {
    }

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
        return size_t(end - p) >= n && memcmp(p, what, n) == 0;
    }
    static QByteArray localName(const QByteArray& name)
    {
        const int colon = name.indexOf(':');
        return colon < 0 ? name : name.mid(colon + 1);
    }

    void text(const char* from, const char* to)
    {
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
            const char* close = static_cast<const char*>(memchr(m_p, quote, size_t(m_end - m_p)));
            if (!close)
                return false;
            m_p = close + 1;
            if (attr == "r")
                r = QByteArray(valueStart, int(close - valueStart));
            else if (attr == "t")
                t = QByteArray(valueStart, int(close - valueStart));
        }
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
            m_row = ok && n > 0 ? n : m_row + 1;
            m_col = 0;
        } else if (name == "c") {
            int c = 0;
            int row = 0;
            parseCellRef(r, &c, &row);
            m_col = c > 0 ? c : m_col + 1;
            if (row > 0)
                m_row = row;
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
            QByteArray decoded;
            if (!decode(m_text, &decoded))
                return false;
            if (name == "v") {
                m_cellText = decoded;
                m_hasValue = !decoded.isEmpty();
            } else {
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
            if (m_hasValue) {
                Found f{m_row, 0, false};
                QByteArray text = m_cellText;
                if (m_sharedCell) {
                    bool ok = false;
                    const int index = text.trimmed().toInt(&ok);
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
                const uint code = e.startsWith("#x") ? e.mid(2).toUInt(&ok, 16) : e.mid(1).toUInt(&ok, 10);
                if (!ok || code == 0 || code > 0x10FFFF)
                    return false;
                out->append(QString::fromUcs4(&code, 1).toUtf8());
            } else {
                m_error = QStringLiteral("unknown entity &%1;").arg(QString::fromUtf8(e));
                return false;
            }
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
        if (cell.row != expected || !cell.number)
            break;
        out->push_back(cell.value);
        ++expected;
    }
    return true;
}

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
