// Every whole-file read of the window and its views, given what is no regular file or
// is larger than its format holds: each is refused at once with the reason, and nothing
// waits on a FIFO or reads a device without end.
#include "support/WindowDeviceRig.h"

#include "app/Autosave.h"
#include "atkui/AudioToolkitMainView.h"
#include "model/FlashBackup.h"
#include "platform/RegularFile.h"
#include "record/MicCurve.h"
#include "record/touch/Workbook.h"
#include "values/SnapFile.h"

#include <QAction>
#include <QFile>
#include <QtTest>

#include <functional>
#include <memory>
#include <sys/stat.h>

using namespace windowrig;

namespace {

enum class Kind { Fifo, DevZero, OverLimit };

// What a read site reported: whether it refused, and the reason it gave (empty where
// the site gives only a status).
struct Outcome
{
    bool refused = false;
    QString reason;
};

// The text of the single box a call asked, or a marker when there was none or several.
QString onlyBoxText(const ScriptedPrompt& prompt)
{
    return prompt.asks().size() == 1 ? prompt.asks().first().text
                                     : QStringLiteral("<%1 boxes>").arg(prompt.asks().size());
}

// An effects window with no device.
std::unique_ptr<MainWindow> offlineWindow()
{
    controller()->closeContext();
    return std::make_unique<MainWindow>(QStringLiteral("eff"), QString(), QString(), QString(), QString(), QString(),
                                        QString(), QString(), QString(), false);
}

struct Site
{
    qint64 limit;
    // Runs the read of path; the text the user or caller is given must hold the reason.
    std::function<Outcome(const QString& path)> read;
    // How the site words a reason ({path}, {reason}); empty where it gives a status only.
    QString text;
};

Site siteNamed(const QString& name)
{
    if (name == QLatin1String("offline UI settings")) {
        return {4 * 1024 * 1024,
                [](const QString& path) {
                    ScriptedPrompt prompt;
                    const auto window = offlineWindow();
                    const bool loaded = window->loadOfflineUiSettings(path, false);
                    return Outcome{!loaded, onlyBoxText(prompt)};
                },
                QStringLiteral("Failed to Open File {path}: Error {reason}")};
    }
    if (name == QLatin1String("flash backup from the menu")) {
        return {FlashBackup::kHeaderBytes + FlashBackup::kMaxRangeBytes,
                [](const QString& path) {
                    ScriptedPrompt prompt;
                    const auto window = offlineWindow();
                    prompt.answerPath(path);
                    window->findChild<QAction*>(QStringLiteral("actionContinue_Write_Config_File"))->trigger();
                    // The file dialog is the first ask; the box follows it.
                    const bool boxed = prompt.asks().size() == 2;
                    return Outcome{boxed, boxed ? prompt.asks().at(1).text : onlyBoxText(prompt)};
                },
                QStringLiteral("failed to open file {path}, error {reason}")};
    }
    if (name == QLatin1String("firmware image")) {
        return {16 * 1024 * 1024,
                [](const QString& path) {
                    ScriptedPrompt prompt;
                    const QByteArray image = controller()->readOfflineConfigFile(nullptr, path, 6);
                    return Outcome{image.isEmpty(), onlyBoxText(prompt)};
                },
                QStringLiteral("Error: {path}:{reason}")};
    }
    if (name == QLatin1String("audio-toolkit configuration")) {
        return {16 * 1024 * 1024,
                [](const QString& path) {
                    ScriptedPrompt prompt;
                    AudioToolkitMainView view(nullptr, controller());
                    const bool loaded = view.loadConfigFile(path, true, true);
                    return Outcome{!loaded, onlyBoxText(prompt)};
                },
                QStringLiteral("open file {path} failed, error {reason}")};
    }
    if (name == QLatin1String("flash backup")) {
        return {FlashBackup::kHeaderBytes + FlashBackup::kMaxRangeBytes,
                [](const QString& path) {
                    FlashBackup backup;
                    QString error;
                    return Outcome{!FlashBackup::read(path, &backup, &error), error};
                },
                QStringLiteral("{path}: {reason}")};
    }
    if (name == QLatin1String("workbook")) {
        return {512ll * 1024 * 1024,
                [](const QString& path) {
                    Workbook book;
                    QString error;
                    return Outcome{!book.load(path, &error), error};
                },
                QStringLiteral("{reason}")};
    }
    if (name == QLatin1String("snapshot")) {
        return {SnapFile::kMaxBytes,
                [](const QString& path) {
                    QString error;
                    return Outcome{SnapFile::read(path, SnapFile::kMaxBytes, 0, nullptr, &error) != SnapFile::Status::Ok,
                                   QString()};
                },
                QString()};
    }
    if (name == QLatin1String("autosave")) {
        return {Autosave::kMaxFileBytes,
                [](const QString& path) {
                    QByteArray bytes;
                    return Outcome{!Autosave::read(path, &bytes), QString()};
                },
                QString()};
    }
    if (name == QLatin1String("microphone curve")) {
        return {kMicCurveHeaderBytes + 2 * qint64(kMicCurveMaxSamples),
                [](const QString& path) {
                    MicCurveFile curve;
                    return Outcome{MicCurveFile::read(path, curve) != MicCurveFile::Status::Ok, QString()};
                },
                QString()};
    }
    return {0, nullptr, QString()};
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TstOddFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(controller());
        controller()->setCurrentChannel(6);
    }
    void readRefusesOddFiles_data();
    void readRefusesOddFiles();
};

void TstOddFiles::readRefusesOddFiles_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<Kind>("kind");
    const char* const sites[] = {"offline UI settings", "flash backup from the menu", "firmware image",
                                 "audio-toolkit configuration", "flash backup", "workbook", "snapshot",
                                 "autosave", "microphone curve"};
    for (const char* site : sites) {
        QTest::addRow("%s: FIFO", site) << QString::fromLatin1(site) << Kind::Fifo;
        QTest::addRow("%s: /dev/zero", site) << QString::fromLatin1(site) << Kind::DevZero;
        QTest::addRow("%s: one byte over its limit", site) << QString::fromLatin1(site) << Kind::OverLimit;
    }
}

void TstOddFiles::readRefusesOddFiles()
{
    QFETCH(QString, site);
    QFETCH(Kind, kind);
    const Site s = siteNamed(site);
    QVERIFY(s.read);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("odd"));
    QString reason;
    switch (kind) {
    case Kind::Fifo:
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        reason = QStringLiteral("not a regular file");
        break;
    case Kind::DevZero:
        path = QStringLiteral("/dev/zero");
        reason = QStringLiteral("not a regular file");
        break;
    case Kind::OverLimit: {
        // A header a curve would take (word 0, 16000 Hz), then a hole: the size takes no room.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(QByteArray::fromHex("00000000803e0000")), qint64(8));
        QVERIFY(f.resize(s.limit + 1));
        reason = RegularFile::tooLargeText(s.limit + 1, s.limit);
        break;
    }
    }
    const Outcome outcome = s.read(path);
    QVERIFY(outcome.refused);
    if (!s.text.isEmpty())
        QCOMPARE(outcome.reason, QString(s.text).replace("{path}", path).replace("{reason}", reason));
}

QTEST_MAIN(TstOddFiles)
#include "tst_odd_files.moc"
