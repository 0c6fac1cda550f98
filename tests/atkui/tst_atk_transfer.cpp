/*
 * Drives an AudioToolkitMainView against a CtrlTestModel and checks how a configuration moves
 * between editor, file and device, including slots, resets and passwords. Helpers find controls by
 * their text, build small node chains and script the dialogs through ScriptedPrompt, whose answers
 * are used up in the order they were queued. A Rig gives the usual start; tests then compare byte
 * images, values, boxes and log lines around an action. Commands are checked by noting the length
 * of the pending queue, acting, and reading the kinds queued since, so answers and that count must
 * be in place before the action is triggered.
 */
#include "atk/AtkNode.h"
#include "atk/AtkNodeContext.h"
#include "atk/AtkParamNodeKinds.h"
#include "atkui/AtkNodeFactory.h"
#include "atkui/AudioToolkitMainView.h"
#include "atkui/CheckableTabWidget.h"
#include "atkui/GraphCanvas.h"
#include "atkui/GraphViewContext.h"
#include "atkui/NodeItems.h"
#include "comm/CommCmd.h"
#include "comm/CommCmdKinds.h"
#include "eq/EQPointModel.h"
#include "platform/ScriptedPrompt.h"
#include "support/AtkViewImage.h"
#include "support/CtrlTestModel.h"
#include "values/ConfigFile.h"
#include "values/ConfigFileLoaderActions.h"
#include "values/DoubleValue.h"
#include "values/EQPointModelValue.h"
#include "values/EQVer.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <map>
#include <memory>

