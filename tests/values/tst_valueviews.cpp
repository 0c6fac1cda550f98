/*
 * Drives integer and real values through real Qt widgets (spin box over slider, check box, combo
 * box) and checks what ends up in the value, what the widgets show and what gets announced. A
 * typical test builds a Bench, creates a value in its registry, places a view of that value and
 * attaches an Announcements counter just before the action under test. Setting a value in code
 * must count as a change but not as an edit, while an accepted widget action counts as both. Tests
 * that send keys, mouse or wheel call Bench::show() after placing the views. Later tests take
 * views and widgets away in either order, and the last one copies numbers between values.
 */
#include "platform/UiScale.h"
#include "values/CheckBoxValueView.h"
#include "values/ComboBoxView.h"
#include "values/CopyValueVisitor.h"
#include "values/DoubleValue.h"
#include "values/DoubleValueView.h"
#include "values/IntValue.h"
#include "values/IntValueView.h"
#include "values/MyStyle.h"
#include "values/ValueRegistry.h"
#include "values/ValueViewFactory.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionSlider>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

#include <functional>
#include <limits>
#include <memory>

namespace {

// Counts what a value announces: changes (any source) and user edits.
struct Announcements
{
    // The listeners capture this and nothing here removes them, so a counter must not be copied or
    // moved, and its value must not announce once the counter is gone. Counting starts at
    // construction, so create it after the setup steps.
    explicit Announcements(Value* value)
    {
        value->addListener([this](Value*) { ++changes; });
        value->addEditListener([this](Value*) { ++edits; });
    }
    int changes = 0;
    int edits = 0;
};

// A registry and a shown window whose layout takes every view's widget, so the
// widgets have an owner and can receive input.
struct Bench
{
    Bench()
    {
        page = new QWidget;
        column = new QVBoxLayout(page);
        // The scroll area takes ownership of the page, and the page owns its layout, so neither
        // pointer is deleted by hand.
        window.setWidget(page);
        // The page follows the viewport's size but still respects its own minimum height, which
        // show() relies on to make it scroll.
        window.setWidgetResizable(true);
        window.resize(320, 200);
    }
    template <class View>
    View* place(View* view)
    {
        // Adding to the column makes the widget a child of the page, so it dies with the window.
        // The view object itself is not owned here. The same pointer comes back, so creating and
        // placing fit in one expression.
        column->addWidget(view->widget());
        return view;
    }
    // An integer view (0 to 100) or a real view (0 to 100, one decimal) of a
    // value holding initial.
    struct Number
    {
        Value* value = nullptr;
        QAbstractSpinBox* spinBox = nullptr;
        QSlider* slider = nullptr;
        // Reads the current number as a double for both kinds. The lambda keeps the typed pointer,
        // because the shared Value pointer is used here for announcements and drag state, not for
        // the number.
        std::function<double()> read;
    };
    Number placeNumber(bool real, double initial)
    {
        Number n;
        if (real) {
            DoubleValue* d = createDoubleValue(&registry, initial);
            // Step 1 and one decimal, so this slider runs from 0 to 1000 where the integer one
            // runs from 0 to 100. Tests that use both kinds should compare read(), not slider
            // positions.
            DoubleValueView* view = place(createDoubleValueView(&registry, d, 0, 100, 1, 1));
            n = {d, view->spinBox(), view->slider(), [d] { return d->value(); }};
        } else {
            // The cast drops any fraction, so pass a whole initial number if both kinds are to
            // start equal.
            IntValue* i = createIntValue(&registry, int(initial));
            IntValueView* view = place(createIntValueView(&registry, i, 0, 100));
            n = {i, view->spinBox(), view->slider(), [i] { return double(i->value()); }};
        }
        return n;
    }

