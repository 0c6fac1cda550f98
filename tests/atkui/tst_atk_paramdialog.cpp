/*
 * Tests the parameter dialog of a gain node: its undo history, its snapshot files, the help
 * document and its behaviour as a window. Rig builds a graph with one gain node and puts the
 * node's editor into the dialog, with a controller that keeps the commands it is given. Clicks on
 * the bypass box stand for edits by the user, while setValue() stands for changes by code. File
 * tests write to a temporary directory and compare raw bytes with the group's image.
 * ScriptedPrompt answers the dialogs in the order queued and records every ask, so the tests
 * address asks by index.
 */
#include "atk/AtkNodeContext.h"
#include "atk/AtkParamNodeKinds.h"
#include "atkui/AtkNodeParamEditDialog.h"
#include "comm/DeviceChannels.h"
#include "platform/DocumentOpener.h"
#include "platform/ScriptedPrompt.h"
#include "support/AtkParamFixture.h"
#include "support/CtrlTestModel.h"
#include "values/CheckBoxValueView.h"
#include "values/DoubleValue.h"
#include "values/IntValue.h"
#include "values/ValueGroupSnapshot.h"
#include "values/ValueGroup.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using namespace atk;
using namespace atkfixture;

namespace {

// The marker text keeps a file that cannot be opened from looking like an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// False when the file cannot be opened or not all bytes are taken. The file is closed on return,
// so the dialog can read the complete content right after.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A gain node (bypass, reverse phase, gain) with its dialog, sending to a recording
// controller that holds the audio-toolkit channel open.
struct Rig
{
    // The order matters: the channel is held open first, and the views are built before the editor
    // widget is fetched and handed to the dialog.
    Rig() : graph(&model)
    {
        model.openAndHold(DeviceChannel::kAudioToolkit);
        node = graph.ctx->createNode<AtkGainNode>(2);
        param = node->parameterSet();
        param->buildViews();
        editor = param->editorWidget();
        dialog = std::make_unique<AtkNodeParamEditDialog>(editor, param->valueGroup(), nullptr, &model);
        dialog->setWindowTitle("Gain16");
    }
    ~Rig()
    {
        // The dialog goes while the editor, the value group and the controller it was given still
        // exist.
        dialog.reset();
    }
    // The cast is unchecked and rests on the field order: bypass is field 0 and the gain is field
    // 2.
    IntValue* bypass() const { return static_cast<IntValue*>(param->field(0)); }
    // Needs the views, so it works only after buildViews().
    QCheckBox* bypassBox() const { return static_cast<CheckBoxValueView*>(bypass()->view())->checkBox(); }
    ValueGroup* group() const { return param->valueGroup(); }

    // Members are built in this order, and graph takes the address of model, so model has to stay
    // in front.
    CtrlTestModel model;
    Graph graph;
    std::shared_ptr<AtkGainNode> node;
    // Plain pointers into what the node provides; Rig does not delete them. Only the dialog and
    // its share in the node are owned here.
    AtkNodeGainParam* param = nullptr;
    QWidget* editor = nullptr;
    std::unique_ptr<AtkNodeParamEditDialog> dialog;
};

// Writes the tool bar as a flat list, with "|" for a separator and "[box]" for a combo box, so
// that one comparison pins the whole layout.
QStringList toolBarItems(QToolBar* bar)
{
    QStringList items;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            items << "|";
        else if (qobject_cast<QComboBox*>(bar->widgetForAction(a)))
            items << "[box]";
        else
            items << a->text();
    }
    return items;
}

} // namespace