namespace {

// Node kinds by the number createNodeItem takes. kReverb has to stay a kind whose node is an
// AtkReverbNode, because groupOf casts to that type without a check.
constexpr int kSource = 1;
constexpr int kSink = 2;
constexpr int kReverb = 12;

// The first tool bar action with this text and this visibility, or null. Visibility is part of the
// match, so asking for a visible action also checks that the view offers it; Run and Dump are
// hidden and need false. Callers use the result at once, so a renamed action ends in a null access
// and not in a failed comparison.
QAction* action(AudioToolkitMainView& v, const QString& text, bool visible = true)
{
    for (QAction* a : v.findChild<QToolBar*>()->actions()) {
        if (a->text() == text && a->isVisible() == visible)
            return a;
    }
    return nullptr;
}

// The hidden actions share the text "Load": the graph JSON one and the bin one without
// parameters; their tool tips tell them apart.
QAction* hiddenLoad(AudioToolkitMainView& v, const QString& toolTip)
{
    for (QAction* a : v.findChild<QToolBar*>()->actions()) {
        if (a->text() == "Load" && a->toolTip() == toolTip)
            return a;
    }
    return nullptr;
}

// Searches the whole widget tree below the view and takes the first match. The text is the key, so
// it must stay unique among the check boxes, those of the tabs included.
QCheckBox* box(AudioToolkitMainView& v, const QString& text)
{
    for (QCheckBox* b : v.findChildren<QCheckBox*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

QRadioButton* slotButton(AudioToolkitMainView& v, const QString& letter)
{
    for (QRadioButton* r : v.findChildren<QRadioButton*>()) {
        if (r->text() == letter)
            return r;
    }
    return nullptr;
}

// Joins the letters of the checked buttons instead of stopping at the first. Two slots checked at
// once would give "AB" and none an empty string, so a comparison with one letter also proves that
// exactly one is checked.
QString checkedSlot(AudioToolkitMainView& v)
{
    QString checked;
    for (QRadioButton* r : v.findChildren<QRadioButton*>()) {
        if (r->isChecked())
            checked += r->text();
    }
    return checked;
}

// Names of the commands queued at index from and later. Tests take pendingCount first, act, and
// pass that count: with 4 commands before and 6 after, entries 4 and 5 are returned. A start at or
// past the end gives an empty list. This holds as long as nothing is taken off the queue in
// between.
QStringList pendingKinds(CtrlTestModel& model, int from = 0)
{
    QStringList kinds;
    const auto pending = model.pendingCommands();
    for (size_t i = size_t(from); i < pending.size(); ++i)
        kinds << QString::fromLatin1(pending[i].cmd->descriptor().name);
    return kinds;
}

int pendingCount(CtrlTestModel& model)
{
    return int(model.pendingCommands().size());
}

// Places a node directly, without the scene's create handler. An unknown mode index throws from
// at(), while a kind that yields no item gives null. Once added, the item belongs to the scene, so
// the pointer returned is borrowed.
AtkNodeItem* addNode(AudioToolkitMainView& v, size_t mode, int kind, int x, int y)
{
    AudioToolkitGraphViewContext* context = v.graphContexts().at(mode).get();
    AtkNodeItem* item = context->createNodeItem(kind, 0, nullptr, nullptr);
    if (!item)
        return nullptr;
    item->setPos(x, y);
    // Both positions get the same point, so the unscaled one agrees with where the item stands.
    item->setUnscaledPos(x, y);
    context->scene()->addItem(item);
    return item;
}

// Valid for reverb items alone, as the cast is unchecked. The group belongs to the node's
// parameter set and must not be used once the node is gone.
ValueGroup* groupOf(AtkNodeItem* reverb)
{
    return static_cast<atk::AtkReverbNode*>(reverb->node().get())->parameterSet()->valueGroup();
}

// The reverb's group with its first byte (bypass) set to value.
void setBypass(ValueGroup* group, char value)
{
    // Works on the whole image: the bytes are taken, byte 0 is replaced and the image is loaded
    // back, so the other parameters return with the bytes they had.
    QByteArray image = group->toBytes();
    image[0] = value;
    // A failed QVERIFY returns from this helper alone; the calling test is marked as failed but
    // goes on.
    QVERIFY(group->fromBytes(image));
}

// A reverb between a source and a sink, with its own group id.
ValueGroup* buildChain(AudioToolkitMainView& v, size_t mode, int groupId)
{
    AtkNodeItem* source = addNode(v, mode, kSource, 10, 20);
    AtkNodeItem* reverb = addNode(v, mode, kReverb, 100, 20);
    AtkNodeItem* sink = addNode(v, mode, kSink, 200, 20);
    if (!source || !reverb || !sink)
        return nullptr;
    // The id is given before the group is fetched at the end, so the pointer returned is the group
    // the reverb has under its final id.
    reverb->setGroupId(groupId);
    AudioToolkitScene* scene = v.graphContexts().at(mode)->scene();
    scene->connectPorts(source, 0, reverb, 0);
    scene->connectPorts(reverb, 0, sink, 0);
    return groupOf(reverb);
}

// A file that cannot be opened and an empty one both give an empty array. Tests comparing two
// files therefore also check that the content is not empty, or two failed reads would pass as
// equal.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A short write counts as a failure, so a test does not go on with a truncated input file by
// accident.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The password an image carries, read by a reader that accepts any.
class PasswordProbe : public ConfigFileLoaderActions
{
public:
    // Apart from checkPassword, the callbacks do nothing or answer yes, so none of them makes the
    // reader give up. No mode is kept, and the view the image came from is not touched.
    void addMode(int) override {}
    bool setModeName(unsigned, const QString&) override { return true; }
    bool loadModeGraph(unsigned, const uchar*, int*, int) override { return true; }
    std::shared_ptr<ModeContext> findMode(int) override { return {}; }
    bool checkPassword(const QString& password) override
    {
        seen = password;
        return true;
    }
    // Stays empty until the reader asks, so an image for which no password is asked reads the same
    // as one with an empty password.
    QString seen;
};

// Takes the password from a freshly built image instead of from the view, so it tells what a saved
// file would demand. The marker text for an image that fails the check keeps a broken image from
// passing as one without a password.
QString passwordOf(AudioToolkitMainView& v)
{
    PasswordProbe probe;
    ConfigFile reader(&probe);
    return reader.check(imageOf(v), false) ? probe.seen : QStringLiteral("<unreadable>");
}

// The text is captured by value because the function runs later, when the dialog is shown.
// Accepted is returned directly without pressing a button, so the code that opened the dialog
// judges the password.
std::function<int(QDialog*)> typePassword(const QString& text)
{
    return [text](QDialog* d) {
        d->findChild<QLineEdit*>("editPassword")->setText(text);
        return int(QDialog::Accepted);
    };
}

// Answers for the password prompts: 1 the right one, 0 a wrong one (and its
// "password mismatch" box), -1 cancel.
void answerPasswords(ScriptedPrompt& prompt, const QList<int>& answers, const QString& right)
{
    // Queues the answers in the order the prompts come up. For {0, -1} that is three: the text
    // "guess", Ok for the mismatch box, then a rejection. For {1} it is one, the right password.
    // The right password must not itself be "guess", or a 0 would be accepted and the rest of the
    // queue would no longer fit.
    for (int a : answers) {
        if (a < 0) {
            prompt.answerDialog([](QDialog*) { return int(QDialog::Rejected); });
        } else {
            prompt.answerDialog(typePassword(a ? right : QStringLiteral("guess")));
            if (!a)
                prompt.answerButton(QMessageBox::Ok);
        }
    }
}

std::function<int(QDialog*)> cancel()
{
    return [](QDialog*) { return int(QDialog::Rejected); };
}

// Unlike typePassword, this presses the dialog's own OK button and returns the result the dialog
// ended with. Whatever the dialog checks about the two fields thus takes part in the test, and a
// refusal is not turned into an acceptance.
std::function<int(QDialog*)> createPassword(const QString& text)
{
    return [text](QDialog* d) {
        d->findChild<QLineEdit*>("editPassword")->setText(text);
        d->findChild<QLineEdit*>("editReenterPassword")->setText(text);
        d->findChild<QPushButton*>("btnOK")->click();
        return d->result();
    };
}

// Works for a view that has no password yet: one dialog is scripted, and a view with a password
// asks for the old one first. The local prompt has to exist before changePassword runs.
void setPassword(AudioToolkitMainView& v, const QString& text)
{
    ScriptedPrompt prompt;
    prompt.answerDialog(createPassword(text));
    v.changePassword();
}

// Two modes: "Test" (seq 0) with a chain on group 0x1001, "Hall" (seq 5) with a chain
// on group 0x1002; both reverbs bypassed, so that their values differ from defaults.
struct Rig
{
    // Declared before the view, whose initializer takes its address; members are built in this
    // order.
    CtrlTestModel model;
    std::unique_ptr<AudioToolkitMainView> view = std::make_unique<AudioToolkitMainView>(nullptr, &model);
    // Borrowed from the view, and null when the chain could not be built. A load that rebuilds the
    // modes makes them stale; groups must then be looked up again with findGroup, as the round
    // trip does.
    ValueGroup* test = nullptr;
    ValueGroup* hall = nullptr;
    QTemporaryDir dir;

    Rig()
    {
        model.versions()[17] = EQVer{1, 0, 0, 2};
        // addMode takes the seq and setModeName the index. The view starts with "Test" at index 0,
        // so the mode with seq 5 sits at index 1.
        view->addMode(5);
        view->setModeName(1, "Hall");
        test = buildChain(*view, 0, 0x1001);
        hall = buildChain(*view, 1, 0x1002);
        // A chain that failed leaves a null here without stopping the test, because a constructor
        // cannot end it; tests check the pointers where that matters.
        if (test && hall) {
            setBypass(test, 1);
            setBypass(hall, 1);
        }
    }
    // The view goes first, while the model it points to is still whole.
    ~Rig() { view.reset(); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Saves through the tool bar action.
    void save(const QString& file)
    {
        ScriptedPrompt prompt;
        prompt.answerPath(path(file));
        // The trigger runs its handler, dialog included, before it returns, so the local prompt
        // lives long enough.
        action(*view, "Save Config")->trigger();
    }
};

// The state a failing load must leave alone.
struct ViewState
{
    QByteArray image;
    // Compared by address: after a failed load the very same mode objects must be there, not equal
    // copies. The pointers serve for comparison and are not followed.
    std::vector<ModeContext*> modes;
    QStringList tabs;
    QList<bool> checked;
    int current = -1;
    bool snapName = false;
    QString slot;
    EQVer version;

    static ViewState of(AudioToolkitMainView& v, CtrlTestModel& model)
    {
        ViewState s;
        // The image stands for graphs, values and password in one comparison; the remaining fields
        // cover what the widgets show.
        s.image = imageOf(v);
        for (const auto& m : v.modes())
            s.modes.push_back(m.get());
        for (int i = 0; i < v.tabWidget()->count(); ++i) {
            s.tabs << v.tabWidget()->tabText(i);
            s.checked << v.tabWidget()->isTabChecked(i);
        }
        s.current = v.tabWidget()->currentIndex();
        s.snapName = box(v, "snap name")->isChecked();
        s.slot = checkedSlot(v);
        s.version = model.versions()[17];
        return s;
    }
    bool operator==(const ViewState& o) const
    {
        return image == o.image && modes == o.modes && tabs == o.tabs && checked == o.checked
            && current == o.current && snapName == o.snapName && slot == o.slot && version == o.version;
    }
};

// Every group of each mode by id: its image and extra data.
using ModeImages = std::map<int, std::pair<QByteArray, QByteArray>>;
// One map per mode, in the order of the modes, holding copies that stay valid after the view is
// destroyed. Groups without an extra codec get an empty second array, so the pairs can be compared
// without a special case.
std::vector<ModeImages> groupImages(AudioToolkitMainView& v)
{
    std::vector<ModeImages> out;
    for (const auto& mode : v.modes()) {
        ModeImages images;
        // Two groups with one id would fall into a single entry, the later replacing the earlier.
        // A map smaller than the registry's group list therefore reveals a duplicated id.
        for (const auto& g : mode->registry()->groups())
            images[g->id()] = {g->toBytes(), g->hasExtraCodec() ? g->toExtraBytes() : QByteArray()};
        out.push_back(images);
    }
    return out;
}

// Moves every real value off its default (inside its range where it has one) and every
// EQ point's gain, so that a value the file loses shows.
void moveValues(ValueRegistry* registry)
{
    for (const auto& g : registry->groups()) {
        // The kind decides the cast, so a value is touched only when its type is known; other
        // kinds keep what they hold.
        for (Value* value : g->values()) {
            if (value->kind() == Value::DoubleKind) {
                auto* d = static_cast<DoubleValue*>(value);
                // A range from -60 to 20 gives -20, which is certain to be accepted as lying
                // inside it. Without a range, a default of 0.5 becomes 0.75; the step of 0.25 has
                // an exact binary form.
                d->setValue(d->hasRange() ? (d->minimum() + d->maximum()) / 2 : d->defaultValue() + 0.25);
            } else if (value->kind() == Value::EQPointModelKind) {
                // An EQ value may have no model, and is then left alone.
                if (EQPointModel* model = static_cast<EQPointModelValue*>(value)->model()) {
                    model->setGain(3.5);
                    // The change is announced after the gain is set, so whoever listens reads the
                    // new gain.
                    model->notifyChanged();
                }
            }
        }
    }
}

} // namespace

// Qt Test runs the private slots as tests, in order of declaration. A slot whose name ends in
// _data fills the table for the slot of the same name, which then runs once per row; the QFETCH
// names and types must match the columns. Nothing is kept between tests, since each builds its own
// models and views.
class TestAtkTransfer : public QObject
{
    Q_OBJECT
private slots:
    // Saved, changed, loaded back: the file's modes, names, graphs, values, password,
    // case-name place and version; the unchecked tab is not in the file.
    void saveAndLoadBinRoundTrip_data()
    {
        QTest::addColumn<bool>("snapName");
        QTest::newRow("case names compressed") << false;
        QTest::newRow("case names in the body") << true;
    }
    void saveAndLoadBinRoundTrip()
    {
        QFETCH(bool, snapName);
        Rig r;
        QVERIFY(r.test && r.hall);
        // A third mode that is unchecked before saving. It exists in the editor but must be
        // missing after the load, which is why two modes are expected below and not three.
        r.view->addMode(9);
        r.view->setModeName(2, "Left out");
        r.view->tabWidget()->checkBoxes()[2]->setChecked(false);
        // A stored case gives the file a case name to carry; without one the two rows, which
        // differ in where case names go, would have nothing to tell apart.
        QVERIFY(r.hall->addCase("warm", r.hall->toBytes()));
        box(*r.view, "snap name")->setChecked(snapName);
        setPassword(*r.view, "secret");
        r.save("cfg.bin");
        const QByteArray saved = readFile(r.path("cfg.bin"));
        QVERIFY(!saved.isEmpty());

        // Change everything the file holds.
        setBypass(r.test, 0);
        box(*r.view, "snap name")->setChecked(!snapName);
        r.model.versions()[17] = EQVer{9, 9, 9, 9};
        // From here the commands for 17 can be read in the pending queue. The count follows the
        // changes above, so what comes after it is due to the load alone.
        r.model.openAndHold(17);
        const int before = pendingCount(r.model);

        ScriptedPrompt prompt;
        prompt.answerPath(r.path("cfg.bin"));
        // The path is asked for before the password, so the answers have to be queued in that
        // order.
        prompt.answerDialog(typePassword("secret"));
        action(*r.view, "Load Bin")->trigger();
        // No answer left over and two questions asked together prove that both dialogs came up and
        // nothing else did.
        QCOMPARE(prompt.pendingAnswers(), 0);
        QCOMPARE(prompt.asks().size(), 2); // the file and the password, no warning
        QCOMPARE(prompt.asks()[0].title, QString("Select Config File"));
        QCOMPARE(prompt.asks()[0].filter, QString("Cofig File (*.bin)"));

        AudioToolkitMainView& v = *r.view;
        QCOMPARE(v.modes().size(), size_t(2));
        QCOMPARE(v.tabWidget()->count(), 2);
        QCOMPARE(v.modes()[0]->seq(), 0);
        QCOMPARE(v.modes()[1]->seq(), 5);
        QCOMPARE(v.tabWidget()->tabText(0), QString("Test"));
        QCOMPARE(v.tabWidget()->tabText(1), QString("Hall"));
        for (size_t m = 0; m < 2; ++m) {
            const auto& nodes = v.graphContexts()[m]->graph()->nodes();
            QCOMPARE(nodes.size(), size_t(3));
            // The first node is the source, so its output being connected shows that the wires
            // were restored and not just the nodes.
            QVERIFY(nodes[0]->outputConnection(0).connected());
        }
        // The groups are looked up in the loaded modes, because r.test and r.hall belong to the
        // modes that were replaced.
        ValueGroup* test = v.modes()[0]->registry()->findGroup(0x1001);
        ValueGroup* hall = v.modes()[1]->registry()->findGroup(0x1002);
        QVERIFY(test && hall);
        QCOMPARE(int(test->toBytes().at(0)), 1);
        QCOMPARE(int(hall->toBytes().at(0)), 1);
        QCOMPARE(hall->cases().size(), size_t(1));
        QCOMPARE(hall->cases().front().first, QString("warm"));
        QCOMPARE(box(v, "snap name")->isChecked(), snapName);
        QCOMPARE(r.model.versions()[17], (EQVer{1, 0, 0, 2}));
        QCOMPARE(passwordOf(v), QString("secret"));
        // Sending on 17 must be allowed again when the load is over.
        QVERIFY(r.model.sendingAllowed(17));

        // Everything sent once after the load, between the markers.
        const QStringList sent = pendingKinds(r.model, before);
        // Two buffers for two modes, enclosed by the markers. A second pair or a buffer outside
        // them would mean that the load also sent while it was still setting values.
        QCOMPARE(sent, (QStringList{"InfoResyncStartCommCmd", "SendBufferCommCmd", "SendBufferCommCmd",
                                    "InfoResyncFinishedCommCmd"}));

        // Saved again, the file is the same bytes.
        prompt.answerPath(r.path("again.bin"));
        action(v, "Save Config")->trigger();
        // Comparing the bytes also catches what the single checks above do not look at, such as
        // node positions or the order of groups.
        QCOMPARE(readFile(r.path("again.bin")), saved);
    }

    void savingWithEveryTabUncheckedWritesNoModes()
    {
        Rig r;
        for (QCheckBox* b : r.view->tabWidget()->checkBoxes())
            b->setChecked(false);
        // Nothing selected is a success, not an error: the call returns true and leaves a file of
        // zero bytes. A graph that cannot be written, by contrast, makes the call fail and leaves
        // no file.
        QVERIFY(r.view->saveConfigFile(r.path("none.bin")));
        QVERIFY(QFile::exists(r.path("none.bin")));
        QCOMPARE(QFileInfo(r.path("none.bin")).size(), qint64(0));
    }

    // A graph the file cannot hold is refused whole: no file, no device write, no slot
    // change, and the reason is told.
    void unwritableGraphIsRefused()
    {
        Rig r;
        // buildChain adds source, reverb and sink in that order, so index 1 is the reverb of
        // "Hall".
        auto* reverb = dynamic_cast<AtkNodeItem*>(r.view->graphContexts()[1]->graph()->nodes().at(1)->item());
        QVERIFY(reverb);
        // The item takes this title, but the image cannot be built with it, so the failure first
        // shows when the configuration is serialized.
        reverb->setTitle(QString(32768, QLatin1Char('t')));
        QSignalSpy log(&r.model, &GlobalModel::infoLog);
        ScriptedPrompt prompt;

        QVERIFY(!r.view->createConfigFileBuffer());
        QCOMPARE(log.count(), 1);
        QVERIFY(log[0][0].toString().startsWith("config image not built: mode Hall: "));

        QVERIFY(!r.view->saveConfigFile(r.path("cfg.bin")));
        QVERIFY(!QFile::exists(r.path("cfg.bin")));
        QCOMPARE(prompt.asks().last().title, QString("Failed to save file"));

        r.model.openAndHold(17);
        const int before = pendingCount(r.model);
        QAction* write = action(*r.view, "Write to Device");
        write->trigger();
        QCOMPARE(prompt.asks().last().title, QString("failed to write to device"));
        // The action must not stay disabled when no write was started, or the user could not try
        // again.
        QVERIFY(write->isEnabled());

        // Leaving slot A means storing its image, which cannot be built here. The switch is given
        // up before B is entered: the check mark returns to A, and the bypass stays 1, where an
        // empty B would have reset it to 0.
        slotButton(*r.view, "B")->click();
        QCOMPARE(checkedSlot(*r.view), QString("A"));
        QCOMPARE(int(r.test->toBytes().at(0)), 1);
        QCOMPARE(pendingCount(r.model), before);
        // The first line came from createConfigFileBuffer; the save, the device write and the slot
        // switch add one between them.
        QCOMPARE(log.count(), 2);
    }

    // A load that fails, before or after the image was checked, leaves the view as it was.
    void failedLoadKeepsTheModes_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QList<int>>("answers"); // password dialog: 1 right, 0 wrong, -1 cancel
        QTest::addColumn<QString>("reason");     // what the log line says
        // The two damaged files have no scripted answers: the load has to stop before a password
        // is asked for.
        QTest::newRow("byte flipped") << "flip" << QList<int>{} << "";
        QTest::newRow("cut short") << "cut" << QList<int>{} << "";
        QTest::newRow("password cancelled") << "" << QList<int>{-1} << "password refused";
        QTest::newRow("password wrong, then cancelled") << "" << QList<int>{0, -1} << "password refused";
        QTest::newRow("graph block refused after the check") << "graph" << QList<int>{1} << "graph refused";
    }
    void failedLoadKeepsTheModes()
    {
        QFETCH(QString, damage);
        QFETCH(QList<int>, answers);
        QFETCH(QString, reason);
        // This rig makes the file and a second one loads it, so the password and state of the two
        // can differ and a mix-up shows.
        Rig file;
        QVERIFY(file.test && file.hall);
        setPassword(*file.view, "secret");
        QByteArray bytes = imageOf(*file.view);
        // The exclusive or with a non-zero constant is certain to change the byte, for instance
        // 0x41 to 0x1B, while the length stays the same. Only a check of the content can notice
        // it, whereas the other kind of damage also changes the length.
        if (damage == "flip")
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5A);
        else if (damage == "cut")
            bytes.chop(7);
        if (damage == "graph") {
            // A well-framed block whose graph content the graph reader refuses.
            auto mode = std::make_shared<ModeContext>(4, QStringLiteral("broken"));
            // The writer frames whatever the callback writes, so the image passes the check and
            // the password is accepted. The refusal comes when the graph is read, which is the
            // late failure this row needs.
            ConfigFile writer({ConfigFileMode{mode, [](QIODevice* d) {
                                   d->write(QByteArray::fromHex("FCFF0300FFFFFF"));
                               }}},
                              QByteArray::fromHex("07000000"), QStringLiteral("secret"), true);
            std::unique_ptr<QIODevice> out = writer.write();
            QVERIFY2(out, qPrintable(writer.errorString()));
            // The bytes are taken out while the device still exists; it is destroyed at the end of
            // this block. The cast relies on the writer handing back a QBuffer.
            bytes = qobject_cast<QBuffer*>(out.get())->data();
        }
        QVERIFY(writeFile(file.path("bad.bin"), bytes));

        Rig r;
        // Tab, check mark, password, snap box and slot are all moved away from their initial
        // state. A failed load that rebuilt the view and left it at its initial settings would
        // otherwise look unchanged.
        r.view->tabWidget()->checkBoxes()[1]->setChecked(false);
        r.view->tabWidget()->setCurrentIndex(1);
        setPassword(*r.view, "mine");
        box(*r.view, "snap name")->setChecked(true);
        {
            // Entering C gets a prompt of its own, closed before the load, so that its questions
            // do not mix with those counted below.
            ScriptedPrompt prompt;
            slotButton(*r.view, "C")->setChecked(true);
        }
        QCOMPARE(checkedSlot(*r.view), QString("C"));
        // Taken after the setup and before the load, since even the slot change alters the values.
        const ViewState before = ViewState::of(*r.view, r.model);
        QVERIFY(!before.image.isEmpty());

        // The spy starts here, so the single line expected below belongs to the load.
        QSignalSpy log(&r.model, &GlobalModel::infoLog);
        ScriptedPrompt prompt;
        prompt.answerPath(file.path("bad.bin"));
        answerPasswords(prompt, answers, "secret");
        action(*r.view, "Load Bin")->trigger();
        QCOMPARE(prompt.pendingAnswers(), 0);
        QCOMPARE(prompt.asks().last().title, QString("failed to load file"));
        // The box says what the check found, as the log does.
        const QString text = prompt.asks().last().text;
        QVERIFY2(text.startsWith(QString("failed to load file %1: ").arg(file.path("bad.bin"))), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        // The password of the file may not appear in the box, nor in the log line below.
        QVERIFY(!text.contains("secret"));
        // Covers everything ViewState holds, with mode pointers compared by identity: rebuilding
        // equal modes would fail here.
        QVERIFY(ViewState::of(*r.view, r.model) == before);
        QCOMPARE(passwordOf(*r.view), QString("mine"));
        QCOMPARE(r.view->graphContexts()[0]->graph()->nodes().size(), size_t(3));
        QVERIFY(r.model.m_sendEnabled[17]);
        QCOMPARE(log.count(), 1);
        QVERIFY2(log[0][0].toString().startsWith("config file not loaded: "), qPrintable(log[0][0].toString()));
        QVERIFY2(log[0][0].toString().contains(reason), qPrintable(log[0][0].toString()));
        QVERIFY(!log[0][0].toString().contains("secret"));
    }

    // A group refusing its image midway puts back the groups loaded before it.
    void paramsRefusedMidwayAreTakenBack()
    {
        // The file's mode 0 holds the reverb 0x1001 and then 0x1003, a gain.
        CtrlTestModel other;
        AudioToolkitMainView source(nullptr, &other);
        QVERIFY(buildChain(source, 0, 0x1001));
        AtkNodeItem* gain = addNode(source, 0, 24, 300, 100);
        QVERIFY(gain);
        // Same group id as the reverb added to the target view further down, but a different kind
        // of node; that clash is what makes the load fail.
        gain->setGroupId(0x1003);
        const QByteArray bytes = imageOf(source);

        // Here 0x1003 is a reverb, whose block is longer than the gain's.
        Rig r;
        // Added to mode 0 beside the chain with 0x1001, so one group of the file fits this mode
        // and the other does not.
        QVERIFY(buildChain(*r.view, 0, 0x1003));
        const QByteArray before = imageOf(*r.view);
        QVERIFY(!r.view->loadConfigData(bytes, true, false, false));
        // The source never set its bypass, so the file brings 0 for 0x1001. That group is loaded
        // first and accepted, then 0x1003 is refused; reading 1 here shows that the earlier group
        // was put back and not just left half loaded.
        QCOMPARE(int(r.test->toBytes().at(0)), 1);
        QCOMPARE(imageOf(*r.view), before);
        QVERIFY(r.model.m_sendEnabled[17]);
    }

    // Parameters only: values from the file; graphs, password and snap box stay.
    void readParamsOnly()
    {
        Rig file;
        // One value differs between file and view: bypass of "Test" is 0 in the file and 1 in the
        // view, while "Hall" is 1 in both. After the read, 0 and 1 are expected.
        setBypass(file.test, 0);
        setPassword(*file.view, "secret");
        box(*file.view, "snap name")->setChecked(true);
        QVERIFY(file.view->saveConfigFile(file.path("params.bin")));

        Rig r;
        // A node the file knows nothing about. It makes four nodes where the file has three, so a
        // graph taken from the file would show, and a group missing from the file must not make
        // the read fail.
        addNode(*r.view, 0, kReverb, 300, 200)->setGroupId(0x1009);
        setPassword(*r.view, "mine");
        r.model.versions()[17] = EQVer{2, 0, 0, 0};
        ScriptedPrompt prompt;
        prompt.answerPath(file.path("params.bin"));
        // The file's own password is needed even for its parameters, but the view keeps "mine" for
        // its next save.
        prompt.answerDialog(typePassword("secret"));
        action(*r.view, "Read Params Only from File")->trigger();
        QCOMPARE(prompt.pendingAnswers(), 0);
        QCOMPARE(prompt.asks().size(), 2);
        QCOMPARE(int(r.test->toBytes().at(0)), 0);
        QCOMPARE(int(r.hall->toBytes().at(0)), 1);
        QCOMPARE(r.view->graphContexts()[0]->graph()->nodes().size(), size_t(4));
        QCOMPARE(passwordOf(*r.view), QString("mine"));
        QVERIFY(!box(*r.view, "snap name")->isChecked());
        QCOMPARE(r.model.versions()[17], (EQVer{2, 0, 0, 0}));
    }

    // Loads that change the graph are refused while it runs; the hidden Load is not.
    void runningGraphRefusesGraphLoads()
    {
        Rig file;
        QVERIFY(file.view->saveConfigFile(file.path("cfg.bin")));

        CtrlTestModel model;
        AudioToolkitMainView v(nullptr, &model);
        // A plain source and sink, wired together, are enough of a graph for Run to start without
        // a complaint.
        AtkNodeItem* source = addNode(v, 0, kSource, 0, 0);
        AtkNodeItem* sink = addNode(v, 0, kSink, 100, 0);
        v.graphContexts()[0]->scene()->connectPorts(source, 0, sink, 0);
        ScriptedPrompt prompt;
        action(v, "Run", false)->trigger();
        // The conditional keeps asks()[0] away from an empty list in case the message is worked
        // out even though the check passes.
        QVERIFY2(prompt.asks().isEmpty(), prompt.asks().isEmpty() ? "" : qPrintable(prompt.asks()[0].text));
        // A copy of the shared pointer, not a reference: it keeps the graph alive after the load
        // drops its mode, so that isRunning can still be asked below.
        const std::shared_ptr<atk::AtkNodeContext> running = v.graphContexts()[0]->graph();
        QVERIFY(running->isRunning());

        // Both refusals come before the file dialog, so no path is scripted and two warnings are
        // all that is recorded.
        for (const char* text : {"Load Bin", "Read Params Only from File"}) {
            action(v, text)->trigger();
            QCOMPARE(prompt.asks().last().kind, Prompt::Kind::Warning);
            QCOMPARE(prompt.asks().last().title, QString("graph is running"));
            QCOMPARE(prompt.asks().last().text, QString("cannot update graph structure when running the graph"));
        }
        QCOMPARE(prompt.asks().size(), 2); // no file was asked for
        QCOMPARE(v.modes().size(), size_t(1));

        prompt.answerPath(file.path("cfg.bin"));
        hiddenLoad(v, "Load Bin (without params)")->trigger(); // loads whatever runs
        QCOMPARE(v.modes().size(), size_t(2));
        QCOMPARE(v.tabWidget()->tabText(1), QString("Hall"));
        // The graph of the mode that went is no longer run; the values are the defaults.
        QVERIFY(!running->isRunning());
        ValueGroup* test = v.modes()[0]->registry()->findGroup(0x1001);
        QVERIFY(test);
        // The file was saved with bypass 1; reading 0 shows that this load built the nodes but
        // left the parameters alone.
        QCOMPARE(int(test->toBytes().at(0)), 0);
    }

    void loadFileThatCannotBeOpenedWarns()
    {
        Rig r;
        ScriptedPrompt prompt;
        // The open fails before anything is parsed: one box naming the path, and both modes stay.
        QVERIFY(!r.view->loadConfigFile(r.path("missing.bin"), true, true));
        QCOMPARE(prompt.asks().size(), 1);
        QCOMPARE(prompt.asks()[0].title, QString("failed to open file"));
        QVERIFY(prompt.asks()[0].text.startsWith("open file " + r.path("missing.bin") + " failed, error "));
        QCOMPARE(r.view->modes().size(), size_t(2));
    }

    void autosaveLoadsValuesAndResyncs()
    {
        Rig r;
        const QByteArray image = imageOf(*r.view);
        // The image was taken with bypass 1. Setting 0 afterwards makes the load visible, since 1
        // can then come from the image alone.
        setBypass(r.test, 0);
        r.model.openAndHold(17);
        const int before = pendingCount(r.model);
        QVERIFY(r.view->loadAutosave(image));
        QCOMPARE(int(r.test->toBytes().at(0)), 1);
        QCOMPARE(pendingKinds(r.model, before), (QStringList{"InfoResyncStartCommCmd", "SendBufferCommCmd",
                                                             "SendBufferCommCmd", "InfoResyncFinishedCommCmd"}));
        setBypass(r.test, 0);
        // Cut by three bytes, the image must fail as a whole: the bypass stays 0, nothing is
        // queued and sending stays allowed.
        QByteArray damaged = image;
        damaged.chop(3);
        const int after = pendingCount(r.model);
        QVERIFY(!r.view->loadAutosave(damaged));
        QCOMPARE(int(r.test->toBytes().at(0)), 0);
        QCOMPARE(pendingCount(r.model), after);
        QVERIFY(r.model.m_sendEnabled[17]);
    }

    // Entering an empty slot resets and resends; entering a stored one loads it back.
    void slotSwitchSequences_data()
    {
        QTest::addColumn<bool>("abSwitchAll");
        QTest::addColumn<QStringList>("kinds");
        // With the box off, the buffer of the current mode goes between the markers and the mode
        // change follows after the closing one. With it on, both modes are sent and no mode change
        // is needed.
        QTest::newRow("current mode, then change mode")
            << false
            << QStringList{"InfoResyncStartCommCmd", "SendBufferCommCmd", "InfoResyncFinishedCommCmd",
                           "OnlineChangeModeCommCmd"};
        QTest::newRow("A/B all: every mode")
            << true
            << QStringList{"InfoResyncStartCommCmd", "SendBufferCommCmd", "SendBufferCommCmd",
                           "InfoResyncFinishedCommCmd"};
    }
    void slotSwitchSequences()
    {
        QFETCH(bool, abSwitchAll);
        QFETCH(QStringList, kinds);
        Rig r;
        // Set before the model is opened and the queue counted, because switching this box can
        // send commands of its own.
        box(*r.view, "A/B Switch All Mode")->setChecked(abSwitchAll);
        r.model.openAndHold(17);
        ScriptedPrompt prompt;

        int before = pendingCount(r.model);
        // Leaving A stores its image first; B is empty, so both modes go to their defaults. That
        // holds in both rows: the box decides what is sent, not what is reset.
        slotButton(*r.view, "B")->click();
        QCOMPARE(checkedSlot(*r.view), QString("B"));
        QCOMPARE(int(r.test->toBytes().at(0)), 0); // the defaults
        QCOMPARE(int(r.hall->toBytes().at(0)), 0);
        QCOMPARE(pendingKinds(r.model, before), kinds);
        QVERIFY(r.model.m_sendEnabled[17]);

        // Gives B content of its own. Written as bypass of Test and Hall, A now holds 1,1 and B
        // holds 0,1. Back in A, Hall is set to 0, so the later switches must show 0,1 for B and
        // then 1,0 for A.
        setBypass(r.hall, 1);
        before = pendingCount(r.model);
        slotButton(*r.view, "A")->click();
        QCOMPARE(checkedSlot(*r.view), QString("A"));
        QCOMPARE(int(r.test->toBytes().at(0)), 1);
        QCOMPARE(int(r.hall->toBytes().at(0)), 1);
        QCOMPARE(pendingKinds(r.model, before), kinds);

        // Each slot gives back what it held when it was left.
        setBypass(r.hall, 0);
        slotButton(*r.view, "B")->click();
        QCOMPARE(int(r.test->toBytes().at(0)), 0);
        QCOMPARE(int(r.hall->toBytes().at(0)), 1);
        slotButton(*r.view, "A")->click();
        QCOMPARE(int(r.test->toBytes().at(0)), 1);
        QCOMPARE(int(r.hall->toBytes().at(0)), 0);

        // The slot already current changes and sends nothing.
        before = pendingCount(r.model);
        // Clicking a checked radio button leaves it checked but still counts as a click, so the
        // view has to notice that the slot is the current one.
        slotButton(*r.view, "A")->click();
        QCOMPARE(checkedSlot(*r.view), QString("A"));
        QCOMPARE(pendingCount(r.model), before);
        QVERIFY(prompt.asks().isEmpty());
    }

    // A slot whose image asks for a password that is not given stays unentered.
    void slotReadFailureKeepsTheSlot_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::newRow("cancelled") << QList<int>{-1};
        QTest::newRow("wrong, then cancelled") << QList<int>{0, -1};
    }
    void slotReadFailureKeepsTheSlot()
    {
        QFETCH(QList<int>, answers);
        Rig r;
        // Set before a slot is left for the first time, so the images stored for A and later for B
        // both carry the password.
        setPassword(*r.view, "secret");
        ScriptedPrompt prompt;
        slotButton(*r.view, "B")->click(); // empty: no read, no password
        QVERIFY(prompt.asks().isEmpty());
        // Makes B differ from A, which holds 1 for both modes: B is now 0 and 1. A partial switch
        // to A would turn the 0 into 1.
        setBypass(r.hall, 1);
        r.model.openAndHold(17);
        const int before = pendingCount(r.model);
        answerPasswords(prompt, answers, "secret");
        slotButton(*r.view, "A")->click();
        QCOMPARE(prompt.pendingAnswers(), 0);
        // The button was clicked, yet the mark must go back to B, as the image of A could not be
        // opened.
        QCOMPARE(checkedSlot(*r.view), QString("B"));
        QCOMPARE(int(r.test->toBytes().at(0)), 0);
        QCOMPARE(int(r.hall->toBytes().at(0)), 1);
        QCOMPARE(pendingCount(r.model), before);
        QVERIFY(r.model.m_sendEnabled[17]);

        // With the password, A is entered, and B kept what it held.
        prompt.answerDialog(typePassword("secret"));
        slotButton(*r.view, "A")->click();
        QCOMPARE(checkedSlot(*r.view), QString("A"));
        QCOMPARE(int(r.test->toBytes().at(0)), 1);
        prompt.answerDialog(typePassword("secret"));
        // B was stored again when A was entered, so it asks for the password too. The values 0 and
        // 1 show that the failed attempts did not alter it.
        slotButton(*r.view, "B")->click();
        QCOMPARE(int(r.test->toBytes().at(0)), 0);
        QCOMPARE(int(r.hall->toBytes().at(0)), 1);
    }

    void abSwitchAllClickResendsEveryMode()
    {
        Rig r;
        r.model.openAndHold(17);
        const int before = pendingCount(r.model);
        // A real click is used here, as the clicked signal is not emitted by setChecked. One
        // buffer per mode goes out between the markers, with no slot change involved.
        box(*r.view, "A/B Switch All Mode")->click();
        QCOMPARE(pendingKinds(r.model, before), (QStringList{"InfoResyncStartCommCmd", "SendBufferCommCmd",
                                                             "SendBufferCommCmd", "InfoResyncFinishedCommCmd"}));
        const auto pending = r.model.pendingCommands();
        for (size_t i = size_t(before); i < pending.size(); ++i)
            QCOMPARE(pending[i].cmd->channel(), 17);
    }

    void writeSendsTheImageOnTheFlashChannel()
    {
        Rig r;
        r.model.openAndHold(17);
        QAction* write = action(*r.view, "Write to Device");
        const int before = pendingCount(r.model);
        ScriptedPrompt prompt;
        write->trigger();
        // Disabled while the write is under way, so that a second one cannot be started before the
        // first has ended.
        QVERIFY(!write->isEnabled());
        // One command alone is queued at first; it carries the complete file content.
        QCOMPARE(pendingKinds(r.model, before), QStringList{"OnlinePrepareWriteFileCommCmd"});
        const auto cmd =
            std::dynamic_pointer_cast<OnlinePrepareWriteFileCommCmd>(r.model.pendingCommands().back().cmd);
        QVERIFY(cmd);
        // The model was opened on 17, but this command is addressed to 18. Both numbers matter to
        // the view, which accepts the outcome of a write from either.
        QCOMPARE(cmd->channel(), 18);
        QCOMPARE(cmd->fileId(), 3);
        QVERIFY(cmd->fileContent());
        QCOMPARE(*cmd->fileContent(), imageOf(*r.view));
        QVERIFY(prompt.asks().isEmpty());
    }

    // Write to Device is free again on every outcome, and only on those.
    void writeActionIsEnabledAgain_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("title");
        // Outcomes on 17 and 18 belong to this view and free the action. The rows with 5 and 6
        // report for other channels, so the action must stay disabled and no box may appear.
        QTest::newRow("finished on 18") << "finished 18" << true << "ok";
        QTest::newRow("finished on 17") << "finished 17" << true << "ok";
        QTest::newRow("failed on 18") << "failed 18" << true << "failed to write to device";
        QTest::newRow("finished on another channel") << "finished 5" << false << "";
        QTest::newRow("failed on another channel") << "failed 6" << false << "";
        QTest::newRow("connection closed") << "closed" << true << "";
    }
    void writeActionIsEnabledAgain()
    {
        QFETCH(QString, outcome);
        QFETCH(bool, enabled);
        QFETCH(QString, title);
        Rig r;
        r.model.openAndHold(17);
        QAction* write = action(*r.view, "Write to Device");
        ScriptedPrompt prompt;
        write->trigger();
        QVERIFY(!write->isEnabled());
        // The second word of the row: "finished 18" gives 18 and "failed 6" gives 6. "closed" has
        // no second word and gives 0, which its branch does not use.
        const int channel = outcome.section(' ', 1).toInt();
        if (outcome.startsWith("finished"))
            emit r.model.infoWriteFileFinished(channel, 3);
        else if (outcome.startsWith("failed"))
            emit r.model.infoWriteFileFailed(channel, 3, "size does not fit");
        else
            r.model.closeContext();
        QCOMPARE(write->isEnabled(), enabled);
        if (title.isEmpty()) {
            QVERIFY(prompt.asks().isEmpty());
            return;
        }
        QCOMPARE(prompt.asks().size(), 1);
        QCOMPARE(prompt.asks()[0].title, title);
        QCOMPARE(prompt.asks()[0].text,
                 QString(outcome.startsWith("failed") ? "size does not fit" : "write to device finished"));
    }

