#pragma once

// Touch-training workbooks for the tests and the benchmark: runs that pass the
// analysis' checks, written as the form writes them.
#include "record/touch/Workbook.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <cstdint>
#include <vector>

namespace touchbooks {

struct Runs
{
    std::vector<uint16_t> noTouch, touch, random;
};

// n samples per run: no-touch around 1000..1004, touch around 800..804, and a random
// run of rests and touches. `shift` moves every sample, so files differ.
inline Runs passingRuns(int n, int shift = 0)
{
    Runs r;
    for (int i = 0; i < n; ++i) {
        r.noTouch.push_back(uint16_t(1000 + shift + i % 5));
        r.touch.push_back(uint16_t(800 + shift + i % 5));
        const bool touching = i % 80 >= 50;
        r.random.push_back(uint16_t((touching ? 800 : 1000) + shift + i % 5));
    }
    return r;
}

inline bool write(const QString& path, const Runs& r, bool withRandom = true, QString* error = nullptr)
{
    std::vector<Workbook::SampleSheet> sheets(3);
    sheets[0].samples = r.noTouch;
    sheets[0].samples.insert(sheets[0].samples.end(), r.touch.begin(), r.touch.end());
    sheets[1] = {QStringLiteral("no-touch"), r.noTouch};
    sheets[2] = {QStringLiteral("touch"), r.touch};
    if (withRandom)
        sheets.push_back({QStringLiteral("random-touch"), r.random});
    QString ignored;
    return Workbook::save(path, sheets, error ? error : &ignored);
}

// /usr/bin/python3 with openpyxl, or an empty string saying why not.
inline QString openpyxlMissing()
{
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        return QStringLiteral("/usr/bin/python3 is missing");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return QStringLiteral("python3-openpyxl is missing");
    return QString();
}

// Runs a Python script with arguments; its standard output, or a null string on failure.
inline QString runPython(const QString& script, const QStringList& args, QString* errors = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (errors)
            *errors = QString::fromUtf8(p.readAllStandardError());
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace touchbooks
