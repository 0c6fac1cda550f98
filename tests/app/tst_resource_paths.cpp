// Every ":/..." path written in the sources names a resource the program carries, and
// every picture among them is one Qt can read.
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QtTest>

#include <map>

namespace {

// Named on purpose without a resource: choosing this voice preset changes nothing.
const QStringList kKnownAbsent = {QStringLiteral(":/res/templs/p_modulated.bin")};

struct NamedPath
{
    QString where; // file:line of its first mention
};

// Literal resource paths of the sources; paths built at run time ("...%1", a folder
// ending in "/") are left to the code that builds them.
std::map<QString, NamedPath> literalResourcePaths()
{
    std::map<QString, NamedPath> paths;
    const QString root = QStringLiteral(SONARK_SOURCE_DIR "/src");
    const QRegularExpression literal(QStringLiteral("\"(:/[^\"%]*[^\"%/])\""));
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        int line = 0;
        while (!file.atEnd()) {
            ++line;
            const QString text = QString::fromUtf8(file.readLine());
            auto matches = literal.globalMatch(text);
            while (matches.hasNext()) {
                const QString path = matches.next().captured(1);
                if (!paths.count(path))
                    paths[path] = {QDir(root).relativeFilePath(file.fileName()) + ":" + QString::number(line)};
            }
        }
    }
    return paths;
}

} // namespace

static void initAllResources()
{
    Q_INIT_RESOURCE(app);
    Q_INIT_RESOURCE(icons);
    Q_INIT_RESOURCE(configs);
    Q_INIT_RESOURCE(templs);
    Q_INIT_RESOURCE(translations);
}

class TestResourcePaths : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        initAllResources();
        m_paths = literalResourcePaths();
        // The scan itself must see the sources: the tool-bar pictures alone are 17.
        QVERIFY2(m_paths.size() >= 40, qPrintable(QString::number(m_paths.size())));
        QVERIFY(m_paths.count(QStringLiteral(":/pic/run.png")));
    }

    void namedPathExists_data()
    {
        QTest::addColumn<QString>("path");
        for (const auto& [path, named] : literalResourcePaths())
            QTest::newRow(qPrintable(path + " (" + named.where + ")")) << path;
    }

    void namedPathExists()
    {
        QFETCH(QString, path);
        if (kKnownAbsent.contains(path)) {
            QVERIFY2(!QFile::exists(path), qPrintable(path + " is now a resource: take it off the absent list"));
            return;
        }
        QVERIFY2(QFile::exists(path), qPrintable(path));
        const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
        if (QImageReader::supportedImageFormats().contains(suffix)) {
            const QImage image(path);
            QVERIFY2(!image.isNull(), qPrintable(path + ": not a readable picture"));
            QVERIFY(image.width() >= 8 && image.height() >= 8);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(file.size() > 0, qPrintable(path + ": empty"));
        }
    }

private:
    std::map<QString, NamedPath> m_paths;
};

QTEST_MAIN(TestResourcePaths)
#include "tst_resource_paths.moc"
