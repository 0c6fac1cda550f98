/*
 * Drives the snapshot selector of a value group through its actions and its box, and checks what
 * reaches the group's stored cases, the box entries and the pending writes. A test queues answers
 * on a ScriptedPrompt before it triggers an action, because the dialog opens and is answered
 * inside that trigger. Answers are taken in the order queued, so an outer dialog's answer goes in
 * before that of a dialog it opens. A case is kept as the group's little-endian image, so values
 * 1,2 become 01000200. The last test carries such cases through a ConfigFile write and read.
 */
#include "platform/ScriptedPrompt.h"
#include "support/SnapshotFixture.h"
#include "values/ConfigFile.h"
#include "values/ConfigFileLoaderActions.h"
#include "values/EditValueGroupSnapSelectionDialog.h"
#include "values/EnterSelectionNameDialog.h"
#include "values/ModeContext.h"
#include "values/ValueRegistry.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

// The offscreen platform plugin of Qt 5.15 never frees its screen.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this hook at start-up and matches the pattern against the module names
    // in a leak's stack, so leaks from other modules are still reported.
    return "leak:libqoffscreen\n";
}

using effecttest::hex;
using snaptest::SnapRig;

namespace {

// Answers the name dialog: types name and clicks OK (or Cancel).
std::function<int(QDialog*)> typeName(const QString& name, bool ok = true)
{
    // Both arguments are captured by value, because the answer runs later, when the dialog opens
    // and typeName has long returned.
    return [name, ok](QDialog* d) {
        auto* dialog = qobject_cast<EnterSelectionNameDialog*>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->lineEdit()->setText(name);
        QTest::mouseClick(ok ? dialog->okButton() : dialog->cancelButton(), Qt::LeftButton);
        // The result is read after the click, so a name that the dialog refuses comes back as
        // Rejected even though OK was clicked.
        return dialog->result();
    };
}

// Acts on the case list dialog, then closes it unless act accepted it.
std::function<int(QDialog*)> onCaseList(std::function<void(EditValueGroupSnapSelectionDialog*)> act)
{
    // If act neither accepts nor closes the dialog, result() still holds its initial 0, which
    // equals Rejected.
    return [act](QDialog* d) {
        auto* dialog = qobject_cast<EditValueGroupSnapSelectionDialog*>(d);
        if (!dialog)
            return int(QDialog::Rejected);
        act(dialog);
        return dialog->result();
    };
}

void selectRow(EditValueGroupSnapSelectionDialog* d, const QString& name)
{
    // An exact match keeps "a" from selecting a longer name. When nothing matches, the current row
    // stays as it was, and a following button click acts on that row.
    const auto found = d->listWidget()->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty())
        d->listWidget()->setCurrentItem(found.first());
}

// Gives one "name=hex" text per case in the order the group holds them, so a comparison checks
// names, images and order together.
QStringList caseNames(const ValueGroup* g)
{
    QStringList out;
    for (const auto& c : g->cases())
        out << c.first + QLatin1Char('=') + QString::fromLatin1(c.second.toHex());
    return out;
}

// Reads the box from top to bottom; saved cases show there with a leading star, after "default"
// and "origin".
QStringList entryTexts(const ValueGroupSnapshot& s)
{
    QStringList out;
    for (int i = 0; i < s.boxSnaps()->count(); ++i)
        out << s.boxSnaps()->itemText(i);
    return out;
}

// The audio-toolkit side of a read: modes get the group their graph would hold.
class Actions : public ConfigFileLoaderActions
{
public:
    // Modes are appended, so the index in the calls below is the order of the addMode calls and
    // not the sequence number.
    void addMode(int seq) override { modes.push_back(std::make_shared<ModeContext>(seq, QString())); }
    bool setModeName(unsigned index, const QString& name) override
    {
        if (index >= modes.size())
            return false;
        modes[index]->setName(name);
        return true;
    }
    bool loadModeGraph(unsigned index, const uchar*, int* pos, int end) override
    {
        if (index >= modes.size())
            return false;
        ValueRegistry* r = modes[index]->registry();
        // The layout has to match the group the cases were saved from: two values of 2 bytes,
        // hence case images of 4 bytes. The graph's own bytes are not looked at; setting *pos to
        // end reports them as consumed.
        createValueGroup(r, 0x1001)->addValue(createIntValue(r, 0), 2)->addValue(createIntValue(r, 0), 2);
        *pos = end;
        return true;
    }
    std::shared_ptr<ModeContext> findMode(int seq) override
    {
        for (const auto& m : modes)
            if (m->seq() == seq)
                return m;
        return {};
    }
    bool checkPassword(const QString&) override { return true; }
    std::vector<std::shared_ptr<ModeContext>> modes;
};

} // namespace

