// The IO pin test: the 128 pin buttons at their rows and columns, the click cycle with
// the level commands it queues, and the io_test window against the simulated device
// on the asynchronous link.
#include "app/MainWindow.h"
#include "comm/CommCmd.h"
#include "record/io/IoTestForm.h"
#include "support/CtrlTestModel.h"
#include "support/WindowDeviceRig.h"
#include "values/ScopeGuard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QMenu>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The channel that the window selects in io_test mode, as the last test confirms. The tests
// without a window open the same one themselves.
constexpr int kIoChannel = 11;
// The tests compare the colours with the button's whole style sheet, so the spacing has to match
// the form's text exactly.
const char* const kRed = "background-color: red";
const char* const kGreen = "background-color: green";
const char* const kBlue = "background-color: blue";
}

// The tests build on each other in scope: first the layout of a form without a model, then clicks
// whose commands end in a recording sink, and last the complete window talking to a simulated
// device.
class IoTestTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void buttonsSitAtTheirRowsAndColumns_data();
    void buttonsSitAtTheirRowsAndColumns();
    void everyPinHasOneButton();
    void clickCycleSendsLevels_data();
    void clickCycleSendsLevels();
    void pinsKeepTheirOwnState();
    void windowClickReachesTheDevice();

private:
    // A member, so that the directory outlives the single tests: it stays the working directory
    // for the whole run.
    QTemporaryDir m_workDir;
};

void IoTestTest::cleanupTestCase()
{
    // The process controller's threads end here, not in the middle of the exit.
    if (GlobalModel* model = GlobalModel::instance())
        model->stopThreads();
}

void IoTestTest::initTestCase()
{
    // The window writes its autosave into the working directory.
    QVERIFY(m_workDir.isValid());
    QVERIFY(QDir::setCurrent(m_workDir.path()));
}

// Each port takes two rows of eight pins: row = pin / 8 + 2 * port, column = pin % 8. PC05 is port
// 2, pin 5, so it sits at row 0 + 4 and column 5. PH15 is port 7, pin 15, so row 1 + 14 = 15 and
// column 7.
void IoTestTest::buttonsSitAtTheirRowsAndColumns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::newRow("first") << "PA00" << 0 << 0;
    QTest::newRow("end of the first row") << "PA07" << 0 << 7;
    QTest::newRow("pin 8 starts the port's second row") << "PA08" << 1 << 0;
    QTest::newRow("PA15") << "PA15" << 1 << 7;
    QTest::newRow("port B starts at row 2") << "PB00" << 2 << 0;
    QTest::newRow("PB07") << "PB07" << 2 << 7;
    QTest::newRow("PC05") << "PC05" << 4 << 5;
    QTest::newRow("last") << "PH15" << 15 << 7;
}

void IoTestTest::buttonsSitAtTheirRowsAndColumns()
{
    QFETCH(QString, text);
    QFETCH(int, row);
    QFETCH(int, column);
    // The layout needs neither a parent nor a model, so both are left null here.
    IoTestForm form(nullptr, nullptr);
    auto* grid = form.findChild<QGridLayout*>("gridLayout_2");
    QVERIFY(grid);
    // Finding the grid by name does not show where it sits. It has to be the first cell of the
    // outer layout.
    QCOMPARE(form.findChild<QGridLayout*>("gridLayout")->itemAtPosition(0, 0)->layout(), grid);
    QLayoutItem* item = grid->itemAtPosition(row, column);
    QVERIFY(item && item->widget());
    QCOMPARE(qobject_cast<QPushButton*>(item->widget())->text(), text);
}

void IoTestTest::everyPinHasOneButton()
{
    IoTestForm form(nullptr, nullptr);
    QCOMPARE(form.objectName(), QString("IoTestForm"));
    QCOMPARE(form.size(), QSize(727, 496));
    auto* grid = form.findChild<QGridLayout*>("gridLayout_2");
    // 8 ports of 16 pins make 128 buttons, which fill the 16 rows by 8 columns without a gap.
    QCOMPARE(grid->count(), 128);
    QCOMPARE(grid->rowCount(), 16);
    QCOMPARE(grid->columnCount(), 8);
    QSet<QString> texts;
    for (int port = 0; port < IoTestForm::kPorts; ++port) {
        for (int pin = 0; pin < IoTestForm::kPinsPerPort; ++pin) {
            QPushButton* b = form.button(IoTestForm::pinKey(port, pin));
            QVERIFY(b);
            // Starts at -1 because getItemPosition leaves the values alone for an item that is not
            // in the grid, and 0 would then pass for the first button.
            int row = -1, column = -1, rs = 0, cs = 0;
            grid->getItemPosition(grid->indexOf(b), &row, &column, &rs, &cs);
            QCOMPARE(row, pin / 8 + 2 * port);
            QCOMPARE(column, pin % 8);
            texts.insert(b->text());
            // State 0 means not clicked yet. The click cycle starts at 1 and does not come back to
            // it.
            QCOMPARE(form.pinState(IoTestForm::pinKey(port, pin)), 0);
        }
    }
    // The set drops duplicates, so 128 entries prove that no two buttons share a label.
    QCOMPARE(texts.size(), 128);
    QVERIFY(texts.contains("PH09"));
}

