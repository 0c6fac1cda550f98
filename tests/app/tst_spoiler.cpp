/*
 * Drives real Spoiler sections and checks the arrow, the help link, the body height and the height
 * animation that ties them together. The cases reach the inner widgets by object name through
 * partsOf, usually install a layout of three buttons, and wait for the animation to stop before
 * they compare final heights. Heights are compared as a collapsed height, measured before any
 * content is installed, plus the size hint of the content. Later cases cover content that grows
 * after it was measured, sections filled before they have a parent, and help links, where
 * ScriptedPrompt and a URL handler catch what would otherwise reach the user's desktop.
 */
#include "platform/ScriptedPrompt.h"
#include "widgets/LazyTabWidget.h"
#include "widgets/Spoiler.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Given to every section here and compared with the duration of each property animation, so the
// value a caller passes is shown to arrive. It is far below the 5000 ms limit of waitStopped.
constexpr int kAnimationMs = 300;

// Borrowed pointers to the children of one Spoiler, valid only while that Spoiler lives. A child
// whose object name is not found stays null.
struct Parts
{
    QToolButton* header = nullptr;
    QScrollArea* body = nullptr;
    QLabel* help = nullptr;
    QParallelAnimationGroup* animation = nullptr;
};

// The lookup depends on the four object names that the widget gives its children, so renaming one
// there makes the matching pointer null here.
Parts partsOf(Spoiler& s)
{
    Parts p;
    p.header = s.findChild<QToolButton*>(QStringLiteral("headerButton"));
    p.body = s.findChild<QScrollArea*>(QStringLiteral("bodyArea"));
    p.help = s.findChild<QLabel*>(QStringLiteral("helpLink"));
    p.animation = s.findChild<QParallelAnimationGroup*>(QStringLiteral("heightAnimation"));
    return p;
}

// A body of three buttons; returns the layout and the first button.
QVBoxLayout* makeContent(QPointer<QPushButton>* first)
{
    // Neither the layout nor the buttons have a parent yet. They get one when the layout is
    // installed in a section, so a caller has to hand the result to setContentLayout or they leak.
    auto* layout = new QVBoxLayout;
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(QStringLiteral("row %1").arg(i));
        if (i == 0)
            *first = b;
        layout->addWidget(b);
    }
    return layout;
}

// A section filled with three buttons, shown.
struct FilledSection
{
    // The order matters: the section is shown first and its collapsed height is read while it is
    // still empty. Installing the content then starts the opening animation, so a case that wants
    // final heights must call waitStopped first.
    explicit FilledSection(const QString& title) : spoiler(title, QString(), kAnimationMs)
    {
        spoiler.show();
        parts = partsOf(spoiler);
        collapsedHeight = spoiler.sizeHint().height();
        content = makeContent(&first);
        spoiler.setContentLayout(content);
    }
    Spoiler spoiler;
    Parts parts;
    int collapsedHeight = 0;
    QVBoxLayout* content = nullptr;
    // A QPointer turns null when the button is deleted, which lets the cases prove that folding
    // does not destroy the content.
    QPointer<QPushButton> first;
};

// Keeps the event loop turning while it polls, because the animation advances on timer events.
// Returns true at once if the group is already stopped and false after five seconds.
bool waitStopped(QParallelAnimationGroup* g)
{
    return QTest::qWaitFor([g] { return g->state() == QAbstractAnimation::Stopped; }, 5000);
}

} // namespace

class TestSpoiler : public QObject
{
    Q_OBJECT
public slots:
    // QDesktopServices calls this by name through the meta-object system, so it has to be a slot.
    // It is public because Qt Test runs private slots as test cases.
    void recordUrl(const QUrl& url) { m_openedUrls.append(url); }

private slots:
    void startsClosedWithRightArrow()
    {
        Spoiler s(QStringLiteral("Reverb"), QString(), kAnimationMs);
        const Parts p = partsOf(s);
        QVERIFY(p.header && p.body && p.help && p.animation);
        QCOMPARE(p.header->text(), QStringLiteral("Reverb"));
        QVERIFY(p.header->isCheckable());
        QVERIFY(!p.header->isChecked());
        QCOMPARE(p.header->arrowType(), Qt::RightArrow);
        QCOMPARE(p.body->maximumHeight(), 0);
        QCOMPARE(p.body->minimumHeight(), 0);
    }

