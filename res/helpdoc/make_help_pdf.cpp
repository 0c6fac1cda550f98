// Build-time tool: turns a Markdown help text into the PDF the program opens. The
// parameter tables of the editors that link to the document are appended from the
// editors' own field tables, so the document lists what the editor shows.
// make_help_pdf <out.pdf> <in.md>
#include "app/HelpParameterTables.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_help_pdf <out.pdf> <in.md>\n");
        return 2;
    }
    const QString outPath = QString::fromLocal8Bit(argv[1]);
    QFile in(QString::fromLocal8Bit(argv[2]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_help_pdf: %s: %s\n", argv[2], qPrintable(in.errorString()));
        return 1;
    }
    QStringList problems;
    const QString text =
        QString::fromUtf8(in.readAll()) + helpParameterMarkdown(QFileInfo(outPath).fileName(), &problems);
    if (!problems.isEmpty()) {
        std::fprintf(stderr, "make_help_pdf: %s\n", qPrintable(problems.join(QStringLiteral("\n"))));
        return 1;
    }

    QTextDocument doc;
    doc.setMarkdown(text);
    doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    {
        // No ligatures, also in code spans: "fi" and "ff" stay letters that a reader can
        // search and copy.
        QTextCursor all(&doc);
        all.select(QTextCursor::Document);
        QTextCharFormat plain;
        plain.setFontStyleStrategy(QFont::PreferNoShaping);
        all.mergeCharFormat(plain);
    }

    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "make_help_pdf: %s: %s\n", argv[1], qPrintable(out.errorString()));
        return 1;
    }
    {
        QPdfWriter writer(&out);
        writer.setTitle(QFileInfo(outPath).completeBaseName());
        writer.setCreator(QStringLiteral("sonark"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                                         QPageLayout::Millimeter));
        doc.print(&writer);
    }
    if (!out.commit()) {
        std::fprintf(stderr, "make_help_pdf: %s: %s\n", argv[1], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
