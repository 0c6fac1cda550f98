#include "record/touch/Workbook.h"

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

#include <climits>
#include <functional>

namespace {

// A package part larger than this is not a touch workbook (and not inflated).
constexpr qint64 kMaxPartBytes = 512ll * 1024 * 1024;

// "B12" -> column 2, row 12; zero for what is not a cell reference.
void parseCellRef(QStringRef ref, int* column, int* row)
{
    int c = 0;
    int i = 0;
    for (; i < ref.size() && ref.at(i).isLetter(); ++i) {
        c = c * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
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

// The whole text of the current element and its children (shared and inline strings
// may be split into runs).
QString elementText(QXmlStreamReader& reader)
{
    return reader.readElementText(QXmlStreamReader::IncludeChildElements);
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
    QuaZip zip(path);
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
    std::map<QString, Cells> sheets;
    for (const SheetRef& ref : refs) {
        const auto rel = rels.find(ref.relId);
        QByteArray sheetXml;
        if (rel == rels.end() || !part(resolveTarget(baseDir, rel->second), &sheetXml)) {
            *error = QObject::tr("sheet %1 is missing").arg(ref.name);
            return false;
        }
        Cells cells;
        QXmlStreamReader reader(sheetXml);
        int row = 0;
        int column = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            if (!reader.isStartElement())
                continue;
            if (reader.name() == QLatin1String("row")) {
                const QStringRef r = reader.attributes().value(QLatin1String("r"));
                bool ok = false;
                const int n = r.toInt(&ok);
                row = ok && n > 0 ? n : row + 1;
                column = 0;
            } else if (reader.name() == QLatin1String("c")) {
                const QXmlStreamAttributes a = reader.attributes();
                int c = 0;
                int r = 0;
                parseCellRef(a.value(QLatin1String("r")), &c, &r);
                column = c > 0 ? c : column + 1;
                if (r > 0)
                    row = r;
                const QStringRef type = a.value(QLatin1String("t"));
                QString value;
                bool hasValue = false;
                while (reader.readNextStartElement()) {
                    if (reader.name() == QLatin1String("v")) {
                        value = reader.readElementText();
                        hasValue = true;
                    } else if (reader.name() == QLatin1String("is")) {
                        value = elementText(reader);
                        hasValue = true;
                    } else {
                        reader.skipCurrentElement();
                    }
                }
                if (hasValue && type == QLatin1String("s")) {
                    bool ok = false;
                    const int index = value.trimmed().toInt(&ok);
                    value = ok && index >= 0 && size_t(index) < shared.size() ? shared[size_t(index)] : QString();
                }
                if (hasValue && !value.isEmpty() && row > 0)
                    cells[row][column] = value;
            }
        }
        if (reader.hasError()) {
            *error = QObject::tr("sheet %1: %2").arg(ref.name, reader.errorString());
            return false;
        }
        names << ref.name;
        sheets[ref.name] = std::move(cells);
    }
    m_sheetNames = names;
    m_sheets = std::move(sheets);
    return true;
}

std::vector<double> Workbook::readColumn(const QString& sheet, int column, int firstRow) const
{
    std::vector<double> out;
    const auto it = m_sheets.find(sheet);
    if (it == m_sheets.end())
        return out;
    const Cells& cells = it->second;
    for (int row = firstRow; row < INT_MAX; ++row) {
        const auto r = cells.find(row);
        if (r == cells.end())
            break;
        const auto c = r->second.find(column);
        if (c == r->second.end())
            break;
        bool ok = false;
        const double v = c->second.trimmed().toDouble(&ok);
        if (!ok)
            break;
        out.push_back(v);
    }
    return out;
}

std::vector<double> readSampleColumn(const Workbook& document, const QString& sheetName, int column, int firstRow)
{
    return document.readColumn(sheetName, column, firstRow);
}