class TestAtkParamDialog : public QObject
{
    Q_OBJECT
private slots:
    void layout()
    {
        Rig rig;
        QCOMPARE(toolBarItems(rig.dialog->toolBar()),
                 (QStringList{"Revert", "Redo", "|", "Add Snapshot", "[box]", "|", "Save To Case",
                              rig.dialog->snapshot()->displaySnapAction()->text(), "|", "Export Snap",
                              "Import Snap", "|", "Help", "|"}));
        // Only the start of this label is fixed, which is why the list above takes the text from
        // the action itself.
        QVERIFY(rig.dialog->snapshot()->displaySnapAction()->text().startsWith("Show All Case"));
        QVERIFY(rig.dialog->scrollArea()->widget()->isAncestorOf(rig.editor));
        QCOMPARE(rig.dialog->scrollArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(rig.dialog->scrollArea()->widgetResizable());
        QVERIFY(!(rig.dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
        QVERIFY(rig.dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
        // The dialog has not been shown, so isVisible() would be false either way. isVisibleTo()
        // tells whether the button would appear along with the dialog.
        QVERIFY(rig.dialog->closeButton()->isVisibleTo(rig.dialog.get()));
        rig.dialog->hideCloseButton();
        QVERIFY(!rig.dialog->closeButton()->isVisibleTo(rig.dialog.get()));
    }

    void revertAndRedoFollowTheEdits()
    {
        Rig rig;
        QVERIFY(!rig.dialog->revertAction()->isEnabled());
        QVERIFY(!rig.dialog->redoAction()->isEnabled());
        // click() takes the path of a user's edit and so enters the history.
        rig.bypassBox()->click();
        QCOMPARE(rig.bypass()->value(), 1);
        QVERIFY(rig.dialog->revertAction()->isEnabled());
        QVERIFY(!rig.dialog->redoAction()->isEnabled());

        rig.dialog->revertAction()->trigger();
        QCOMPARE(rig.bypass()->value(), 0);
        QVERIFY(!rig.bypassBox()->isChecked());
        QVERIFY(!rig.dialog->revertAction()->isEnabled());
        QVERIFY(rig.dialog->redoAction()->isEnabled());

        rig.dialog->redoAction()->trigger();
        QCOMPARE(rig.bypass()->value(), 1);
        QVERIFY(rig.dialog->revertAction()->isEnabled());
        QVERIFY(!rig.dialog->redoAction()->isEnabled());
        // Revert and redo move within the history; after both, the one edit is still one entry.
        QCOMPARE(rig.dialog->history().entries().size(), size_t(1));

        // Values set by code are not the user's edits.
        rig.bypass()->setValue(0);
        QCOMPARE(rig.dialog->history().entries().size(), size_t(1));
    }

    void exportThenImportTheSameFile()
    {
        ScriptedPrompt prompt;
        QTemporaryDir dir;
        Rig rig;
        rig.bypass()->setValue(1);
        const QByteArray image = rig.group()->toBytes();
        // Four bytes for the bypass word and four for the gain factor as a float.
        QCOMPARE(image.size(), 8);
        const QString path = dir.filePath("gain.snap");
        prompt.answerPath(path);
        rig.dialog->exportSnapAction()->trigger();
        QCOMPARE(prompt.asks().at(0).kind, Prompt::Kind::SaveFile);
        QCOMPARE(prompt.asks().at(0).title, QString("Gain16"));
        QCOMPARE(prompt.asks().at(0).filter, QString("snap (*.snap)"));
        // No header: the group's image as it stands (bypass 1, factor 1.0).
        QCOMPARE(readAll(path), words({1}) + f32(1.0f));
        // A successful export shows no message, so the file dialog stays the only ask.
        QCOMPARE(prompt.asks().size(), 1);

        prompt.answerPath(path);
        rig.dialog->importSnapAction()->trigger();
        // The import adds two asks, the file dialog and the success message, to the one from the
        // export.
        QCOMPARE(prompt.asks().size(), 3);
        QCOMPARE(prompt.asks().at(1).kind, Prompt::Kind::OpenFile);
        QCOMPARE(prompt.asks().at(2).kind, Prompt::Kind::Information);
        QCOMPARE(prompt.asks().at(2).title, QString("Gain16"));
        QCOMPARE(prompt.asks().at(2).text, QString("import snapshot successfully"));
        QCOMPARE(rig.group()->toBytes(), image);
    }

    void importAppliesAnotherImage()
    {
        ScriptedPrompt prompt;
        QTemporaryDir dir;
        Rig rig;
        const QString path = dir.filePath("half.snap");
        QVERIFY(writeAll(path, words({0}) + f32(0.5f)));
        // Counted before the import, so that the one command it causes can be told from those
        // already queued.
        const size_t before = rig.model.pendingCommands().size();
        prompt.answerPath(path);
        rig.dialog->importSnapAction()->trigger();
        QCOMPARE(prompt.asks().last().text, QString("import snapshot successfully"));
        // The file holds a linear factor and the field holds decibels: 20 * log10(0.5) is about
        // -6.0206. The tolerance allows for rounding on the way through a float.
        QVERIFY(std::abs(static_cast<DoubleValue*>(rig.param->field(2))->value() - (-6.0206)) < 1e-3);
        QCOMPARE(rig.group()->toBytes().left(4), words({0}));
        // The whole image goes out as a single command, not one for each changed field.
        QCOMPARE(rig.model.pendingCommands().size(), before + 1);
        QVERIFY(!rig.group()->importing());
    }

    void importRefusals_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        const QString size = "snapshot size mismatched with current group";
        // The valid image has 8 bytes, so 7, 9 and 0 are all refused by size. The last row has the
        // right size and is refused for its content, which gives the other message.
        QTest::newRow("one byte short") << (words({1}) + f32(1.0f)).left(7) << size;
        QTest::newRow("one byte long") << (words({1}) + f32(1.0f) + QByteArray(1, 0)) << size;
        QTest::newRow("empty") << QByteArray() << size;
        QTest::newRow("right size, NaN factor")
            << (words({1}) + f32(std::numeric_limits<float>::quiet_NaN()))
            << QString("snapshot mismatched with current group");
    }

    // A refused file changes no value and sends nothing.
    void importRefusals()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        ScriptedPrompt prompt;
        QTemporaryDir dir;
        Rig rig;
        // A gain of -3 differs from what the rows' files carry, so even a partly applied import
        // would show. The bytes and the queue length are noted after this change, which keeps it
        // out of the comparison.
        static_cast<DoubleValue*>(rig.param->field(2))->setValue(-3);
        const QByteArray before = rig.group()->toBytes();
        const size_t queued = rig.model.pendingCommands().size();
        const QString path = dir.filePath("bad.snap");
        QVERIFY(writeAll(path, file));
        prompt.answerPath(path);
        rig.dialog->importSnapAction()->trigger();
        QCOMPARE(prompt.asks().size(), 2);
        QCOMPARE(prompt.asks().at(1).kind, Prompt::Kind::Warning);
        QCOMPARE(prompt.asks().at(1).title, QString("Gain16"));
        QCOMPARE(prompt.asks().at(1).text, message);
        QCOMPARE(rig.group()->toBytes(), before);
        QCOMPARE(static_cast<DoubleValue*>(rig.param->field(2))->value(), -3.0);
        QCOMPARE(rig.model.pendingCommands().size(), queued);
        // A refused import leaves no entry in the history either.
        QVERIFY(!rig.dialog->revertAction()->isEnabled());
        QVERIFY(!rig.group()->importing());
    }

    void fileErrors()
    {
        ScriptedPrompt prompt;
        QTemporaryDir dir;
        Rig rig;
        // The parent directories do not exist, so opening fails for writing as well as for
        // reading.
        const QString missing = dir.filePath("no/such/dir/x.snap");
        prompt.answerPath(missing);
        rig.dialog->exportSnapAction()->trigger();
        QCOMPARE(prompt.asks().at(1).kind, Prompt::Kind::Warning);
        QVERIFY(prompt.asks().at(1).text.startsWith(QString("failed to open file %1, error ").arg(missing)));
        prompt.answerPath(missing);
        rig.dialog->importSnapAction()->trigger();
        // Index 3, because the export and the import each add a file dialog and a warning.
        QVERIFY(prompt.asks().at(3).text.startsWith(QString("failed to open file %1, error ").arg(missing)));
        // Cancelled dialogs do nothing more.
        prompt.answerCancel();
        rig.dialog->importSnapAction()->trigger();
        prompt.answerCancel();
        rig.dialog->exportSnapAction()->trigger();
        // Four asks from the failures and one file dialog for each of the two cancelled attempts,
        // with no message after them.
        QCOMPARE(prompt.asks().size(), 6);
    }

    void help()
    {
        ScriptedPrompt prompt;
        Rig rig;
        QStringList opened;
        bool openerWorks = true;
        // The replacement notes the path instead of starting a viewer. It captures by reference,
        // so changing openerWorks later changes what it returns.
        const DocumentOpenerFunction previous = setDocumentOpener([&](const QString& path) {
            opened << path;
            return openerWorks;
        });

        rig.dialog->helpAction()->trigger();
        QCOMPARE(prompt.asks().at(0).kind, Prompt::Kind::Information);
        QCOMPARE(prompt.asks().at(0).title, QString("no help document"));
        QCOMPARE(prompt.asks().at(0).text, QString("document is under development"));

        rig.dialog->setHelpDocument("sonark-test-gain.pdf");
        // Help documents are looked up in "helpdoc" next to the test program, so the file is
        // created there further down.
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("helpdoc/sonark-test-gain.pdf");
        QCOMPARE(AtkNodeParamEditDialog::helpDocumentPath("sonark-test-gain.pdf"), path);
        rig.dialog->helpAction()->trigger();
        QCOMPARE(prompt.asks().at(1).kind, Prompt::Kind::Warning);
        QCOMPARE(prompt.asks().at(1).title, QString("file not exists"));
        QCOMPARE(prompt.asks().at(1).text,
                 QString("document %1 not exists, check if your installation if complete").arg(path));
        // Neither the unset document nor the absent file got as far as the opener.
        QVERIFY(opened.isEmpty());

        const bool madeDir = QDir(QCoreApplication::applicationDirPath()).mkpath("helpdoc");
        QVERIFY(madeDir);
        QVERIFY(writeAll(path, "%PDF-1.4"));
        rig.dialog->helpAction()->trigger();
        QCOMPARE(opened, QStringList{path});
        // A document that opens brings up no message; the count stays at the two earlier asks.
        QCOMPARE(prompt.asks().size(), 2);
        openerWorks = false;
        rig.dialog->helpAction()->trigger();
        QCOMPARE(prompt.asks().at(2).title, QString("Failed to open help file"));
        QCOMPARE(prompt.asks().at(2).text, QString("May be you don't have pdf reader installed"));

        // Removes the document, then the directory, since rmdir() takes only an empty one, and
        // puts the former opener back.
        QFile::remove(path);
        QDir(QCoreApplication::applicationDirPath()).rmdir("helpdoc");
        setDocumentOpener(previous);
    }

    void returnDoesNotClose()
    {
        Rig rig;
        rig.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.dialog.get()));
        rig.bypassBox()->setFocus();
        // A check box leaves Return and Enter to its parent, and a plain QDialog would then press
        // its default button. The keys are sent to the box and to the dialog itself to cover both
        // ways.
        QTest::keyClick(rig.bypassBox(), Qt::Key_Return);
        QTest::keyClick(rig.bypassBox(), Qt::Key_Enter);
        QVERIFY(rig.dialog->isVisible());
        QTest::keyClick(rig.dialog.get(), Qt::Key_Return);
        QVERIFY(rig.dialog->isVisible());
        // Escape still closes the dialog; only Return and Enter are kept from it.
        QTest::keyClick(rig.bypassBox(), Qt::Key_Escape);
        QVERIFY(!rig.dialog->isVisible());
    }