class TestCases : public QObject
{
    Q_OBJECT
private slots:
    void keepingProposedNameAdvancesCounter();
    void savingExistingNameReplacesOnce();
    void cancelledNameSavesNothing();
    void nameDialogRules_data();
    void nameDialogRules();
    void renameInCaseListThenSelectRestores();
    void duplicateRenameIsRefused();
    void removingCaseSelectsDefaultFirst();
    void doubleClickSelectsCase();
    void loadCasesListsEntriesAndLeavesValues();
    void casesSurviveConfigImageRoundTrip();
};

void TestCases::keepingProposedNameAdvancesCounter()
{
    // The prompt is built before the rig and is therefore destroyed after it, so it is in place
    // for the rig's whole life.
    ScriptedPrompt prompt;
    SnapRig rig;
    rig.set(1, 2);
    prompt.answerDialog(typeName(QStringLiteral("case-0")));
    prompt.answerDialog(typeName(QStringLiteral("bright")));
    rig.snapshot->saveSnapAction()->trigger();
    // The counter went from 0 to 1 because the proposed name "case-0" was kept. Saving as "bright"
    // below leaves it at 1.
    QCOMPARE(rig.snapshot->caseCounter(), 1);
    rig.set(3, 4);
    rig.snapshot->saveSnapAction()->trigger();
    QCOMPARE(rig.snapshot->caseCounter(), 1);
    QCOMPARE(prompt.asks().size(), 2);
    QCOMPARE(prompt.asks().at(0).kind, Prompt::Kind::Dialog);
    QCOMPARE(prompt.asks().at(0).title, QStringLiteral("Dialog"));
    // Values 1,2 are stored as 01 00 02 00 and values 3,4 as 03 00 04 00, low byte first.
    QCOMPARE(caseNames(rig.group), (QStringList{"case-0=01000200", "bright=03000400"}));
    QCOMPARE(entryTexts(*rig.snapshot), (QStringList{"default", "origin", "*case-0", "*bright"}));
    QCOMPARE(rig.snapshot->boxSnaps()->currentText(), QStringLiteral("*bright"));
    QCOMPARE(rig.snapshot->displaySnapAction()->text(), QStringLiteral("Show All Case (2)"));

    // The next proposal is case-1.
    prompt.answerDialog([](QDialog* d) {
        auto* dialog = qobject_cast<EnterSelectionNameDialog*>(d);
        // Accepting without touching the text keeps the proposal. Any other proposal is rejected,
        // which would leave the counter at 1 and fail the last comparison.
        return dialog && dialog->name() == QLatin1String("case-1") ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    rig.snapshot->saveSnapAction()->trigger();
    QCOMPARE(rig.snapshot->caseCounter(), 2);
}

void TestCases::savingExistingNameReplacesOnce()
{
    ScriptedPrompt prompt;
    SnapRig rig;
    rig.set(1, 1);
    prompt.answerDialog(typeName(QStringLiteral("warm")));
    rig.snapshot->saveSnapAction()->trigger();
    // Entry 0 is "default", and selecting it restores that entry's values. The new values must
    // therefore be set after this line, or they would be overwritten.
    rig.snapshot->boxSnaps()->setCurrentIndex(0);
    rig.set(2, 2);
    prompt.answerDialog(typeName(QStringLiteral("warm")));
    // Answers the information box about the replaced case, which comes after the name dialog.
    prompt.answerButton(QMessageBox::Ok);
    rig.snapshot->saveSnapAction()->trigger();

    int replaced = 0;
    // Kind, title and text are matched together, so another message in the list cannot be mistaken
    // for the replacement notice.
    for (const auto& ask : prompt.asks())
        if (ask.kind == Prompt::Kind::Information && ask.title == QLatin1String("case replaced") &&
            ask.text == QLatin1String("case replaced"))
            ++replaced;
    QCOMPARE(replaced, 1);
    QCOMPARE(caseNames(rig.group), QStringList{"warm=02000200"});
    QCOMPARE(entryTexts(*rig.snapshot).count(QStringLiteral("*warm")), 1);
    QCOMPARE(rig.snapshot->boxSnaps()->currentText(), QStringLiteral("*warm"));
    rig.set(0, 0);
    // Leaving "*warm" first makes the next selection a real change of entry. Getting 2,2 back
    // shows that the entry's snapshot was replaced along with the group's case.
    rig.snapshot->boxSnaps()->setCurrentIndex(0);
    rig.snapshot->selectText(QStringLiteral("*warm"));
    QCOMPARE(rig.values(), QStringLiteral("2,2"));
}

void TestCases::cancelledNameSavesNothing()
{
    ScriptedPrompt prompt;
    SnapRig rig;
    // Even a name that would be valid must not be saved when Cancel is clicked.
    prompt.answerDialog(typeName(QStringLiteral("x"), false));
    rig.snapshot->saveSnapAction()->trigger();
    rig.snapshot->saveSnapAction()->trigger(); // no answer: dismissed
    QVERIFY(rig.group->cases().empty());
    QCOMPARE(entryTexts(*rig.snapshot).size(), 2);
    QCOMPARE(rig.snapshot->caseCounter(), 0);
}

void TestCases::nameDialogRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("warning");
    const QString e = QString(QChar(0xE9)); // two UTF-8 bytes
    QTest::newRow("255 bytes") << QString(255, QLatin1Char('a')) << "";
    // The limit counts UTF-8 bytes and not characters: 127 two-byte characters and one "a" make
    // 254 + 1 = 255. With 128 such characters the name has 256 bytes and is refused.
    QTest::newRow("255 bytes, multibyte characters") << QString(127, QChar(0xE9)) + QLatin1Char('a') << "";
    QTest::newRow("256 bytes") << QString(256, QLatin1Char('a')) << "name too long";
    QTest::newRow("256 bytes, multibyte characters") << QString(128, QChar(0xE9)) << "name too long";
    QTest::newRow("empty") << "" << "empty name";
    // The box marks saved cases with a leading star, so a name may not bring its own; later in the
    // name a star is allowed.
    QTest::newRow("leading star") << "*x" << "name can not start with *";
    QTest::newRow("star later is fine") << "x*" << "";
    Q_UNUSED(e);
}

void TestCases::nameDialogRules()
{
    QFETCH(QString, name);
    QFETCH(QString, warning);
    ScriptedPrompt prompt;
    EnterSelectionNameDialog dialog(QStringLiteral("case-0"), nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(dialog.size(), QSize(306, 108));
    QCOMPARE(dialog.name(), QStringLiteral("case-0"));
    QVERIFY(dialog.okButton()->isDefault());
    dialog.lineEdit()->setText(name);
    // The dialog is never shown or executed; the click alone runs the check and sets the result.
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    if (warning.isEmpty()) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(prompt.asks().isEmpty());
        QCOMPARE(dialog.name(), name);
    } else {
        // Rejected is also the value before any click, so this shows that OK did not accept the
        // dialog. The warning checked below shows that the click was handled.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(prompt.asks().size(), 1);
        QCOMPARE(prompt.asks().at(0).kind, Prompt::Kind::Warning);
        QCOMPARE(prompt.asks().at(0).title, QStringLiteral("invalid name"));
        QCOMPARE(prompt.asks().at(0).text, warning);
    }
}

void TestCases::renameInCaseListThenSelectRestores()
{
    ScriptedPrompt prompt;
    SnapRig rig;
    rig.set(11, 12);
    prompt.answerDialog(typeName(QStringLiteral("old")));
    rig.snapshot->saveSnapAction()->trigger();
    rig.snapshot->boxSnaps()->setCurrentIndex(0);
    rig.set(0, 0);

    // This answer is queued before the one for "new", because the case list opens first and its
    // rename button opens the name dialog from inside this function.
    prompt.answerDialog(onCaseList([](EditValueGroupSnapSelectionDialog* d) {
        selectRow(d, QStringLiteral("old"));
        QTest::mouseClick(d->renameButton(), Qt::LeftButton);
        // A failed QCOMPARE here returns from the lambda only; the test function goes on after the
        // trigger.
        QCOMPARE(d->listWidget()->item(0)->text(), QStringLiteral("new"));
    }));
    prompt.answerDialog(typeName(QStringLiteral("new")));
    rig.snapshot->displaySnapAction()->trigger();
    QCOMPARE(prompt.asks().last().title, QStringLiteral("Dialog"));
    QCOMPARE(caseNames(rig.group), QStringList{"new=0b000c00"});
    QCOMPARE(entryTexts(*rig.snapshot), (QStringList{"default", "origin", "*new"}));

    const int before = rig.pending().size();
    QVERIFY(rig.snapshot->selectText(QStringLiteral("*new")));
    QCOMPARE(rig.values(), QStringLiteral("11,12"));
    QCOMPARE(rig.snapshot->currentKey(), QStringLiteral("*new"));
    // Selecting the case leaves one pending write if none was waiting, and otherwise the same
    // number as before. The last one carries the restored values 11 and 12 as 0B00 0C00.
    QCOMPARE(rig.pending().size(), before == 0 ? 1 : before);
    QCOMPARE(rig.pending().last(), rig.write("0B00 0C00"));
}

void TestCases::duplicateRenameIsRefused()
{
    ScriptedPrompt prompt;
    SnapRig rig;
    // Adding cases straight to the group opens no dialog, but the box does not list them until
    // loadCases runs.
    rig.group->addCase(QStringLiteral("a"), hex("01000100"));
    rig.group->addCase(QStringLiteral("b"), hex("02000200"));
    rig.snapshot->loadCases();
    prompt.answerDialog(onCaseList([](EditValueGroupSnapSelectionDialog* d) {
        selectRow(d, QStringLiteral("a"));
        QTest::mouseClick(d->renameButton(), Qt::LeftButton);
        QCOMPARE(d->listWidget()->item(0)->text(), QStringLiteral("a"));
    }));
    prompt.answerDialog(typeName(QStringLiteral("b")));
    // Third answer in the chain: case list, then name "b", then the message that reports the
    // duplicate.
    prompt.answerButton(QMessageBox::Ok);
    rig.snapshot->displaySnapAction()->trigger();
    QCOMPARE(prompt.asks().last().kind, Prompt::Kind::Critical);
    QCOMPARE(prompt.asks().last().title, QStringLiteral("duplicated name"));
    QCOMPARE(prompt.asks().last().text, QStringLiteral("name 'b' duplicated"));
    QCOMPARE(caseNames(rig.group), (QStringList{"a=01000100", "b=02000200"}));
    QCOMPARE(entryTexts(*rig.snapshot), (QStringList{"default", "origin", "*a", "*b"}));
}

void TestCases::removingCaseSelectsDefaultFirst()
{
    ScriptedPrompt prompt;
    SnapRig rig;
    prompt.answerDialog(typeName(QStringLiteral("gone")));
    rig.set(4, 4);
    rig.snapshot->saveSnapAction()->trigger();
    QCOMPARE(rig.snapshot->boxSnaps()->currentText(), QStringLiteral("*gone"));

    prompt.answerDialog(onCaseList([](EditValueGroupSnapSelectionDialog* d) {
        QTest::mouseClick(d->removeButton(), Qt::LeftButton); // no current item: nothing
        QCOMPARE(d->listWidget()->count(), 1);
        selectRow(d, QStringLiteral("gone"));
        QTest::mouseClick(d->removeButton(), Qt::LeftButton);
        QCOMPARE(d->listWidget()->count(), 0);
        // The list is closed without being accepted, so the return to "default" checked below
        // comes from the removal and not from a choice in the list.
        QTest::mouseClick(d->closeButton(), Qt::LeftButton);
    }));
    rig.snapshot->displaySnapAction()->trigger();
    QVERIFY(rig.group->cases().empty());
    QCOMPARE(entryTexts(*rig.snapshot), (QStringList{"default", "origin"}));
    QCOMPARE(rig.snapshot->boxSnaps()->currentText(), QStringLiteral("default"));
    QCOMPARE(rig.values(), QStringLiteral("0,0")); // "default" restored and sent
    QCOMPARE(rig.pending().last(), rig.write("0000 0000"));
    QCOMPARE(rig.snapshot->displaySnapAction()->text(), QStringLiteral("Show All Case (0)"));
}

void TestCases::doubleClickSelectsCase()
{
    ScriptedPrompt prompt;
    SnapRig rig(5);
    rig.group->addCase(QStringLiteral("a"), hex("01000100"));
    // FE FF read low byte first is 0xFFFE, which is -2 as a signed 16-bit value.
    rig.group->addCase(QStringLiteral("b"), hex("0200FEFF"));
    rig.snapshot->loadCases();
    QVERIFY(rig.pending().isEmpty()); // loading cases sends nothing
    prompt.answerDialog(onCaseList([](EditValueGroupSnapSelectionDialog* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("Case"));
        QCOMPARE(d->size(), QSize(344, 371));
        QCOMPARE(d->listWidget()->count(), 2);
        QListWidgetItem* b = d->listWidget()->item(1);
        const QRect r = d->listWidget()->visualItemRect(b);
        QTest::mouseDClick(d->listWidget()->viewport(), Qt::LeftButton, {}, r.center());
        if (d->result() != QDialog::Accepted) // offscreen geometry can be empty before show
            emit d->listWidget()->itemDoubleClicked(b);
        QCOMPARE(d->selectedName(), QStringLiteral("b"));
    }));
    rig.snapshot->displaySnapAction()->trigger();
    QCOMPARE(rig.snapshot->boxSnaps()->currentText(), QStringLiteral("*b"));
    QCOMPARE(rig.values(), QStringLiteral("2,-2"));
    // The whole list is compared, so choosing the case must cause exactly one write.
    QCOMPARE(rig.pending(), QStringList{rig.write("0200 FEFF")});
}

