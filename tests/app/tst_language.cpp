// The Chinese catalogue built into the program: the language switch of the main window
// turns its menus, tabs, the work type's panel captions and dialog titles into Chinese,
// and back; texts without a Chinese entry stay as they are.
#include "support/WindowDeviceRig.h"

#include "app/AppStartup.h"
#include "app/MainWindow.h"
#include "app/MultiChannelForm.h"
#include "app/SelectChannelDialog.h"
#include "model/GlobalModel.h"
#include "widgets/ShellGlobals.h"

#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTranslator>
#include <QtTest>

#include <memory>

class TstLanguage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void catalogueLoadsFromTheResource();
    void switchToChineseAndBack();
    void chipNamesHaveEnglishNames();
    void proxyingTitleFollowsTheLanguage();

private:
    // Loaded once in initTestCase() and then used by every case. The application and
    // translatorList() may refer to it, so cleanupTestCase() takes it out of both before it is
    // destroyed.
    QTranslator m_translator;
};

void TstLanguage::initTestCase()
{
    QVERIFY(windowrig::controller());
    // The list is shared by the whole process; emptying it first leaves the catalogue loaded below
    // as the one the language switch works with.
    translatorList().clear();
    // An English system: the catalogue is loaded and listed, not installed.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // False is the expected answer for an English system, not a failure to load. That the
    // catalogue did load is checked in catalogueLoadsFromTheResource().
    QVERIFY(!setupLanguage(&m_translator, false));
}

void TstLanguage::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&m_translator);
    translatorList().clear();
}

void TstLanguage::catalogueLoadsFromTheResource()
{
    QVERIFY(QFile::exists(QStringLiteral(":/sonark.qm")));
    QVERIFY(!m_translator.isEmpty());
    // Asks the translator itself and not tr(), because the catalogue is not installed at this
    // point. The first argument is the context, so a text moved to another class needs its entry
    // moved with it.
    QCOMPARE(m_translator.translate("MainWindow", "Settings"), QStringLiteral("设置"));
    QCOMPARE(m_translator.translate("MultiChannelForm", "Start EQ"), QStringLiteral("启动 EQ"));
}

void TstLanguage::switchToChineseAndBack()
{
    auto w = std::make_unique<MainWindow>(QStringLiteral("eq,mic"), QString(), QString(), QString(), QString(),
                                          QString(), QString(), QString(), QString(), false, nullptr);
    QCOMPARE(w->startupOutcome(), MainWindow::StartupOutcome::Ready);
    auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    auto* fileMenu = w->findChild<QMenu*>(QStringLiteral("menuFile"));
    auto* help = w->findChild<QAction*>(QStringLiteral("actionHelp"));
    auto* form = w->findChild<MultiChannelForm*>();
    QVERIFY(tabs && fileMenu && help && form);
    auto* startEq = form->findChild<QPushButton*>(QStringLiteral("btnStartEQChannel"));
    const QString title = w->windowTitle();

    struct Texts
    {
        QString settings, type, file, help, startEq, formTab, dialogTitle;
    };
    // Captures the live widgets by reference, so each call reads what they show at that moment.
    // The dialog is made anew each time and shows the language in force at its construction, while
    // the window's widgets must change their texts in place.
    auto read = [&] {
        SelectChannelDialog dialog;
        return Texts{tabs->tabText(0),           tabs->tabText(1),
                     fileMenu->title(),          help->text(),
                     startEq->text(),            form->tabWidget()->tabText(0),
                     dialog.windowTitle()};
    };
    const Texts english = read();
    QCOMPARE(english.settings, QStringLiteral("Settings"));
    QCOMPARE(english.startEq, QStringLiteral("Start EQ"));

    w->findChild<QAction*>(QStringLiteral("actionChinese"))->trigger();
    // Qt passes a language change on to top-level windows as posted events, so the texts may still
    // be the old ones until the events have run.
    QApplication::processEvents();
    const Texts chinese = read();
    QCOMPARE(chinese.settings, QStringLiteral("设置"));
    QCOMPARE(chinese.type, QStringLiteral("多通道"));
    QCOMPARE(chinese.file, QStringLiteral("文件"));
    QCOMPARE(chinese.help, QStringLiteral("帮助"));
    QCOMPARE(chinese.startEq, QStringLiteral("启动 EQ"));
    QCOMPARE(chinese.formTab, QStringLiteral("通道"));
    QCOMPARE(chinese.dialogTitle, QStringLiteral("选择类型"));
    // The program's name and version are a fixed text.
    QCOMPARE(w->windowTitle(), title);

    w->findChild<QAction*>(QStringLiteral("actionEnglish"))->trigger();
    QApplication::processEvents();
    // Compared with the first reading instead of literals, which also covers the texts whose
    // English wording is not spelled out in this test.
    const Texts back = read();
    QCOMPARE(back.settings, english.settings);
    QCOMPARE(back.type, english.type);
    QCOMPARE(back.file, english.file);
    QCOMPARE(back.help, english.help);
    QCOMPARE(back.startEq, english.startEq);
    QCOMPARE(back.formTab, english.formTab);
    QCOMPARE(back.dialogTitle, english.dialogTitle);
}

