// The record and variable-length record views in the main window against the simulated
// device on the Bluetooth link: recordings one after the other hold exactly what the
// device sent during each (its counters begin again at every start), two recordings in
// one second keep both, a stream whose sequence numbers jump far writes at most the
// fill bound, the progress line, the link choice across an unplug, and the end of a
// record query the device does not answer.
#include "app/CommSettingForm.h"
#include "devsim/DeviceStreams.h"
#include "record/AudioRecordView.h"
#include "record/RecordProgressLabel.h"
#include "record/RecordStreamState.h"
#include "record/VarLenRecordView.h"
#include "support/RecordFixtures.h"
#include "support/WindowDeviceRig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace recordtest;

namespace {

constexpr int kRecordChannel = 9;
constexpr int kVarRecordChannel = 19;
constexpr int kPkgLen = 516;
constexpr quint32 kRecordCountWord = 0x200;

// The audio the device streams on one record index from its start, as the raw file
// must hold it: packages 0, 1, 2, ... without their numbers.
QByteArray streamed(int bytes)
{
    QByteArray out;
    for (qint32 seq = 0; out.size() < bytes; ++seq)
        out += devsim::DeviceStreams::recordPackage(seq, kPkgLen).mid(4);
    return out.left(bytes);
}

QByteArray varStreamed(int bytes)
{
    QByteArray out;
    // The simulated device's variable-length stream: 256 audio bytes per package.
    for (quint32 pos = 0; out.size() < bytes; pos += 256)
        out += devsim::DeviceStreams::recordPackage(qint32(pos / 256), 260).mid(4);
    return out.left(bytes);
}

struct Window
{
    explicit Window(const QString& type) : device(devsim::Transport::Bluetooth)
    {
        model = windowrig::controller();
        ok = device.start() && dir.isValid();
        w = std::make_unique<MainWindow>(type, QString(), QString(), QString(), QString(), QString(), QString(),
                                         QString(), QString(), false, nullptr);
    }
    ~Window()
    {
        device.setAutoStream(false);
        w.reset();
        model->closeContext();
        model->setBluetoothSerial(false);
    }
    // What the user does in tab 0: the device's port, the Bluetooth link, Open; true once
    // the record count has arrived.
    bool open(bool bluetooth = true)
    {
        emit model->serialInfoUpdated({QStringLiteral("simulated device")}, {device.portPath()});
        w->findChild<QRadioButton*>(bluetooth ? "radioBluetooth" : "radioSync")->setChecked(true);
        QSignalSpy count(model, &GlobalModel::infoQueryRecordCount);
        QTest::mouseClick(button("openButton"), Qt::LeftButton);
        return count.wait(15000) || count.count() > 0;
    }
    QPushButton* button(const char* name) const { return w->findChild<QPushButton*>(name); }
    QString log(QWidget* view) const { return view->findChild<QPlainTextEdit*>("logEdit")->toPlainText(); }
    QStringList raws(int channel) const
    {
        return QDir(dir.path()).entryList({QStringLiteral("*-ch-%1.raw").arg(channel)}, QDir::Files, QDir::Name);
    }
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // Start, wait until every raw file of the recording holds `bytes`, Stop; the
    // recording's files by channel.
    QStringList record(const char* start, const char* stop, int channels, qint64 bytes)
    {
        const QStringList before = raws(0);
        QTest::mouseClick(button(start), Qt::LeftButton);
        QStringList names;
        for (const QString& r : raws(0)) {
            if (!before.contains(r))
                names << r.left(r.size() - QStringLiteral("-ch-0.raw").size());
        }
        if (names.size() != 1)
            return {};
        for (int d = 0; d < channels; ++d) {
            const QString file = path(QStringLiteral("%1-ch-%2.raw").arg(names.first()).arg(d));
            if (!QTest::qWaitFor([&] { return QFileInfo(file).size() >= bytes; }, 15000))
                return {};
        }
        QTest::mouseClick(button(stop), Qt::LeftButton);
        if (!QTest::qWaitFor([&] {
                return device.channelState(kRecordChannel).recording.isEmpty()
                       && device.channelState(kVarRecordChannel).recording.isEmpty();
            }, 5000))
            return {};
        // Packets the device sent before it took the stop may still be on their way;
        // they must not open the next recording. Wait until the stream is quiet.
        QSignalSpy feed(model, &GlobalModel::feedRawData);
        for (int i = 0; i < 50 && feed.wait(200); ++i)
            feed.clear();
        QStringList files;
        for (int d = 0; d < channels; ++d)
            files << path(QStringLiteral("%1-ch-%2.raw").arg(names.first()).arg(d));
        return files;
    }

