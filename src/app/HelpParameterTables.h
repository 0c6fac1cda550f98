#pragma once

#include <QString>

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
// such as "Echo.pdf"), read from the editors' own field tables; empty for none.
std::vector<HelpParameterTable> helpParameterTables(const QString& document);
// The same as a Markdown section: a heading and one table per editor; empty for none.
QString helpParameterMarkdown(const QString& document);