    // Call it once, after the last place(): the stretch goes to the end of the column, and a view
    // added later would land below it. Waiting for exposure matters because keys and mouse events
    // need a window that is really on screen.
    void show()
    {
        column->addStretch(); // the views stay at the top, in sight
        page->setMinimumHeight(2000); // taller than the window: the page can scroll
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Declared before the window and so destroyed after it: on the way out the widgets go first,
    // while the registry still exists.
    ValueRegistry registry;
    QScrollArea window;
    QWidget* page = nullptr;
    QVBoxLayout* column = nullptr;
};

// The wheel as the platform delivers it: spontaneous, so Qt hands an ignored
// event on to the parents.
void turnWheel(QWidget* target)
{
    const QPoint pos = target->rect().center();
    // The pixel delta is left empty and the angle delta is -120, one standard wheel notch towards
    // the user, which scrolls a page down.
    QWheelEvent event(QPointF(pos), QPointF(target->mapToGlobal(pos)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Despite its name, the helper marks any QEvent as spontaneous, not just key events.
    QSpontaneKeyEvent::setSpontaneous(&event);
    // Calls notify() directly because QCoreApplication::sendEvent() would clear the spontaneous
    // flag just set.
    qApp->notify(target, &event);
}

// Asks the slider's own style where the handle is, since its place depends on style, range and
// width. The result is in slider coordinates, so callers map it to the window before sending mouse
// events. The option is filled by hand because QSlider's initStyleOption() is protected.
QPoint handleCentre(QSlider* slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    // The handle rectangle follows from this position within the minimum and maximum above. Left
    // at the option's defaults, it would not match the handle on screen.
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
        .center();
}

// Replaces the spin box's text by typing, without finishing the edit.
void typeInto(QAbstractSpinBox* spin, const QString& text)
{
    spin->setFocus();
    // The line edit inside a spin box is reachable only through a protected accessor, so it is
    // looked up as a child. Selecting all makes the first key replace the old text: typing 42 over
    // 5 gives 42, not 542.
    spin->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(spin, text);
}

// Return finishes the edit, the moment at which a spin box without keyboard tracking reports its
// new number.
void typeAndEnter(QAbstractSpinBox* spin, const QString& text)
{
    typeInto(spin, text);
    QTest::keyClick(spin, Qt::Key_Return);
}

// Shared rows for tests that must hold for both kinds. A test's _data slot calls this, and the
// test passes the fetched flag to Bench::placeNumber().
void numberKinds()
{
    QTest::addColumn<bool>("real");
    QTest::newRow("int") << false;
    QTest::newRow("double") << true;
}

} // namespace

// QtTest runs each private slot as a test, once per row when a slot of the same name ending in
// _data supplies rows. Tests build their own registry and widgets, so they can run alone or in any
// order. Process-wide state such as the UI scale must be put back by the test that changes it.
class TestValueViews : public QObject
{
    Q_OBJECT
private slots:
    void doubleSliderScale_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("sliderMin");
        QTest::addColumn<int>("sliderMax");
        QTest::addColumn<int>("sliderPos");
        // A slider position is the value times ten to the number of decimals, with the fraction
        // cut off: 0.125 x 100 = 12.5 gives 12, and the ends -18 and 18 give -1800 and 1800.
        QTest::newRow("2-decimals-gain-range") << 2 << -18.0 << 18.0 << 0.125 << -1800 << 1800 << 12;
        // -12.5 must become -12. Rounding down would give -13, so this row tells truncation from
        // floor.
        QTest::newRow("negative-truncates-toward-zero") << 2 << -18.0 << 18.0 << -0.125 << -1800 << 1800 << -12;
        QTest::newRow("1-decimal") << 1 << 0.0 << 10.0 << 2.57 << 0 << 100 << 25;
        QTest::newRow("0-decimals") << 0 << -5.0 << 5.0 << 3.9 << -5 << 5 << 3;
        QTest::newRow("3-decimals") << 3 << -1.5 << 1.5 << 0.0125 << -1500 << 1500 << 12;
        // The ends are cut the same way: -0.125 and 0.125 give -12 and 12, so the slider covers
        // only -0.12 to 0.12 while the value 0.1 sits at 10.
        QTest::newRow("range-ends-truncate") << 2 << -0.125 << 0.125 << 0.1 << -12 << 12 << 10;
    }
    void doubleSliderScale()
    {
        QFETCH(int, decimals);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, value);
        QFETCH(int, sliderMin);
        QFETCH(int, sliderMax);
        QFETCH(int, sliderPos);
        Bench bench;
        DoubleValue* v = createDoubleValue(&bench.registry, value);
        DoubleValueView* view = bench.place(createDoubleValueView(&bench.registry, v, min, max, 0.1, decimals));
        QCOMPARE(view->slider()->minimum(), sliderMin);
        QCOMPARE(view->slider()->maximum(), sliderMax);
        QCOMPARE(view->slider()->value(), sliderPos);
        QCOMPARE(view->spinBox()->decimals(), decimals);
    }

    void doubleSliderPositionSetsValue_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("expected");
        // The way back divides by the same power of ten: 1234 / 100 = 12.34 with two decimals, -75
        // / 10 = -7.5 with one.
        QTest::newRow("2-decimals") << 2 << 1234 << 12.34;
        QTest::newRow("1-decimal-negative") << 1 << -75 << -7.5;
        QTest::newRow("0-decimals") << 0 << 7 << 7.0;
    }
    void doubleSliderPositionSetsValue()
    {
        QFETCH(int, decimals);
        QFETCH(int, position);
        QFETCH(double, expected);
        Bench bench;
        DoubleValue* v = createDoubleValue(&bench.registry, 0.0);
        DoubleValueView* view = bench.place(createDoubleValueView(&bench.registry, v, -100, 100, 1, decimals));
        Announcements heard(v);
        // Moving the slider without holding it down is a complete edit at once. The spin box has
        // to follow without reporting back, or the counts below would be 2 instead of 1.
        view->slider()->setValue(position);
        QCOMPARE(v->value(), expected);
        QCOMPARE(view->spinBox()->value(), expected);
        QCOMPARE(heard.changes, 1);
        QCOMPARE(heard.edits, 1);
    }