    GlobalModel* model = nullptr;
    devsim::SimulatedDevice device;
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> w;
    bool ok = false;
};

} // namespace

class RecordE2eTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void backToBackRecordingsHoldOnlyTheirPackages();
    void varLenRecordingsStartAtTheirFirstPosition();
    void hugeSequenceJumpsWriteAtMostTheBound();
    void unansweredRecordCountEndsWithTheNoAnswerMessage();
    void linkChoiceSurvivesUnplugAndReplug();

private:
    QTemporaryDir m_workDir;
};

void RecordE2eTest::initTestCase()
{
    QVERIFY(m_workDir.isValid());
    QVERIFY(QDir::setCurrent(m_workDir.path())); // the window's autosave lands here
    QVERIFY(windowrig::controller());
}

void RecordE2eTest::cleanupTestCase()
{
    if (GlobalModel* model = GlobalModel::instance())
        model->stopThreads();
}

void RecordE2eTest::backToBackRecordingsHoldOnlyTheirPackages()
{
    ScriptedPrompt prompt; // a box nobody expects fails the test instead of blocking it
    Window win("record");
    QVERIFY(win.ok);
    auto* view = win.w->findChild<AudioRecordView*>();
    QVERIFY(view);
    view->setSaveDir(win.dir.path());
    view->setSampleRate(16000);
    auto* progress = view->findChild<RecordProgressLabel*>("labelProgress");
    QVERIFY(progress);
    QVERIFY2(progress->text().contains("files go to " + QDir::toNativeSeparators(win.dir.path())),
             qPrintable(progress->text()));
    QVERIFY(win.open());
    win.device.setAutoStream(true, 5);

    // A long first recording, then a short one at once: both usually within one second.
    const QStringList first = win.record("btnStartRecord", "btnStopRecord", 2, 30 * 512);
    QCOMPARE(first.size(), 2);
    QVERIFY2(progress->text().contains("recorded 00:"), qPrintable(progress->text()));
    QVERIFY2(progress->text().contains("ch 1: "), qPrintable(progress->text()));
    const QStringList second = win.record("btnStartRecord", "btnStopRecord", 2, 4 * 512);
    QCOMPARE(second.size(), 2);
    QVERIFY(first.first() != second.first());

    for (const QStringList& files : {first, second}) {
        for (const QString& file : files) {
            const QByteArray bytes = readFile(file);
            QVERIFY2(bytes.size() % 512 == 0, qPrintable(file));
            // From package 0 on, every package as sent: no leading zeros, no gap.
            QVERIFY2(bytes == streamed(bytes.size()), qPrintable(file));
        }
        // The merged WAV beside them holds both channels of that recording only.
        const QString wav = files.first().left(files.first().size() - QStringLiteral("-ch-0.raw").size()) + ".wav";
        const qint64 frames = std::min(QFileInfo(files[0]).size(), QFileInfo(files[1]).size()) / 2;
        QCOMPARE(QFileInfo(wav).size(), 44 + frames * 4);
    }
    // Nothing of the first recording was replaced by the second.
    QVERIFY(QFileInfo(first.first()).size() >= 30 * 512);
    QVERIFY(!win.log(view).contains("skip seq"));
    QVERIFY2(prompt.asks().isEmpty(), windowrig::askList(prompt).constData());
}

void RecordE2eTest::varLenRecordingsStartAtTheirFirstPosition()
{
    ScriptedPrompt prompt;
    Window win("var_record");
    QVERIFY(win.ok);
    auto* view = win.w->findChild<VarLenRecordView*>();
    QVERIFY(view);
    view->setSaveDir(win.dir.path());
    QVERIFY(win.open());
    win.device.setAutoStream(true, 5);
    const QStringList first = win.record("btnStartRecord", "btnStopRecord", 1, 20 * 256);
    const QStringList second = win.record("btnStartRecord", "btnStopRecord", 1, 3 * 256);
    QCOMPARE(first.size(), 1);
    QCOMPARE(second.size(), 1);
    QVERIFY(first != second);
    for (const QString& file : first + second) {
        const QByteArray bytes = readFile(file);
        QVERIFY2(bytes == varStreamed(bytes.size()), qPrintable(file));
    }
    QVERIFY(!win.log(view).contains("wrap around"));
    QVERIFY(!win.log(view).contains("skip bytes"));
    QVERIFY2(prompt.asks().isEmpty(), windowrig::askList(prompt).constData());
}

