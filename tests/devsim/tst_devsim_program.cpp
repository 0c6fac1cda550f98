// The sonark-devsim program as a person runs it: the stable link named with --link
// follows the pty across an unplug and replug (SIGUSR1) and keeps its name across a
// restart; something at the path that is not a link is never replaced.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

QString programPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("devsim/sonark-devsim"));
}

// The program, started with the arguments; stops it with SIGTERM when destroyed.
class DevsimProcess
{
public:
    explicit DevsimProcess(const QStringList& args)
    {
        m_process.start(programPath(), args);
        m_started = m_process.waitForStarted(5000);
    }
    ~DevsimProcess() { stop(); }

    // The first line of standard output: the port path.
    QString portPath()
    {
        while (m_started && !m_process.canReadLine() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(200);
        return QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    void signal(int sig) { ::kill(pid_t(m_process.processId()), sig); }
    bool stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        signal(SIGTERM);
        return m_process.waitForFinished(10000);
    }
    QProcess& process() { return m_process; }
    bool started() const { return m_started; }

private:
    QProcess m_process;
    bool m_started = false;
};

} // namespace

class TestDevsimProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFileInfo::exists(programPath()))
            QSKIP("sonark-devsim is not built in this tree");
    }
    void chosenLinkSurvivesReplugAndRestart();
    void somethingElseAtTheLinkIsNotReplaced();
};

void TestDevsimProgram::chosenLinkSurvivesReplugAndRestart()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("sonark-dev"));
    QString firstPort;
    {
        DevsimProcess dev({QStringLiteral("--transport"), QStringLiteral("sync"), QStringLiteral("--link"), link});
        QVERIFY(dev.started());
        firstPort = dev.portPath();
        QVERIFY(firstPort.startsWith(QLatin1String("/dev/pts/")));
        QCOMPARE(QFileInfo(link).symLinkTarget(), firstPort);

        dev.signal(SIGUSR1); // unplug: the link goes with the port
        QTRY_VERIFY(!QFileInfo(link).isSymLink());
        dev.signal(SIGUSR1); // plug in again: the same name, a new pty behind it
        QTRY_VERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo::exists(QFileInfo(link).symLinkTarget()));

        QVERIFY(dev.stop());
        QCOMPARE(dev.process().exitCode(), 0);
        const QString err = QString::fromLocal8Bit(dev.process().readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("stable path ") + link), qPrintable(err));
        QVERIFY2(err.contains(QLatin1String("unplugged")) && err.contains(QLatin1String("plugged in again")),
                 qPrintable(err));
    }
    QVERIFY(!QFileInfo(link).isSymLink());

    // A restart with the same --link gives the tool the same name again.
    DevsimProcess again({QStringLiteral("--link"), link});
    QVERIFY(again.started());
    const QString port = again.portPath();
    QVERIFY(!port.isEmpty());
    QCOMPARE(QFileInfo(link).symLinkTarget(), port);
}

void TestDevsimProgram::somethingElseAtTheLinkIsNotReplaced()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    DevsimProcess dev({QStringLiteral("--link"), path});
    QVERIFY(dev.started());
    QVERIFY(dev.process().waitForFinished(10000));
    QCOMPARE(dev.process().exitCode(), 2);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep me"));
}

QTEST_MAIN(TestDevsimProgram)
#include "tst_devsim_program.moc"