    // A fresh model is closed. Both actions must warn before they queue or push anything, and the
    // write action stays enabled because no write began.
    void deviceActionsWarnWhenNotConnected()
    {
        Rig r;
        QVERIFY(r.model.closed());
        ScriptedPrompt prompt;
        for (const char* text : {"Write to Device", "Read from Device"}) {
            action(*r.view, text)->trigger();
            QCOMPARE(prompt.asks().last().title, QString("device not connected"));
            QCOMPARE(prompt.asks().last().kind, Prompt::Kind::Warning);
        }
        QCOMPARE(prompt.asks().size(), 2);
        QVERIFY(action(*r.view, "Write to Device")->isEnabled());
        QVERIFY(r.model.pendingCommands().empty());
        QVERIFY(r.model.sink().pushed.empty());
    }

    void readQueriesTheConfigFileSize()
    {
        Rig r;
        r.model.openAndHold(17);
        const int before = pendingCount(r.model);
        action(*r.view, "Read from Device")->trigger();
        // Reading starts by asking for the size of the file. The file id is the one the write
        // uses, but the query goes out on 17 and not on 18.
        QCOMPARE(pendingKinds(r.model, before), QStringList{"OnlineQueryFileSizeCommCmd"});
        const auto cmd = std::dynamic_pointer_cast<OnlineQueryFileSizeCommCmd>(r.model.pendingCommands().back().cmd);
        QVERIFY(cmd);
        QCOMPARE(cmd->channel(), 17);
        QCOMPARE(cmd->fileId(), 3);
    }