void RecordE2eTest::hugeSequenceJumpsWriteAtMostTheBound()
{
    ScriptedPrompt prompt;
    Window win("record");
    QVERIFY(win.ok);
    // Packages of 8 bytes: 4 audio bytes, so one jump of 2^22 + 1 is 16 MiB of zeros.
    win.device.editState([](devsim::DeviceState& s) {
        s.channel(kRecordChannel).recordCount = 1;
        s.channel(kRecordChannel).packageLengths = {8};
    });
    auto* view = win.w->findChild<AudioRecordView*>();
    view->setSaveDir(win.dir.path());
    view->findChild<QCheckBox*>("checkBoxMergeWAV")->setChecked(false);
    QVERIFY(win.open());
    QTest::mouseClick(win.button("btnStartRecord"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!win.device.channelState(kRecordChannel).recording.isEmpty(), 5000);
    QVector<qint32> seqs;
    const qint64 jump = (qint64(1) << 22) + 1;
    for (int i = 0; i < 64; ++i)
        seqs << qint32(i * jump);
    QVERIFY(win.device.pushRecordPackages(0, seqs, 8));
    // The last package is held until Stop; the one before it shows all have come.
    const QString lastButOne = QStringLiteral("resync at seq %1").arg(62 * jump);
    QTRY_VERIFY_WITH_TIMEOUT(win.log(view).contains(lastButOne), 15000);
    QTest::mouseClick(win.button("btnStopRecord"), Qt::LeftButton);
    const QStringList raws = win.raws(0);
    QCOMPARE(raws.size(), 1);
    const qint64 size = QFileInfo(win.path(raws.first())).size();
    QCOMPARE(size, RecordStreamState::kMaxFillBytes + 64 * 4);
    QVERIFY(win.log(view).contains(QStringLiteral("resync at seq %1").arg(63 * jump)));
    QVERIFY2(prompt.asks().isEmpty(), windowrig::askList(prompt).constData());
}

void RecordE2eTest::unansweredRecordCountEndsWithTheNoAnswerMessage()
{
    ScriptedPrompt prompt;
    Window win("record");
    QVERIFY(win.ok);
    // A Bluetooth device behind the default link: nothing it sends is an answer there.
    auto* message = win.w->findChild<QLabel*>("labelMsg");
    QSignalSpy notAnswering(win.model, &GlobalModel::infoDeviceNotAnswering);
    devsim::SimulatedDevice& device = win.device;
    emit win.model->serialInfoUpdated({QStringLiteral("simulated device")}, {device.portPath()});
    win.w->findChild<QRadioButton*>("radioSync")->setChecked(true);
    QTest::mouseClick(win.button("openButton"), Qt::LeftButton);
    QCOMPARE(message->text(), QString("Initializing..."));
    QVERIFY(notAnswering.wait(60000) || notAnswering.count() == 1);
    QTRY_VERIFY(message->text().startsWith("the device does not answer on port"));
    QVERIFY2(message->text().contains(device.portPath()), qPrintable(message->text()));
    QVERIFY(!win.button("btnStartRecord")->isEnabled());
    QVERIFY2(prompt.asks().isEmpty(), windowrig::askList(prompt).constData());
}

void RecordE2eTest::linkChoiceSurvivesUnplugAndReplug()
{
    Window win("record");
    QVERIFY(win.ok);
    const QString link = win.device.stablePortPath();
    auto* bluetooth = win.w->findChild<QRadioButton*>("radioBluetooth");
    auto* ports = win.w->findChild<QComboBox*>("portBox");
    emit win.model->serialInfoUpdated({QStringLiteral("simulated device")}, {link});
    bluetooth->setChecked(true);
    // Unplugged: the list empties; plugged in again: the same port is back.
    emit win.model->serialInfoUpdated({}, {});
    QCOMPARE(ports->count(), 0);
    emit win.model->serialInfoUpdated({QStringLiteral("other"), QStringLiteral("simulated device")},
                                      {QStringLiteral("/dev/ttyS7"), link});
    QCOMPARE(ports->currentData().toString(), link);
    QVERIFY(bluetooth->isChecked());
    // Choosing another port by hand still lets its kind choose the link.
    ports->setCurrentIndex(0);
    QVERIFY(!bluetooth->isChecked());
}

QTEST_MAIN(RecordE2eTest)
#include "tst_record_e2e.moc"
