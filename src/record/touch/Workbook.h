#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// The touch-data workbooks (.xlsx): sheets of "Seq"/"Val" columns, written and read as
// a zip package of SpreadsheetML parts. The reader takes what spreadsheet programs
// write too: shared and inline strings, styles, formulas with cached values, rows
// without references.
class Workbook
{
public:
    // One sheet to write: header "Seq", "Val", then row j + 2 holds j + 1 and sample j.
    struct SampleSheet
    {
        QString name;
        std::vector<uint16_t> samples;
    };

    // Data rows a sheet can hold below its header.
    static constexpr int kMaxDataRows = 1048575;

    // Writes the sheets in order (an empty name is the default "Sheet1"); the file is
    // replaced only when the whole workbook was written. False with *error set otherwise.
    static bool save(const QString& path, const std::vector<SampleSheet>& sheets, QString* error);

    // Reads the package: sheet names and their parts. False with *error set when it is
    // not a readable workbook.
    bool load(const QString& path, QString* error);

    QStringList sheetNames() const { return m_sheetNames; }
    bool hasSheet(const QString& name) const { return m_sheets.count(name) != 0; }
    // The numbers of a column (1 = A) from firstRow (1-based) down to the first empty
    // cell; text that is not a number ends the column too. False with *error set when
    // the sheet is missing or its part is not well-formed.
    bool readColumn(const QString& sheet, int column, int firstRow, std::vector<double>* out, QString* error) const;
    // The same, empty on any error.
    std::vector<double> readColumn(const QString& sheet, int column, int firstRow) const;

private:
    QStringList m_sheetNames;
    // Sheet parts are parsed when a column is read: a workbook holds sheets nobody reads.
    std::map<QString, QByteArray> m_sheets;
    std::vector<QString> m_shared;
};

// The sample column of a sheet (column B from row 2): what the analysis reads.
std::vector<double> readSampleColumn(const Workbook& document, const QString& sheetName, int column = 2,
                                     int firstRow = 2);
