// Build-time tool: draws an SVG picture into the PNG the program loads.
// make_icon_png <out.png> <in.svg> <size>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>

// Exits with 2 for a wrong argument count and with 1 for a bad picture, a bad size or a failed
// write.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_icon_png <out.png> <in.svg> <size>\n");
        return 2;
    }
    // Text that is no number gives 0, which the size test below refuses.
    const int size = QByteArray(argv[3]).toInt();
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[2]));
    if (!renderer.isValid() || size <= 0) {
        std::fprintf(stderr, "make_icon_png: %s: not a readable SVG picture\n", argv[2]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared first.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    QSaveFile out(QString::fromLocal8Bit(argv[1]));
    // The target is replaced at commit, so a failed encoding leaves an earlier PNG in place.
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit()) {
        std::fprintf(stderr, "make_icon_png: %s: %s\n", argv[1], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