    void reopensCentredAtTheFirstSize()
    {
        Rig rig;
        // Sized before the first show, because that is the size the dialog records.
        rig.dialog->resize(400, 300);
        rig.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.dialog.get()));
        const QSize first = rig.dialog->recordedSize().size();
        QCOMPARE(first, QSize(400, 300));
        rig.dialog->resize(700, 500);
        // A later resize does not touch the record, so closing can bring the first size back.
        QCOMPARE(rig.dialog->recordedSize().size(), first);
        rig.dialog->close();
        QCOMPARE(rig.dialog->size(), first);
        const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
        // Repeats the centring with QRect's whole-number arithmetic. On a 1920 by 1080 screen at
        // the origin the centre is (959, 539), and a 400 by 300 window gets its corner at (760,
        // 390).
        QRect expected(QPoint(0, 0), first);
        expected.moveCenter(centre);
        QCOMPARE(rig.dialog->pos(), expected.topLeft());
    }

    void closeButtonHidesAndTheControllerClosesIt()
    {
        Rig rig;
        bringWindowToFront(rig.dialog.get());
        QVERIFY(rig.dialog->isVisible());
        QTest::mouseClick(rig.dialog->closeButton(), Qt::LeftButton);
        QVERIFY(!rig.dialog->isVisible());
        // The close button ends the dialog as accepted, not as rejected.
        QCOMPARE(rig.dialog->result(), int(QDialog::Accepted));
        // Starts from a minimized window to show that bringing it to the front also restores it.
        rig.dialog->showMinimized();
        bringWindowToFront(rig.dialog.get());
        QVERIFY(!(rig.dialog->windowState() & Qt::WindowMinimized));
        QVERIFY(rig.dialog->isVisible());
        // The dialog was given this controller when it was built, so the controller can close it
        // along with its others.
        rig.model.closeAllDialogs();
        QVERIFY(!rig.dialog->isVisible());
    }

    void destroyingTheDialogHandsTheEditorBack()
    {
        Rig rig;
        // A QPointer turns null when its widget is deleted, so the check after the reset proves
        // that the editor survived the dialog.
        QPointer<QWidget> editor = rig.editor;
        rig.dialog.reset();
        QVERIFY(editor);
        // Without a parent the editor no longer depends on the dialog's widgets.
        QVERIFY(!editor->parent());
        // Its listeners are gone with it.
        rig.bypassBox()->click();
        // The link between the check box and its value belongs to the node's views, so it works
        // without the dialog.
        QCOMPARE(rig.bypass()->value(), 1);
        rig.model.closeAllDialogs(); // not registered any more
    }
};

QTEST_MAIN(TestAtkParamDialog)
#include "tst_atk_paramdialog.moc"
