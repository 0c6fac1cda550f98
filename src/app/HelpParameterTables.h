#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// One parameter as its editor shows it, for the help documents.
struct HelpParameter
{
    QString label;
    QString range;
    QString unit;
    QString defaultValue;
};

// The parameters of one editor (or of several editors with the same rows).
struct HelpParameterTable
{
    QString title;
    std::vector<HelpParameter> rows;
};

// The tables of every module and node editor that links to document (a help PDF name
// such as "Echo.pdf"), read from the editors' own field tables; empty for none. An editor
// that links to the document without a table it can be read from is named in problems.
std::vector<HelpParameterTable> helpParameterTables(const QString& document, QStringList* problems = nullptr);
// The same as a Markdown section: a heading and one table per editor; empty for none.
QString helpParameterMarkdown(const QString& document, QStringList* problems = nullptr);