// The cycle has three steps, and the state number is not the level: state 1 sends level 1, state 2
// sends level 0, state 3 sends level 2. The fourth click starts over at state 1. In the payload
// 00020501 the port is 02, the pin 05 and the level 01.
void IoTestTest::clickCycleSendsLevels_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("payload"); // of the last click: 00 port pin level
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("state");
    QTest::newRow("first click: level 1, red") << 1 << "00020501" << kRed << 1;
    QTest::newRow("second: level 0, green") << 2 << "00020500" << kGreen << 2;
    QTest::newRow("third: level 2, blue") << 3 << "00020502" << kBlue << 3;
    QTest::newRow("fourth: level 1 again, red") << 4 << "00020501" << kRed << 1;
    QTest::newRow("fifth: level 0, green") << 5 << "00020500" << kGreen << 2;
}

void IoTestTest::clickCycleSendsLevels()
{
    QFETCH(int, clicks);
    QFETCH(QString, payload);
    QFETCH(QString, style);
    QFETCH(int, state);
    CtrlTestModel model;
    QVERIFY(model.openIdle(kIoChannel));
    IoTestForm form(nullptr, &model);
    const int key = IoTestForm::pinKey(2, 5);
    QCOMPARE(form.button(key)->text(), QString("PC05"));
    // Opening the channel may have pushed commands of its own, so only the growth from here on is
    // compared.
    const size_t before = model.sink().pushed.size();
    for (int i = 0; i < clicks; ++i) {
        QTest::mouseClick(form.button(key), Qt::LeftButton);
        // Completing the command after each click leaves no earlier one in flight when the next is
        // sent.
        model.completeInFlight();
    }
    QCOMPARE(model.sink().pushed.size(), before + size_t(clicks));
    // The expected payload is that of the last click, so the newest command is the one to look at.
    const auto& cmd = model.sink().pushed.back();
    QCOMPARE(cmd->channel(), kIoChannel);
    QCOMPARE(QString::fromLatin1(payloadOf(cmd).toHex()), payload);
    QCOMPARE(form.button(key)->styleSheet(), style);
    QCOMPARE(form.pinState(key), state);
}

void IoTestTest::pinsKeepTheirOwnState()
{
    CtrlTestModel model;
    QVERIFY(model.openIdle(kIoChannel));
    IoTestForm form(nullptr, &model);
    QTest::mouseClick(form.button(IoTestForm::pinKey(0, 0)), Qt::LeftButton);
    model.completeInFlight();
    QTest::mouseClick(form.button(IoTestForm::pinKey(7, 15)), Qt::LeftButton);
    // Port 7, pin 15 (0f), level 1. One pin was already clicked before, so a cycle shared by all
    // pins would have sent level 0 here.
    QCOMPARE(QString::fromLatin1(payloadOf(model.lastPushed()).toHex()), QString("00070f01"));
    // The neighbour in the grid was not clicked and must have no colour.
    QCOMPARE(form.button(IoTestForm::pinKey(0, 1))->styleSheet(), QString());
    QCOMPARE(form.pinState(IoTestForm::pinKey(0, 0)), 1);

    // Without a connection nothing is queued, the colour stays, and the form says why.
    QVERIFY(form.statusText().isEmpty());
    model.closeContext();
    // Counted after the close, so that nothing the close itself might push is taken for the
    // click's command.
    const size_t before = model.sink().pushed.size();
    QTest::mouseClick(form.button(IoTestForm::pinKey(0, 0)), Qt::LeftButton);
    QCOMPARE(model.sink().pushed.size(), before);
    QCOMPARE(form.button(IoTestForm::pinKey(0, 0))->styleSheet(), QString(kRed));
    // The state must stay as well. If it moved without a command being sent, the next click on an
    // open connection would skip a level.
    QCOMPARE(form.pinState(IoTestForm::pinKey(0, 0)), 1);
    QCOMPARE(form.statusText(), QString("not connected"));
    QVERIFY(form.findChild<QLabel*>("labelLegend")->text().contains("red: level 1 sent"));
}