// On an English interface every Chinese mode name and tip of the shipped chip
// configurations is shown in English.
void TstLanguage::chipNamesHaveEnglishNames()
{
    GlobalModel* model = GlobalModel::instance();
    model->loadReverseTranslations();
    // Covers the ideographs U+4E00 to U+9FFF only. Full-width punctuation lies outside, so a text
    // counts as Chinese by its characters and not by its brackets or commas.
    const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
    int checked = 0;
    for (const char* folder : {":/res/eqconfigs", ":/res/effconfigs"}) {
        const QDir dir(QString::fromLatin1(folder));
        const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files);
        QVERIFY2(!files.isEmpty(), folder);
        for (const QString& name : files) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Qt's JSON calls give empty objects and arrays for anything absent, so a file of
            // another shape adds no texts and raises no error here; the count at the end guards
            // against that.
            const QJsonObject data = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("data")).toObject();
            QStringList texts;
            for (const QJsonValue& mode : data.value(QLatin1String("modes")).toArray())
                texts << mode.toObject().value(QLatin1String("name")).toString();
            for (const QJsonValue& group : data.value(QLatin1String("eq_groups")).toArray())
                texts << group.toObject().value(QLatin1String("tips")).toString();
            for (const QString& text : texts) {
                if (!text.contains(chinese))
                    continue;
                // The wording of the result is not checked, only that no ideograph is left. A name
                // translated in part still fails, and the message gives the file and the Chinese
                // text.
                const QString english = model->reverseTranslate(text);
                QVERIFY2(!english.contains(chinese), qPrintable(name + QStringLiteral(": ") + text));
                ++checked;
            }
        }
    }
    // Without this the test would pass if no Chinese text had been found at all, for example after
    // a key was renamed.
    QVERIFY(checked > 0);
}

// The window title's proxy mark is translated; the program's name and version are not.
void TstLanguage::proxyingTitleFollowsTheLanguage()
{
    windowrig::Rig rig(QStringLiteral("eff"), 6);
    QVERIFY(rig.openWindow());
    MainWindow* w = rig.window();
    // Taken from the program, so a new version number does not break the comparisons.
    const QString base = MainWindow::baseTitle();
    QCOMPARE(w->windowTitle(), base + QStringLiteral(" (Proxying)"));
    w->findChild<QAction*>(QStringLiteral("actionChinese"))->trigger();
    QApplication::processEvents();
    // The whole suffix is translated, including the leading blank and the brackets: the Chinese
    // form has full-width brackets and no blank.
    QCOMPARE(w->windowTitle(), base + QStringLiteral("（代理中）"));
    // Going back checks that the mark is put together anew from the base title, not added to the
    // Chinese one, and leaves the application in English for whatever runs next.
    w->findChild<QAction*>(QStringLiteral("actionEnglish"))->trigger();
    QApplication::processEvents();
    QCOMPARE(w->windowTitle(), base + QStringLiteral(" (Proxying)"));
}

QTEST_MAIN(TstLanguage)
#include "tst_language.moc"