    void resetSendsTheDefaults_data()
    {
        QTest::addColumn<bool>("all");
        QTest::newRow("current mode") << false;
        QTest::newRow("all modes") << true;
    }
    void resetSendsTheDefaults()
    {
        QFETCH(bool, all);
        Rig r;
        // The second tab is made current, so resetting the first mode by mistake would be caught:
        // for the single reset, Hall must read 0 and Test stay 1.
        r.view->tabWidget()->setCurrentIndex(1);
        r.model.openAndHold(17);
        const int before = pendingCount(r.model);
        if (all)
            r.view->resetAllModeValues();
        else
            r.view->resetCurrentModeValues();
        QCOMPARE(int(r.hall->toBytes().at(0)), 0);
        QCOMPARE(int(r.test->toBytes().at(0)), all ? 0 : 1);
        // A reset sends plain buffers, one per mode it touched, without the resync markers that
        // loads and slot changes use.
        QStringList expected{"SendBufferCommCmd"};
        if (all)
            expected << "SendBufferCommCmd";
        QCOMPARE(pendingKinds(r.model, before), expected);
        const QByteArray hallDefaults = r.hall->toBytes();
        // "Hall" is the later mode, so its buffer is the last command in both rows. The comparison
        // covers the end of the payload and leaves whatever precedes the group's bytes open.
        QVERIFY(payloadOf(r.model.pendingCommands().back().cmd).endsWith(hallDefaults));
    }