void IoTestTest::windowClickReachesTheDevice()
{
    GlobalModel* model = windowrig::controller();
    ScriptedPrompt prompt; // a box nobody expects fails the test instead of blocking it
    // Declared before the guard and the window, and therefore destroyed after both. On an early
    // return the window goes first, then the guard closes the port, and the device goes last.
    devsim::SimulatedDevice device(devsim::Transport::Async);
    QVERIFY(device.start());
    // Also when a check fails half-way: the port closes before the device goes.
    ScopeGuard close([model] {
        model->closeContext();
        model->setAsyncSerial(false);
    });
    MainWindow w("io_test", QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                 false, nullptr);
    QCOMPARE(w.startupOutcome(), MainWindow::StartupOutcome::Ready);
    // The test does not choose the channel itself; it follows from the mode name given to the
    // window.
    QCOMPARE(model->currentChannel(), kIoChannel);
    QCOMPARE(w.findChild<QTabWidget*>("tabWidget")->tabText(1), QString("IO Test"));
    QVERIFY(!w.findChild<QMenu*>("menuFile")->menuAction()->isVisible());
    // isVisibleTo asks whether the button would show together with the window, so the answer does
    // not depend on the window being on screen.
    QVERIFY(!w.findChild<QRadioButton*>("radioSync")->isVisibleTo(&w));
    QVERIFY(!w.findChild<QRadioButton*>("radioBluetooth")->isVisibleTo(&w));
    QVERIFY(w.findChild<QRadioButton*>("radioAsync")->isChecked());
    auto* form = w.findChild<IoTestForm*>("IoTestForm");
    QVERIFY(form);

    // Through the connection panel, as a user opens the port.
    emit model->serialInfoUpdated({"devsim(" + device.portPath() + ")"}, {device.portPath()});
    // The signal above put the simulated port into the panel's list, so there is an entry for the
    // button to open.
    QTest::mouseClick(w.findChild<QPushButton*>("openButton"), Qt::LeftButton);
    QVERIFY(model->isAsyncSerial());
    // Opening sends commands of its own. The test waits until these are answered and the queue is
    // empty, so that what follows comes from the clicks alone.
    QTRY_VERIFY_WITH_TIMEOUT(!model->closed() && model->inFlight() == 0 && model->pendingCommands().empty(), 60000);

    QTest::mouseClick(form->button(IoTestForm::pinKey(2, 5)), Qt::LeftButton);
    // The click returns before the bytes have crossed the asynchronous link, so the device's log
    // is polled instead of read once.
    QTRY_VERIFY_WITH_TIMEOUT(!device.channelState(kIoChannel).ioLog.isEmpty(), 60000);
    QCOMPARE(device.channelState(kIoChannel).ioLog.last().toHex(), QByteArray("00020501"));
    // The levels are keyed by port and pin, here port 2 and pin 5 for PC05.
    QCOMPARE(device.channelState(kIoChannel).ioLevels.value(qMakePair(2, 5)), 1);
    QCOMPARE(form->button(IoTestForm::pinKey(2, 5))->styleSheet(), QString(kRed));

    QTest::mouseClick(form->button(IoTestForm::pinKey(2, 5)), Qt::LeftButton);
    // A missing key would also give 0, but the check above saw 1 for this pin, so 0 now means that
    // the second write has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(device.channelState(kIoChannel).ioLevels.value(qMakePair(2, 5)), 0, 60000);
    // One entry for each click: nothing was sent twice.
    QCOMPARE(device.channelState(kIoChannel).ioLog.size(), 2);
    QCOMPARE(form->button(IoTestForm::pinKey(2, 5))->styleSheet(), QString(kGreen));
    // The device has the write before its answer is back: the unplug comes after the answer,
    // so that what is in flight below is only what the next click would send.
    QTRY_VERIFY_WITH_TIMEOUT(model->inFlight() == 0 && model->pendingCommands().empty(), 60000);

    // Unplugged: the port leaves the list, as the port watcher reports it, and the
    // connection closes. A click then sends nothing and says so.
    QVERIFY(device.unplug());
    emit model->serialInfoUpdated({}, {});
    // The window need not close the connection within the signal, so the test waits for it before
    // it clicks.
    QTRY_VERIFY(model->closed());
    QTest::mouseClick(form->button(IoTestForm::pinKey(2, 5)), Qt::LeftButton);
    QCOMPARE(form->statusText(), QString("not connected"));
    // The colour stays that of the last level the device received, although the button was clicked
    // once more.
    QCOMPARE(form->button(IoTestForm::pinKey(2, 5))->styleSheet(), QString(kGreen));
    QVERIFY(model->pendingCommands().empty());
    QCOMPARE(model->inFlight(), 0);
    // The count from before the unplug shows that the last click did not reach the device.
    QCOMPARE(device.channelState(kIoChannel).ioLog.size(), 2);
    // A lost connection is reported in the form's status text and not in a message box. If one was
    // asked for, its text is printed with the failure.
    QVERIFY2(prompt.asks().isEmpty(), windowrig::askList(prompt).constData());
    model->closeContext();
}

QTEST_MAIN(IoTestTest)
#include "tst_io_test.moc"