void TestCases::loadCasesListsEntriesAndLeavesValues()
{
    SnapRig rig;
    rig.set(7, 7);
    rig.group->addCase(QStringLiteral("one"), hex("01000100"));
    rig.group->addCase(QStringLiteral("bad"), hex("01")); // refused image: no entry
    rig.group->addCase(QStringLiteral("two"), hex("02000200"));
    // Taken after set() and addCase(), so that a change made by loadCases itself is what the later
    // comparison would notice.
    const int changes = rig.changeCalls;
    rig.snapshot->loadCases();
    QCOMPARE(entryTexts(*rig.snapshot), (QStringList{"default", "origin", "*one", "*two"}));
    QCOMPARE(rig.values(), QStringLiteral("7,7"));
    QCOMPARE(rig.changeCalls, changes);
    QCOMPARE(rig.group->toBytes(), hex("0700 0700"));
    QVERIFY(rig.pending().isEmpty());
    rig.snapshot->selectText(QStringLiteral("*two"));
    QCOMPARE(rig.values(), QStringLiteral("2,2"));
}

void TestCases::casesSurviveConfigImageRoundTrip()
{
    ScriptedPrompt prompt;
    SnapRig rig;
    rig.set(1, -1);
    prompt.answerDialog(typeName(QStringLiteral("case-0")));
    rig.snapshot->saveSnapAction()->trigger();
    rig.set(0x0102, 0x0304);
    prompt.answerDialog(typeName(QString(QChar(0xE9)) + QStringLiteral("clat")));
    rig.snapshot->saveSnapAction()->trigger();

    std::shared_ptr<ModeContext> mode = rig.fixture.m_mode;
    // The graph writer gives the smallest valid block, tag 0xFFFC with length 0. The final false
    // puts the case names in the main part of the image instead of the compressed section.
    ConfigFile writer({{mode, [](QIODevice* d) { d->write(hex("FCFF0000")); }}}, hex("01000002"), QString(),
                      false);
    std::unique_ptr<QIODevice> out = writer.write();
    QVERIFY2(out, qPrintable(writer.errorString()));
    // Writing leaves the position elsewhere in the device, so it is rewound before the whole image
    // is read.
    out->seek(0);
    const QByteArray image = out->readAll();

    Actions actions;
    ConfigFile reader(&actions);
    QVERIFY2(reader.read(image, true, true), qPrintable(reader.errorString()));
    QCOMPARE(actions.modes.size(), size_t(1));
    ValueGroup* back = actions.modes[0]->registry()->findGroup(0x1001);
    QVERIFY(back);
    QCOMPARE(caseNames(back), caseNames(rig.group));
    // -1 is stored as FF FF, and 0x0102, 0x0304 as 02 01 04 03. The accented name checks that
    // names travel as UTF-8 and come back as the same text.
    QCOMPARE(caseNames(back), (QStringList{"case-0=0100ffff", QString(QChar(0xE9)) + "clat=02010403"}));

    // A selector on the read group offers them and restores their values.
    ValueGroupSnapshot s(back, {});
    s.loadCases();
    QCOMPARE(entryTexts(s), (QStringList{"default", "origin", "*case-0", QStringLiteral("*") + QChar(0xE9) + "clat"}));
    s.selectText(QStringLiteral("*case-0"));
    // The image is read from the group itself, so the selector built here must have written the
    // restored values into it.
    QCOMPARE(back->toBytes(), hex("0100 FFFF"));
}

// Creates the application object that the widgets in these tests need.
QTEST_MAIN(TestCases)
#include "tst_cases.moc"