    // With no help file the label is empty but still takes its grid cell. Column 2 stays free,
    // column 3 holds a widget, and the body starts in column 0 of the row below.
    void withoutHelpFileTheEmptyLabelStillHoldsColumnOne()
    {
        Spoiler s(QStringLiteral("Gain"), QString(), kAnimationMs);
        const Parts p = partsOf(s);
        auto* grid = qobject_cast<QGridLayout*>(s.layout());
        QVERIFY(grid);
        QVERIFY(p.help->text().isEmpty());
        QCOMPARE(grid->itemAtPosition(0, 0)->widget(), p.header);
        QCOMPARE(grid->itemAtPosition(0, 1)->widget(), p.help);
        QVERIFY(!grid->itemAtPosition(0, 2));
        QVERIFY(grid->itemAtPosition(0, 3)->widget());
        QCOMPARE(grid->itemAtPosition(1, 0)->widget(), p.body);
    }

    void helpLinkPointsIntoHelpdocBesideTheProgram()
    {
        Spoiler s(QStringLiteral("Virtual Bass"), QStringLiteral("VirtualBass.pdf"), kAnimationMs);
        const Parts p = partsOf(s);
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("helpdoc/VirtualBass.pdf"));
        QCOMPARE(p.help->text(), QStringLiteral("<a href='%1'>Help</a>").arg(path));
        // Fixed in both directions, so the link does not take the space that a wider header row
        // offers.
        QCOMPARE(p.help->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(p.help->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    }

    void settingContentOpensWithTheGivenDuration()
    {
        FilledSection f(QStringLiteral("Echo"));
        const Parts& p = f.parts;
        const int collapsed = f.collapsedHeight;
        const int contentHeight = f.content->sizeHint().height();
        QVERIFY(contentHeight > 0);

        QVERIFY(p.header->isChecked());
        QCOMPARE(p.header->arrowType(), Qt::DownArrow);
        // Checked before the event loop runs again, while the opening that setContentLayout
        // started cannot have finished yet.
        QCOMPARE(p.animation->state(), QAbstractAnimation::Running);
        QCOMPARE(p.animation->direction(), QAbstractAnimation::Forward);
        QCOMPARE(p.animation->animationCount(), 3);
        const QByteArray names[] = {"minimumHeight", "maximumHeight", "maximumHeight"};
        const QObject* targets[] = {&f.spoiler, &f.spoiler, p.body};
        // Animations 0 and 1 move the minimum and maximum height of the section, animation 2 the
        // maximum height of the body. With a collapsed height of 30 and content of 90, the first
        // two go from 30 to 120 and the last from 0 to 90. The order in the group has to match
        // names and targets.
        for (int i = 0; i < 3; ++i) {
            auto* a = qobject_cast<QPropertyAnimation*>(p.animation->animationAt(i));
            QVERIFY(a);
            QCOMPARE(a->duration(), kAnimationMs);
            QCOMPARE(a->propertyName(), names[i]);
            QCOMPARE(a->targetObject(), targets[i]);
            const int start = i < 2 ? collapsed : 0;
            QCOMPARE(a->startValue().toInt(), start);
            QCOMPARE(a->endValue().toInt(), start + contentHeight);
        }
        QVERIFY(waitStopped(p.animation));
        QCOMPARE(p.body->maximumHeight(), contentHeight);
        QCOMPARE(f.spoiler.maximumHeight(), collapsed + contentHeight);
        QVERIFY(f.first);
        // The layout sits directly on the scroll area, so the buttons become children of the area
        // itself.
        QCOMPARE(f.first->parentWidget(), p.body);
    }

    void foldsAndUnfoldsKeepingItsContent()
    {
        FilledSection f(QStringLiteral("Tone"));
        const Parts& p = f.parts;
        QVERIFY(waitStopped(p.animation));
        // Read only after the animation has stopped, as the height to which the second opening
        // must return.
        const int openHeight = p.body->maximumHeight();

        f.spoiler.setExpanded(false);
        QVERIFY(!p.header->isChecked());
        QCOMPARE(p.header->arrowType(), Qt::RightArrow);
        QCOMPARE(p.animation->state(), QAbstractAnimation::Running);
        // Folding plays the same group in reverse, so no second set of start and end values has to
        // be kept in step.
        QCOMPARE(p.animation->direction(), QAbstractAnimation::Backward);
        QVERIFY(waitStopped(p.animation));
        // Folding only takes the height away: the body shrinks to 0 while its layout and buttons
        // stay in place.
        QCOMPARE(p.body->maximumHeight(), 0);
        QVERIFY(f.first);
        QCOMPARE(p.body->layout(), f.content);

        p.header->click(); // the header itself unfolds it
        QCOMPARE(p.header->arrowType(), Qt::DownArrow);
        QCOMPARE(p.animation->direction(), QAbstractAnimation::Forward);
        QVERIFY(waitStopped(p.animation));
        QCOMPARE(p.body->maximumHeight(), openHeight);
        QVERIFY(f.first);
    }

    void expandingAnOpenSectionDoesNotRestart()
    {
        FilledSection f(QStringLiteral("DRC"));
        const Parts& p = f.parts;
        // The opening must be over before the spies are attached, or its own final state change
        // would be counted.
        QVERIFY(waitStopped(p.animation));
        QSignalSpy toggled(p.header, &QToolButton::toggled);
        // QSignalSpy can only record arguments whose type is registered, and stateChanged carries
        // two of this one.
        qRegisterMetaType<QAbstractAnimation::State>();
        QSignalSpy changed(p.animation, &QAbstractAnimation::stateChanged);
        f.spoiler.setExpanded(true);
        QCOMPARE(toggled.count(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(p.animation->state(), QAbstractAnimation::Stopped);
    }

    // A tab page made after the content was installed is taller than the one measured.
    void takesTheHeightOfAPageMadeLater_data()
    {
        // The tall page appears while the section is open, still opening or folded. All three rows
        // must end at the same heights.
        QTest::addColumn<QString>("when");
        QTest::newRow("open") << "open";
        QTest::newRow("while opening") << "opening";
        QTest::newRow("closed") << "closed";
    }
    void takesTheHeightOfAPageMadeLater()
    {
        QFETCH(QString, when);
        constexpr int kTall = 400;
        // Filled before it is shown, as the panels are.
        Spoiler s(QStringLiteral("DRC"), QString(), kAnimationMs);
        const Parts p = partsOf(s);
        // Taken while the section is still empty and serves as the base of every later sum.
        const int collapsed = s.sizeHint().height();
        auto* tabs = new LazyTabWidget;
        // A page is built by its function only when it is needed, so the first measurement sees
        // the small page alone.
        tabs->addLazyTab(QStringLiteral("small"), [] { return new QLabel(QStringLiteral("small")); });
        tabs->addLazyTab(QStringLiteral("tall"), [] {
            auto* page = new QWidget;
            page->setMinimumHeight(kTall);
            return page;
        });
        // The small page is made before the connection below, so the only page the section can
        // hear about is the tall one.
        tabs->ensureCurrentPage();
        connect(tabs, &LazyTabWidget::pageMade, &s, &Spoiler::refreshContentHeight);
        auto* layout = new QVBoxLayout;
        layout->addWidget(tabs);
        s.setContentLayout(layout);
        s.show();
        const int before = layout->sizeHint().height();
        // If the first page were already as tall as the second, the case would show nothing about
        // growth.
        QVERIFY(before < kTall);
        QVERIFY(before > 0);
        if (when == "opening")
            QCOMPARE(p.animation->state(), QAbstractAnimation::Running);
        else
            QVERIFY(waitStopped(p.animation));
        if (when == "closed") {
            s.setExpanded(false);
            QVERIFY(waitStopped(p.animation));
        }

        // Selecting the second tab builds the tall page, and pageMade then leads to
        // refreshContentHeight.
        tabs->setCurrentIndex(1);
        const int after = layout->sizeHint().height();
        // Strictly greater, because the tab bar adds its own height to the 400 of the page.
        QVERIFY(after > kTall);
        if (when == "closed") {
            // A page made while the section is folded must not push it open. The new height is
            // used at the next unfolding.
            QCOMPARE(p.body->maximumHeight(), 0);
            s.setExpanded(true);
        }
        QVERIFY(waitStopped(p.animation));
        QCOMPARE(p.body->maximumHeight(), after);
        QCOMPARE(s.maximumHeight(), collapsed + after);
        // Minimum and maximum are equal, which pins the section to its full height, so a
        // surrounding layout cannot squeeze it.
        QCOMPARE(s.minimumHeight(), collapsed + after);

        // Folding and unfolding again goes between the new heights.
        s.setExpanded(false);
        QVERIFY(waitStopped(p.animation));
        QCOMPARE(s.maximumHeight(), collapsed);
        s.setExpanded(true);
        QVERIFY(waitStopped(p.animation));
        QCOMPARE(s.maximumHeight(), collapsed + after);
    }

    // A page fills its sections apart and then moves them into itself.
    void filledApartOpensToItsContentWhereItIsShown()
    {
        // Measured on a throwaway section with the same title, because the one under test is
        // filled before it is ever laid out.
        const int collapsed = Spoiler(QStringLiteral("Echo"), QString(), kAnimationMs).sizeHint().height();
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        // Made on the heap without a parent. The page takes ownership when the section is added to
        // its column.
        auto* apart = new Spoiler(QStringLiteral("Echo"), QString(), kAnimationMs);
        const Parts p = partsOf(*apart);
        QPointer<QPushButton> first;
        QVBoxLayout* content = makeContent(&first);
        apart->setContentLayout(content);
        QVERIFY(p.header->isChecked());
        QCOMPARE(p.header->arrowType(), Qt::DownArrow);
        column->addWidget(apart);
        column->addStretch();
        page.show();
        // The section was filled before it had a parent, yet the opening must still be running
        // once the page is shown.
        QCOMPARE(p.animation->state(), QAbstractAnimation::Running);
        QVERIFY(waitStopped(p.animation));
        const int contentHeight = content->sizeHint().height();
        // A height of at least three buttons shows that all rows were measured, not an empty or
        // squeezed layout.
        QVERIFY(contentHeight >= 3 * first->sizeHint().height());
        QCOMPARE(p.body->maximumHeight(), contentHeight);
        QCOMPARE(apart->minimumHeight(), collapsed + contentHeight);
        QCOMPARE(apart->maximumHeight(), collapsed + contentHeight);
        QCOMPARE(p.header->styleSheet(), QStringLiteral("QToolButton { border: none; }"));
        QCOMPARE(p.body->styleSheet(), QStringLiteral("QScrollArea { background-color: white; border: none; }"));
        // Checked before the same QPointer is reused below for the buttons of the second section.
        QCOMPARE(first->parentWidget(), p.body);

        // Folded before it is first shown, it stays folded.
        QWidget other;
        auto* otherColumn = new QVBoxLayout(&other);
        auto* folded = new Spoiler(QStringLiteral("Echo"), QString(), kAnimationMs);
        folded->setContentLayout(makeContent(&first));
        folded->setExpanded(false);
        otherColumn->addWidget(folded);
        other.show();
        const Parts q = partsOf(*folded);
        QVERIFY(waitStopped(q.animation));
        QVERIFY(!q.header->isChecked());
        QCOMPARE(q.body->maximumHeight(), 0);
        // Compares the real height as well as the limits, so a folded section takes no extra room
        // in its page.
        QCOMPARE(folded->height(), collapsed);
        folded->setExpanded(true);
        QVERIFY(waitStopped(q.animation));
        // Both sections hold the same three buttons, so they must open to the same height.
        QCOMPARE(folded->maximumHeight(), apart->maximumHeight());
    }

    void replacingTheContentDeletesTheOldLayout()
    {
        Spoiler s(QStringLiteral("Noise gate"), QString(), kAnimationMs);
        QPointer<QPushButton> oldFirst;
        QPointer<QVBoxLayout> oldLayout = makeContent(&oldFirst);
        s.setContentLayout(oldLayout);
        QPointer<QPushButton> newFirst;
        QVBoxLayout* newLayout = makeContent(&newFirst);
        s.setContentLayout(newLayout);
        // Already null with no event loop turn in between, so the old layout is deleted directly.
        // Qt does not install a layout on a widget that still has one, so it has to be gone before
        // the new one goes in.
        QVERIFY(!oldLayout);
        QCOMPARE(partsOf(s).body->layout(), newLayout);
        QVERIFY(newFirst);
    }

    void missingHelpDocumentWarnsWithTheFullPath()
    {
        Spoiler s(QStringLiteral("Voice"), QStringLiteral("sonark-no-such-doc.pdf"), kAnimationMs);
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("helpdoc/sonark-no-such-doc.pdf"));
        // The warning is expected only for a missing file, so the precondition is checked first.
        QVERIFY(!QFile::exists(path));
        ScriptedPrompt prompt;
        // Emitting the label's own signal stands for a click on the link.
        emit partsOf(s).help->linkActivated(path);
        QCOMPARE(prompt.asks().size(), 1);
        QCOMPARE(prompt.asks().first().kind, Prompt::Kind::Warning);
        QCOMPARE(prompt.asks().first().title, QStringLiteral("file not exists"));
        QCOMPARE(prompt.asks().first().text,
                 QStringLiteral("document %1 not exists, check if your installation if complete").arg(path));
    }

    void presentHelpDocumentIsOpenedAsALocalFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString pdf = dir.filePath(QStringLiteral("Echo.pdf"));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The content does not matter, since the handler below records the URL and nothing reads
        // the file.
        f.write("%PDF-1.4\n");
        f.close();
        m_openedUrls.clear();
        // Sends file URLs to recordUrl, so that no document viewer starts on the machine running
        // the test.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "recordUrl");
        ScriptedPrompt prompt;
        Spoiler s(QStringLiteral("Echo"), pdf, kAnimationMs);
        emit partsOf(s).help->linkActivated(pdf);
        // Removed before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the handler installed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(m_openedUrls, QList<QUrl>{QUrl::fromLocalFile(pdf)});
        QVERIFY(prompt.asks().isEmpty());
    }

private:
    QList<QUrl> m_openedUrls;
};

QTEST_MAIN(TestSpoiler)
#include "tst_spoiler.moc"