    void doubleSetRangeScalesTheSlider()
    {
        Bench bench;
        DoubleValue* v = createDoubleValue(&bench.registry, 0.0);
        DoubleValueView* view = bench.place(createDoubleValueView(&bench.registry, v, -18, 18, 0.5, 2));
        // The new range must rescale the slider with the view's two decimals: -6.257 x 100 =
        // -625.7 is cut to -625, and 6.5 becomes 650.
        view->setRange(-6.257, 6.5);
        QCOMPARE(view->spinBox()->maximum(), 6.5);
        QCOMPARE(view->slider()->minimum(), -625);
        QCOMPARE(view->slider()->maximum(), 650);
    }

    // A number no slider position holds (set in code; an image refuses it) is shown
    // clamped, never cast as it is.
    void numbersBeyondTheSliderAreShownClamped_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("sliderPos");
        QTest::addColumn<double>("shown");
        QTest::newRow("-7.6e39") << -7.6e39 << -2000 << -20.0;
        QTest::newRow("3.4e38") << 3.4e38 << 2000 << 20.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 2000 << 20.0;
        // 3.0e7 fits an int by itself, but times 100 it is 3.0e9, above the 32-bit limit of
        // 2147483647. The limit therefore has to be applied before the scaled number is cast.
        QTest::newRow("just beyond an int") << 3.0e7 << 2000 << 20.0;
    }
    void numbersBeyondTheSliderAreShownClamped()
    {
        QFETCH(double, value);
        QFETCH(int, sliderPos);
        QFETCH(double, shown);
        Bench bench;
        DoubleValue* v = createDoubleValue(&bench.registry, 0.0);
        DoubleValueView* view = bench.place(createDoubleValueView(&bench.registry, v, -20, 20, 0.01, 2));
        v->setValue(value);
        QCOMPARE(view->slider()->value(), sliderPos);
        QCOMPARE(view->spinBox()->value(), shown);
        // NaN reaches the slider as a position inside its range.
        v->setValue(std::numeric_limits<double>::quiet_NaN());
        // Comparisons with NaN are false, so it can slip through a plain min/max clamp. Only the
        // range is checked, which leaves open which position inside it is shown.
        QVERIFY(view->slider()->value() >= -2000 && view->slider()->value() <= 2000);
    }

    // A value given a range refuses a decoded number outside it or no number at all; a
    // wider range only adds; a value without one refuses only what is no number.
    void decodedNumbersOutsideTheRangeAreRefused()
    {
        Bench bench;
        DoubleValue* v = createDoubleValue(&bench.registry, 25.0);
        v->setByteSize(4);
        v->setRange(-20.0, 20.0);
        // The default of 25 lies outside -20 to 20. Widening with the default as both bounds makes
        // it acceptable, as the second check below shows.
        v->widenRange(v->defaultValue(), v->defaultValue());
        // Packs a float into its four bytes in the machine's own byte order. The temporary array
        // lives until the end of the full expression, so constData() stays valid for the call but
        // must not be stored.
        const auto f32 = [](float x) { return QByteArray(reinterpret_cast<const char*>(&x), 4); };
        // parsedSize() answers with the bytes a number would take, 4 when accepted and 0 when
        // refused.
        QCOMPARE(v->parsedSize(f32(20.0f).constData(), 4, 0), 4);
        QCOMPARE(v->parsedSize(f32(25.0f).constData(), 4, 0), 4); // the default
        QCOMPARE(v->parsedSize(f32(-20.5f).constData(), 4, 0), 0);
        QCOMPARE(v->parsedSize(f32(std::numeric_limits<float>::quiet_NaN()).constData(), 4, 0), 0);
        // parse() is the call that would store the number. A refusal must return 0 and also leave
        // the old 25 in place, which the next check confirms.
        QCOMPARE(v->parse(f32(-7.5e37f).constData(), 4, 0), 0);
        QCOMPARE(v->value(), 25.0);
        // A float32 field takes its own rounding of a bound.
        v->widenRange(-40.0, 0.1);
        QCOMPARE(v->parsedSize(f32(0.1f).constData(), 4, 0), 4);
        QCOMPARE(v->parsedSize(f32(-40.0f).constData(), 4, 0), 4);
        // 20 lies above the 0.1 just passed as upper bound, so accepting it shows that widening
        // never pulls an earlier bound in.
        QCOMPARE(v->parsedSize(f32(20.0f).constData(), 4, 0), 4);
        // A view's range does not bound what an image brings.
        DoubleValue* open = createDoubleValue(&bench.registry, 0.0);
        open->setByteSize(4);
        bench.place(createDoubleValueView(&bench.registry, open, -1, 1, 0.1, 1));
        // 3.0e38 is far outside the view's -1 to 1 but still a finite float, so it passes.
        // Infinity in the next check is refused although this value was given no range.
        QCOMPARE(open->parsedSize(f32(3.0e38f).constData(), 4, 0), 4);
        QCOMPARE(open->parsedSize(f32(std::numeric_limits<float>::infinity()).constData(), 4, 0), 0);
    }

    void intViewBuildsSpinBoxOverSlider()
    {
        setUiScale(1.5);
        Bench bench;
        IntValue* v = createIntValue(&bench.registry, 42);
        IntValueView* view = bench.place(createIntValueView(&bench.registry, v, -100, 100));
        // Put back before the first check, because a failing QCOMPARE leaves the function at once
        // and would carry the scale of 1.5 into later tests. The slider height checked below
        // therefore has to have been fixed while the view was built.
        setUiScale(1.0);
        QCOMPARE(v->view(), view);
        QCOMPARE(view->spinBox()->value(), 42);
        QCOMPARE(view->slider()->value(), 42);
        QCOMPARE(view->spinBox()->minimum(), -100);
        QCOMPARE(view->slider()->maximum(), 100);
        QCOMPARE(view->slider()->singleStep(), 1);
        QCOMPARE(view->slider()->orientation(), Qt::Horizontal);
        QCOMPARE(view->slider()->maximumHeight(), 12); // 8 x 1.5
        auto* layout = qobject_cast<QVBoxLayout*>(view->widget()->layout());
        QVERIFY(layout);
        QCOMPARE(layout->itemAt(0)->widget(), view->spinBox());
        QCOMPARE(layout->itemAt(1)->widget(), view->slider());
        QCOMPARE(layout->spacing(), 0);
        QCOMPARE(layout->contentsMargins(), QMargins(0, 5, 0, 5));
    }

    void slidersShareOneStyleThatJumpsOnAnyButton()
    {
        Bench bench;
        IntValueView* a = createIntValueView(&bench.registry, createIntValue(&bench.registry, 0), 0, 10);
        DoubleValueView* b = createDoubleValueView(&bench.registry, createDoubleValue(&bench.registry, 0), 0, 1, 0.1, 1);
        bench.place(a);
        bench.place(b);
        QCOMPARE(a->slider()->style(), MyStyle::instance());
        QCOMPARE(b->slider()->style(), MyStyle::instance());
        // The base must be the same kind of style as the application's but a separate object: a
        // proxy style takes ownership of its base, so it must not be handed the one the
        // application owns.
        QCOMPARE(MyStyle::instance()->baseStyle()->objectName(), qApp->style()->objectName());
        QVERIFY(MyStyle::instance()->baseStyle() != qApp->style());
        QCOMPARE(MyStyle::instance()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons),
                 int(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton));
        // Only the buttons that jump are widened. The hint for paging buttons has to pass through
        // from the base unchanged.
        QCOMPARE(MyStyle::instance()->styleHint(QStyle::SH_Slider_PageSetButtons),
                 qApp->style()->styleHint(QStyle::SH_Slider_PageSetButtons));
    }

    void programmaticUpdateAnnouncesNoEdit()
    {
        Bench bench;
        IntValue* i = createIntValue(&bench.registry, 1);
        DoubleValue* d = createDoubleValue(&bench.registry, 1.0);
        IntValue* c = createIntValue(&bench.registry, 0);
        IntValue* k = createIntValue(&bench.registry, 0);
        IntValueView* iv = bench.place(createIntValueView(&bench.registry, i, 0, 100));
        DoubleValueView* dv = bench.place(createDoubleValueView(&bench.registry, d, -18, 18, 0.1, 2));
        CheckBoxValueView* cv = bench.place(createCheckBoxValueView(&bench.registry, c));
        ComboBoxView* kv = bench.place(createComboBoxView(&bench.registry, k, {"a", "b", "c"}, {0, 2, 4}));
        // The spies watch the widgets' own signals. The widgets must show the new numbers without
        // emitting, because a signal during an update would look like a user edit and be written
        // back to the value.
        QSignalSpy spins[] = {{iv->spinBox(), QOverload<int>::of(&QSpinBox::valueChanged)},
                              {iv->slider(), &QSlider::valueChanged},
                              {dv->spinBox(), QOverload<double>::of(&QDoubleSpinBox::valueChanged)},
                              {dv->slider(), &QSlider::valueChanged},
                              {cv->checkBox(), &QCheckBox::toggled},
                              {kv->comboBox(), QOverload<int>::of(&QComboBox::currentIndexChanged)}};
        Announcements hi(i), hd(d), hc(c), hk(k);

        i->setValue(77);
        d->setValue(-3.25);
        // 9 is neither 0 nor 1: any non-zero number shows as checked, and showing it must not turn
        // the value into 1.
        c->setValue(9);
        k->setValue(4);

        QCOMPARE(iv->spinBox()->value(), 77);
        QCOMPARE(iv->slider()->value(), 77);
        QCOMPARE(dv->spinBox()->value(), -3.25);
        QCOMPARE(dv->slider()->value(), -325);
        QVERIFY(cv->checkBox()->isChecked());
        QCOMPARE(kv->comboBox()->currentIndex(), 2);
        for (const QSignalSpy& spy : spins)
            QCOMPARE(spy.count(), 0);
        for (const Announcements* h : {&hi, &hd, &hc, &hk}) {
            QCOMPARE(h->changes, 1);
            QCOMPARE(h->edits, 0);
        }
    }

    void steppingTheSpinBoxIsOneEdit()
    {
        Bench bench;
        IntValue* v = createIntValue(&bench.registry, 10);
        IntValueView* view = bench.place(createIntValueView(&bench.registry, v, 0, 100));
        Announcements heard(v);
        // The step goes from spin box to value to slider. If the slider's update came back as an
        // edit of its own, the counts would exceed one.
        view->spinBox()->stepUp();
        QCOMPARE(v->value(), 11);
        QCOMPARE(view->slider()->value(), 11);
        QCOMPARE(heard.changes, 1);
        QCOMPARE(heard.edits, 1);
    }

    void typingChangesNothingUntilEnter_data() { numberKinds(); }
    void typingChangesNothingUntilEnter()
    {
        QFETCH(bool, real);
        Bench bench;
        const Bench::Number n = bench.placeNumber(real, 5);
        bench.show();
        Announcements heard(n.value);
        // With tracking on, typing 42 would report 4 first and then 42. With it off, the
        // intermediate number never reaches the value.
        QVERIFY(!n.spinBox->keyboardTracking());
        typeInto(n.spinBox, QStringLiteral("42"));
        QCOMPARE(heard.changes, 0);
        QCOMPARE(n.read(), 5.0);
        QTest::keyClick(n.spinBox, Qt::Key_Return);
        QCOMPARE(n.read(), 42.0);
        QCOMPARE(heard.changes, 1);
        QCOMPARE(heard.edits, 1);
    }

    void validatorRefusesTypedText()
    {
        Bench bench;
        IntValue* i = createIntValue(&bench.registry, 4);
        DoubleValue* d = createDoubleValue(&bench.registry, 0.5);
        IntValueView* iv = bench.place(createIntValueView(&bench.registry, i, 0, 100));
        DoubleValueView* dv = bench.place(createDoubleValueView(&bench.registry, d, 0, 10, 0.1, 2));
        // Both validators refuse numbers that the spin box ranges allow, so a refusal below can
        // come only from them and not from the range.
        iv->setValidator([](int v) { return v % 2 == 0; });
        dv->setValidator([](double x) { return x <= 1.0; });
        bench.show();
        Announcements hi(i), hd(d);

        typeAndEnter(iv->spinBox(), QStringLiteral("7"));
        typeAndEnter(dv->spinBox(), QStringLiteral("1.5"));
        QCOMPARE(i->value(), 4);
        QCOMPARE(iv->spinBox()->value(), 4);
        QCOMPARE(d->value(), 0.5);
        QCOMPARE(dv->spinBox()->value(), 0.5);

        iv->slider()->setValue(9);
        // Position 250 stands for 2.5 at two decimals, above the validator's limit of 1.0. The
        // slider must return to 50, the position of the 0.5 still held.
        dv->slider()->setValue(250);
        QCOMPARE(i->value(), 4);
        QCOMPARE(iv->slider()->value(), 4);
        QCOMPARE(d->value(), 0.5);
        QCOMPARE(dv->slider()->value(), 50);
        for (const Announcements* h : {&hi, &hd}) {
            QCOMPARE(h->changes, 0);
            QCOMPARE(h->edits, 0);
        }

        // An accepted number after the refusals shows that the view still takes input, and that
        // the earlier attempts left no edit behind in the count.
        typeAndEnter(iv->spinBox(), QStringLiteral("8"));
        QCOMPARE(i->value(), 8);
        QCOMPARE(hi.edits, 1);
    }

    void sliderDragIsOneEditAtRelease_data() { numberKinds(); }
    void sliderDragIsOneEditAtRelease()
    {
        QFETCH(bool, real);
        Bench bench;
        const Bench::Number n = bench.placeNumber(real, 0);
        QSlider* slider = n.slider;
        Value* value = n.value;
        bench.show();
        Announcements heard(value);
        // Mouse events go to the native window rather than to the slider, so Qt picks the
        // receiving widget itself, as it does for real input. Positions must therefore be in
        // window coordinates.
        QWindow* window = bench.window.windowHandle();
        const QPoint handle = slider->mapTo(&bench.window, handleCentre(slider));
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, handle);
        // Pressing right on the handle does not move it, so nothing is announced yet.
        QCOMPARE(heard.changes, 0);
        for (int dx = 20; dx <= 100; dx += 20)
            QTest::mouseMove(window, handle + QPoint(dx, 0));
        QVERIFY(value->sliderDragging());
        // Five moves of 20 pixels should each shift the number, but how far depends on style and
        // width, so the bound is loose. What matters is that changes are announced during the drag
        // while the edit waits for the release.
        QVERIFY(heard.changes >= 3);
        QCOMPARE(heard.edits, 0);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, handle + QPoint(100, 0));
        QCOMPARE(heard.edits, 1);
        QVERIFY(!value->sliderDragging());
        QVERIFY(n.read() > 0);
    }

    void clickOnTheGrooveJumpsThereWithAnyButton_data()
    {
        QTest::addColumn<int>("buttonCode");
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("right") << int(Qt::RightButton);
        QTest::newRow("middle") << int(Qt::MiddleButton);
    }
    void clickOnTheGrooveJumpsThereWithAnyButton()
    {
        QFETCH(int, buttonCode);
        const auto button = Qt::MouseButton(buttonCode);
        Bench bench;
        IntValue* v = createIntValue(&bench.registry, 0);
        QSlider* slider = bench.place(createIntValueView(&bench.registry, v, 0, 100))->slider();
        bench.show();
        Announcements heard(v);
        QWindow* window = bench.window.windowHandle();
        // Three quarters along the groove is well clear of the handle, which starts at 0. A page
        // step would move only part of the way, 10 with QSlider's default, so a result above 50
        // proves a jump to the click.
        const QPoint nearEnd = slider->mapTo(&bench.window, QPoint(slider->width() * 3 / 4, slider->height() / 2));
        QTest::mousePress(window, button, Qt::NoModifier, nearEnd);
        QTest::mouseRelease(window, button, Qt::NoModifier, nearEnd);
        QVERIFY2(v->value() > 50, qPrintable(QString::number(v->value())));
        QCOMPARE(heard.edits, 1);
    }

    void wheelOverAViewScrollsThePageInstead()
    {
        Bench bench;
        IntValue* i = createIntValue(&bench.registry, 50);
        DoubleValue* d = createDoubleValue(&bench.registry, 5.0);
        IntValue* k = createIntValue(&bench.registry, 2);
        IntValueView* iv = bench.place(createIntValueView(&bench.registry, i, 0, 100));
        DoubleValueView* dv = bench.place(createDoubleValueView(&bench.registry, d, 0, 10, 0.5, 1));
        ComboBoxView* kv = bench.place(createComboBoxView(&bench.registry, k, {"a", "b", "c"}, {0, 2, 4}));
        bench.show();
        Announcements hi(i), hd(d), hk(k);
        QScrollBar* bar = bench.window.verticalScrollBar();
        const QList<QWidget*> targets = {iv->spinBox(), iv->slider(), dv->spinBox(), dv->slider(), kv->comboBox()};
        for (QWidget* target : targets) {
            // Back to the top each time, so every target has to scroll the page by itself and
            // cannot pass on the movement of the one before.
            bar->setValue(0);
            turnWheel(target);
            QVERIFY2(bar->value() > 0, target->metaObject()->className());
        }
        QCOMPARE(i->value(), 50);
        QCOMPARE(d->value(), 5.0);
        QCOMPARE(k->value(), 2);
        QCOMPARE(iv->spinBox()->value(), 50);
        QCOMPARE(kv->comboBox()->currentIndex(), 1);
        for (const Announcements* h : {&hi, &hd, &hk})
            QCOMPARE(h->changes + h->edits, 0);
    }

    void comboShowsTheItemOfTheCode_data()
    {
        QTest::addColumn<QVector<int>>("codes");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("index");
        QTest::newRow("second-code") << QVector<int>{0, 2, 4} << 2 << 1;
        // The value starts at the last code, 4, so index 2 is current. No item has code 3, and the
        // combo box stays at 2 rather than going blank.
        QTest::newRow("no-match-keeps-current") << QVector<int>{0, 2, 4} << 3 << 2;
        // Code 1 belongs to items 0 and 2. The value already starts at 1 here, so the index check
        // right after creation is the one that first tells the last match from the first.
        QTest::newRow("last-match-wins") << QVector<int>{1, 5, 1} << 1 << 2;
    }
    void comboShowsTheItemOfTheCode()
    {
        QFETCH(QVector<int>, codes);
        QFETCH(int, value);
        QFETCH(int, index);
        Bench bench;
        IntValue* v = createIntValue(&bench.registry, codes.last());
        ComboBoxView* view = bench.place(createComboBoxView(&bench.registry, v, {"x", "y", "z"},
                                                            std::vector<int>(codes.begin(), codes.end())));
        QCOMPARE(view->comboBox()->currentIndex(), 2);
        v->setValue(value);
        QCOMPARE(view->comboBox()->currentIndex(), index);
    }

    void choosingAnItemWritesItsCode()
    {
        Bench bench;
        IntValue* v = createIntValue(&bench.registry, 0);
        ComboBoxView* view = bench.place(createComboBoxView(&bench.registry, v, {"off", "low", "high"}, {0, 2, 4}));
        Announcements heard(v);
        // Item 2 carries code 4, so the check below tells a written code from a written index.
        view->comboBox()->setCurrentIndex(2);
        QCOMPARE(v->value(), 4);
        QCOMPARE(heard.edits, 1);
    }

    void comboUsesTheShorterOfTextsAndCodes_data()
    {
        QTest::addColumn<int>("texts");
        QTest::addColumn<int>("codes");
        QTest::newRow("more-texts") << 4 << 2;
        QTest::newRow("more-codes") << 2 << 4;
        QTest::newRow("no-codes") << 3 << 0;
    }
    void comboUsesTheShorterOfTextsAndCodes()
    {
        QFETCH(int, texts);
        QFETCH(int, codes);
        std::vector<QString> t;
        std::vector<int> c;
        for (int n = 0; n < texts; ++n)
            t.push_back(QString::number(n));
        for (int n = 0; n < codes; ++n)
            c.push_back(10 * n);
        Bench bench;
        // 7 is not among the codes 0, 10, 20 and so on, so it can survive only if nothing was
        // written, as expected for the empty combo box.
        IntValue* v = createIntValue(&bench.registry, 7);
        ComboBoxView* view = bench.place(createComboBoxView(&bench.registry, v, t, c));
        const int shorter = qMin(texts, codes);
        QCOMPARE(view->comboBox()->count(), shorter);
        QCOMPARE(int(view->codes().size()), shorter);
        Announcements heard(v);
        for (int n = 0; n < view->comboBox()->count(); ++n)
            view->comboBox()->setCurrentIndex(n);
        // After walking through the items the value holds the last code: with two items 10 x (2 -
        // 1) = 10. Extra texts or codes beyond the shorter list must never be reached.
        QCOMPARE(v->value(), shorter ? 10 * (shorter - 1) : 7);
    }

    void clearedComboWritesNothing()
    {
        Bench bench;
        IntValue* v = createIntValue(&bench.registry, 2);
        ComboBoxView* view = bench.place(createComboBoxView(&bench.registry, v, {"a", "b"}, {1, 2}));
        Announcements heard(v);
        // Clearing reports index -1, for which there is no code. The view must ignore it instead
        // of looking it up, so the value stays at 2.
        view->comboBox()->clear(); // current index becomes -1
        QCOMPARE(view->comboBox()->currentIndex(), -1);
        QCOMPARE(v->value(), 2);
        QCOMPARE(heard.changes + heard.edits, 0);
    }

    void checkBoxWritesOneOrZero()
    {
        Bench bench;
        IntValue* v = createIntValue(&bench.registry, 5);
        CheckBoxValueView* view = bench.place(createCheckBoxValueView(&bench.registry, v));
        QVERIFY(view->checkBox()->isChecked());
        Announcements heard(v);
        view->checkBox()->click();
        QCOMPARE(v->value(), 0);
        // Checking again writes 1, not the 5 the value held at first: the box keeps no memory of
        // the number it replaced.
        view->checkBox()->click();
        QCOMPARE(v->value(), 1);
        QCOMPARE(heard.changes, 2);
        QCOMPARE(heard.edits, 2);
        v->setValue(0);
        QVERIFY(!view->checkBox()->isChecked());
        QCOMPARE(heard.edits, 2);
    }

    void widgetsOutlivingTheirViewAreInert()
    {
        ValueRegistry registry;
        IntValue* i = createIntValue(&registry, 3);
        IntValue* k = createIntValue(&registry, 0);
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        // Built directly instead of through the registry, so the test itself decides when the
        // views are dropped. The widgets belong to the host through its layout and stay alive.
        auto iv = std::make_shared<IntValueView>(i, 0, 10);
        auto kv = std::make_shared<ComboBoxView>(k, std::vector<QString>{"a", "b"}, std::vector<int>{0, 1});
        layout->addWidget(iv->widget());
        layout->addWidget(kv->widget());
        QSlider* slider = iv->slider();
        QSpinBox* spin = iv->spinBox();
        QComboBox* combo = kv->comboBox();
        iv->unbind(); // as the registry does before it drops a view
        kv->unbind();
        iv.reset();
        kv.reset();
        Announcements hi(i), hk(k);
        // Down, move and up emit the same pressed, moved and released signals as a drag by hand.
        // None of them may reach the view, which no longer exists; a connection still in place
        // would call into a destroyed object.
        slider->setSliderDown(true);
        slider->setSliderPosition(7);
        slider->setSliderDown(false);
        spin->setValue(9);
        combo->setCurrentIndex(1);
        QCOMPARE(i->value(), 3);
        QCOMPARE(k->value(), 0);
        QVERIFY(!i->sliderDragging());
        QCOMPARE(hi.changes + hi.edits + hk.changes + hk.edits, 0);
    }

    void unboundViewIgnoresItsWidgets()
    {
        Bench bench;
        IntValue* i = createIntValue(&bench.registry, 3);
        IntValue* c = createIntValue(&bench.registry, 0);
        IntValueView* iv = bench.place(createIntValueView(&bench.registry, i, 0, 10));
        CheckBoxValueView* cv = bench.place(createCheckBoxValueView(&bench.registry, c));
        // Unlike in the test before, the view objects still exist here. Unbinding must cut both
        // directions: the value forgets its view, and widget input no longer reaches the value.
        iv->unbind();
        cv->unbind();
        QVERIFY(!i->view());
        Announcements hi(i), hc(c);
        iv->spinBox()->setValue(8);
        iv->slider()->setValue(9);
        cv->checkBox()->click();
        // Asking an unbound view to refresh must do no harm, although it has no value left to
        // read.
        iv->updateFromValue();
        QCOMPARE(i->value(), 3);
        QCOMPARE(c->value(), 0);
        QCOMPARE(hi.changes + hi.edits + hc.changes + hc.edits, 0);
    }

    void viewWhoseWidgetsAreGoneStillTakesValues()
    {
        Bench bench;
        IntValue* i = createIntValue(&bench.registry, 1);
        DoubleValue* d = createDoubleValue(&bench.registry, 1.0);
        IntValue* c = createIntValue(&bench.registry, 1);
        IntValue* k = createIntValue(&bench.registry, 0);
        auto* panel = new QWidget(bench.page);
        auto* layout = new QVBoxLayout(panel);
        ValueView* views[] = {createIntValueView(&bench.registry, i, 0, 10),
                              createDoubleValueView(&bench.registry, d, 0, 10, 1, 1),
                              createCheckBoxValueView(&bench.registry, c),
                              createComboBoxView(&bench.registry, k, {"a", "b"}, {0, 1})};
        for (ValueView* view : views)
            layout->addWidget(view->widget());
        // Deleting the panel deletes the widgets laid out in it, while the views live on. Each
        // view has to notice, so that widget() returns null instead of a dangling pointer.
        delete panel; // the panel goes before the mode
        for (ValueView* view : views)
            QVERIFY(!view->widget());
        // Each of these calls tells a value whose view has lost its widgets. The view must skip
        // the display, and the value must still take the new number.
        i->setValue(5);
        d->setValue(2.5);
        c->setValue(0);
        k->setValue(1);
        QCOMPARE(i->value(), 5);
        QCOMPARE(k->value(), 1);
    }

    void copyVisitorCopiesNumbersOfTheSameKind()
    {
        ValueRegistry registry;
        IntValue* i1 = createIntValue(&registry, 1);
        IntValue* i2 = createIntValue(&registry, 2);
        DoubleValue* d1 = createDoubleValue(&registry, 1.5);
        DoubleValue* d2 = createDoubleValue(&registry, 2.5);
        Announcements hi(i1), hd(d1);
        CopyValueVisitor copy;
        // The first argument receives the number and the second supplies it: i1 becomes 2 and i2
        // is left alone. Such a copy counts as a change made in code, so no edit is announced.
        copy.visit(i1, i2);
        copy.visit(d1, d2);
        QCOMPARE(i1->value(), 2);
        QCOMPARE(d1->value(), 2.5);
        copy.visit(i1, i2); // unchanged: no second notification
        copy.visit(i1, d2); // other kind: ignored
        copy.visit(d1, i2);
        copy.visit(nullptr, i2);
        QCOMPARE(i1->value(), 2);
        QCOMPARE(d1->value(), 2.5);
        QCOMPARE(hi.changes, 1);
        QCOMPARE(hd.changes, 1);
        QCOMPARE(hi.edits + hd.edits, 0);
    }
};

// Supplies main() with a QApplication, which the widgets and the uses of qApp above need, and runs
// the test slots. The moc output is included after it because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TestValueViews)
#include "tst_valueviews.moc"