    void resetCurrentWithoutTabDoesNothing()
    {
        CtrlTestModel model;
        AudioToolkitMainView v(nullptr, &model);
        // Without modes there is no current tab. Both resets must cope with that and send nothing.
        v.clearModes();
        model.openAndHold(17);
        const int before = pendingCount(model);
        v.resetCurrentModeValues();
        v.resetAllModeValues();
        QCOMPARE(pendingCount(model), before);
    }

    void changePassword_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("enter"); // -1 cancel, 0 wrong, 1 right; unused without password
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("titles");
        const QString changed = "password changed";
        // The new password has to equal the text the test body types into the creation dialog,
        // since the table expects to find it in the image afterwards.
        const QString old = "Old-pw-1", made = "New-pw-2";
        QTest::newRow("no password") << "" << 1 << true << made << QStringList{"", changed};
        QTest::newRow("right password") << old << 1 << true << made << QStringList{"", "", changed};
        QTest::newRow("wrong password") << old << 0 << false << old << QStringList{"", "password mismatch"};
        QTest::newRow("password cancelled") << old << -1 << false << old << QStringList{""};
        QTest::newRow("new one cancelled") << old << 1 << false << old << QStringList{"", ""};
    }
    void changePassword()
    {
        QFETCH(QString, current);
        QFETCH(int, enter);
        QFETCH(bool, create);
        QFETCH(QString, after);
        QFETCH(QStringList, titles);
        Rig r;
        if (!current.isEmpty())
            setPassword(*r.view, current);
        // Confirms the starting password before anything is changed; otherwise a failed setup
        // could pass for a refused change.
        QCOMPARE(passwordOf(*r.view), current);
        ScriptedPrompt prompt;
        // Scripts just the dialogs the row will reach. A view with a password first asks for the
        // old one; after a wrong or cancelled entry no further dialog follows. For the row "new
        // one cancelled" this queues the right password and then a rejection, and the old password
        // must remain.
        if (!current.isEmpty())
            prompt.answerDialog(enter < 0 ? cancel() : typePassword(enter ? current : "guess"));
        if (enter > 0 && !create && !current.isEmpty())
            prompt.answerDialog(cancel());
        if (create)
            prompt.answerDialog(createPassword("New-pw-2"));
        r.view->changePassword();
        QCOMPARE(prompt.pendingAnswers(), 0);
        QStringList asked;
        // Dialogs are listed with an empty title and boxes with their own, so one list checks the
        // number, order and kind of the questions.
        for (const ScriptedPrompt::Ask& a : prompt.asks())
            asked << (a.kind == Prompt::Kind::Dialog ? QString() : a.title);
        QCOMPARE(asked, titles);
        if (titles.last() == "password changed")
            QVERIFY(prompt.asks().last().text.startsWith("Password has been changed. Note that"));
        QCOMPARE(passwordOf(*r.view), after);
        for (const ScriptedPrompt::Ask& a : prompt.asks()) {
            // Both test passwords contain this piece, so one search finds either of them in a
            // text.
            QVERIFY(!a.text.contains("-pw-"));
            QVERIFY(!a.title.contains("-pw-"));
        }
    }

    void saveDirectoryGetsACopy()
    {
        Rig r;
        QTemporaryDir copies;
        // The copy goes into this directory under the same file name.
        r.model.setSaveDirectory(copies.path());
        QSignalSpy log(&r.model, &GlobalModel::infoLog);
        QVERIFY(r.view->saveConfigFile(r.path("cfg.bin")));
        QCOMPARE(readFile(copies.filePath("cfg.bin")), readFile(r.path("cfg.bin")));
        // Needed because two unreadable files would have compared as equal above.
        QVERIFY(!readFile(r.path("cfg.bin")).isEmpty());
        QCOMPARE(log.count(), 0);
    }

    void failedCopyIsLogged()
    {
        Rig r;
        r.model.setSaveDirectory(r.path("no/such/dir"));
        QSignalSpy log(&r.model, &GlobalModel::infoLog);
        ScriptedPrompt prompt;
        // The copy is secondary: when it fails, the save still returns true and the main file
        // exists. The user sees no box, and the path that failed is told in the log.
        QVERIFY(r.view->saveConfigFile(r.path("cfg.bin")));
        QVERIFY(QFile::exists(r.path("cfg.bin")));
        QVERIFY(prompt.asks().isEmpty());
        QCOMPARE(log.count(), 1);
        const QString line = log[0][0].toString();
        QVERIFY2(line.startsWith("failed to save a copy of the config file to " + r.path("no/such/dir/cfg.bin")),
                 qPrintable(line));
    }

    void saveThatCannotOpenWarns()
    {
        Rig r;
        ScriptedPrompt prompt;
        QVERIFY(!r.view->saveConfigFile(r.path("no/dir/cfg.bin")));
        QCOMPARE(prompt.asks().size(), 1);
        QCOMPARE(prompt.asks()[0].title, QString("Failed to open file"));
        QVERIFY(prompt.asks()[0].text.startsWith("open file " + r.path("no/dir/cfg.bin") + " failed, error "));
        // Cancelled dialog: nothing asked beyond it, nothing written.
        action(*r.view, "Save Config")->trigger();
        // No path was scripted, so the dialog counts as cancelled. It is the second entry after
        // the box above, and no further box follows.
        QCOMPARE(prompt.asks().size(), 2);
        QCOMPARE(prompt.asks()[1].kind, Prompt::Kind::SaveFile);
        QCOMPARE(prompt.asks()[1].filter, QString("config file for device (*.bin)"));
    }

    void dumpAndLoadGraphJson()
    {
        Rig r;
        ScriptedPrompt prompt;
        prompt.answerPath(r.path("graph.json"));
        action(*r.view, "Dump", false)->trigger();
        QCOMPARE(prompt.asks().last().title, QString("save node info"));
        QCOMPARE(prompt.asks().last().filter, QString("config (*.json)"));
        const QJsonDocument doc = QJsonDocument::fromJson(readFile(r.path("graph.json")));
        // The dump takes the current tab, here "Test", whose chain has three nodes and two
        // connections.
        QCOMPARE(doc.object().value("nodes").toArray().size(), 3);
        QCOMPARE(doc.object().value("conns").toArray().size(), 2);

        r.view->addMode(7);
        // The graph goes into the current tab, so the new empty mode at index 2 has to be selected
        // before loading.
        r.view->tabWidget()->setCurrentIndex(2);
        prompt.answerPath(r.path("graph.json"));
        hiddenLoad(*r.view, "Load graph")->trigger();
        QCOMPARE(prompt.asks().size(), 2);
        const auto& nodes = r.view->graphContexts()[2]->graph()->nodes();
        QCOMPARE(nodes.size(), size_t(3));
        QVERIFY(nodes[0]->outputConnection(0).connected());

        const int asked = prompt.asks().size();
        prompt.answerPath(r.path("missing.json"));
        hiddenLoad(*r.view, "Load graph")->trigger();
        // Two more entries: the file dialog and the warning. The count goes from 2 to 4 here and
        // to 6 after the broken file.
        QCOMPARE(prompt.asks().size(), asked + 2);
        QCOMPARE(prompt.asks().last().title, QString("failed to open file"));
        QVERIFY(prompt.asks().last().text.startsWith("file " + r.path("missing.json") + ", error "));
        QCOMPARE(r.view->graphContexts()[2]->graph()->nodes().size(), size_t(3));

        // Malformed JSON: the graph loader says so and keeps the graph.
        QVERIFY(writeFile(r.path("broken.json"), "{\"nodes\": [ {\"ty\": 1, "));
        prompt.answerPath(r.path("broken.json"));
        hiddenLoad(*r.view, "Load graph")->trigger();
        QCOMPARE(prompt.asks().size(), asked + 4);
        QCOMPARE(prompt.asks().last().kind, Prompt::Kind::Warning);
        QCOMPARE(prompt.asks().last().title, QString("invalid config"));
        // A file that fails to parse must not clear the graph first; the three nodes loaded before
        // are still there.
        QCOMPARE(r.view->graphContexts()[2]->graph()->nodes().size(), size_t(3));
    }
    // Every node kind the editor offers, added as a user adds them (the create handler,
    // every new node from the factory), in two modes, with values off their defaults:
    // saved, opened again in a fresh editor, every group has every value.
    void everyNewNodeKindRoundTripsWithItsValues()
    {
        CtrlTestModel model;
        model.versions()[17] = EQVer{1, 0, 0, 2};
        auto view = std::make_unique<AudioToolkitMainView>(nullptr, &model);
        view->addMode(5);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("all-kinds.bin"));
        {
            // This prompt ends with the block, before another one is made for the load.
            ScriptedPrompt prompt;
            for (size_t m = 0; m < 2; ++m) {
                AudioToolkitGraphViewContext* context = view->graphContexts()[m].get();
                int made = 0;
                for (int kind = 1; kind <= 58; ++kind) {
                    const atkui::AtkNodeFactoryRow* row = atkui::nodeFactoryRow(kind);
                    // Numbers without a factory row are gaps in the range and are skipped.
                    if (!row)
                        continue;
                    // Kinds with segments ask through a dialog while the node is created, so the
                    // answer must be queued before the handler is called. It is accepted as it
                    // stands, with the dialog's own preset.
                    if (row->segments)
                        prompt.answerDialog([](QDialog*) { return int(QDialog::Accepted); });
                    AtkNodeItem* item = context->scene()->createNodeHandler()(kind);
                    QVERIFY2(item, qPrintable(QStringLiteral("kind %1").arg(kind)));
                    // Staggers the nodes by the number made, not by kind, so gaps leave no holes:
                    // the third one lands at 40, 20.
                    item->setPos(20 * made, 10 * made);
                    item->setUnscaledPos(20 * made, 10 * made);
                    context->scene()->addItem(item);
                    ++made;
                }
                // Runs after the last node is in, so the groups of the whole mode are registered
                // by then.
                moveValues(view->modes()[m]->registry());
            }
            QVERIFY2(view->saveConfigFile(path),
                     prompt.asks().isEmpty() ? "" : qPrintable(prompt.asks().last().text));
            // Only the segment-count dialogs were shown: no warning of a duplicated group id.
            for (const ScriptedPrompt::Ask& ask : prompt.asks())
                QVERIFY2(ask.kind == Prompt::Kind::Dialog, qPrintable(ask.title + ": " + ask.text));
        }
        const std::vector<ModeImages> saved = groupImages(*view);
        QCOMPARE(saved.size(), size_t(2));
        // One parameter set per group id in each mode.
        for (size_t m = 0; m < 2; ++m)
            QCOMPARE(saved[m].size(), view->modes()[m]->registry()->groups().size());

        CtrlTestModel other;
        other.versions()[17] = EQVer{1, 0, 0, 2};
        auto fresh = std::make_unique<AudioToolkitMainView>(nullptr, &other);
        ScriptedPrompt prompt;
        QVERIFY2(fresh->loadConfigFile(path, true, true),
                 prompt.asks().isEmpty() ? "" : qPrintable(prompt.asks().last().text));
        QVERIFY(prompt.asks().isEmpty());
        const std::vector<ModeImages> loaded = groupImages(*fresh);
        QCOMPARE(loaded.size(), saved.size());
        for (size_t m = 0; m < saved.size(); ++m) {
            QCOMPARE(loaded[m].size(), saved[m].size());
            for (const auto& [id, images] : saved[m]) {
                const auto it = loaded[m].find(id);
                // The lookup is checked before it is used, and the message names mode and group,
                // which the loop would otherwise hide.
                QVERIFY2(it != loaded[m].end(), qPrintable(QStringLiteral("mode %1, group %2").arg(m).arg(id)));
                // Compared as hex text so that a mismatch is readable in the test output.
                QCOMPARE(it->second.first.toHex(), images.first.toHex());
                QCOMPARE(it->second.second.toHex(), images.second.toHex());
            }
        }
        // Both views go while their models still exist.
        fresh.reset();
        view.reset();
    }

    // Ids the user gives alike (or a block brings) cannot be written so that they load:
    // saving is refused with the reason, and nothing is written.
    void nodesSharingAGroupIdAreRefusedBeforeWriting()
    {
        Rig r;
        // Gives a second reverb in mode 0 the id the first one already has. The view accepts this,
        // and the clash is found when saving.
        addNode(*r.view, 0, kReverb, 300, 20)->setGroupId(0x1001);
        ScriptedPrompt prompt;
        QVERIFY(!r.view->saveConfigFile(r.path("twice.bin")));
        // Not even an empty file may be left behind, so the check has to come before the file is
        // opened for writing.
        QVERIFY(!QFileInfo::exists(r.path("twice.bin")));
        QCOMPARE(prompt.asks().last().title, QString("Failed to save file"));
        QVERIFY2(prompt.asks().last().text.contains("group 0x1001 of mode 0"), qPrintable(prompt.asks().last().text));
    }
};

// The class is declared in a source file, so its generated meta-object code is included right
// after this; without it the test slots could not be found or linked.
QTEST_MAIN(TestAtkTransfer)
#include "tst_atk_transfer.moc"
