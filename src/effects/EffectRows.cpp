/*
 * Builds the labelled rows of the effect panels and wires their reset, send and link behaviour. An
 * add function creates the value and then places its widgets; the two halves can also be called
 * apart when a panel is made later than its values. Each row starts in placeRow, which finds the
 * free grid row and ties the caption to the view. Linking works before or after the widgets exist,
 * because disableView marks the value and placeRow reads the mark. Resets and sends look the model
 * up when they run and do nothing without one.
 */
#include "effects/EffectRows.h"

#include "comm/DeviceChannels.h"
#include "model/EffectModel.h"
#include "model/GlobalModel.h"
#include "values/CheckBoxValueView.h"
#include "values/ComboBoxView.h"
#include "values/CopyValueVisitor.h"
#include "values/DoubleValue.h"
#include "values/DoubleValueView.h"
#include "values/IntValue.h"
#include "values/IntValueView.h"
#include "values/ValueGroup.h"
#include "values/ValueViewFactory.h"

#include <QByteArray>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// Gives the value its byte size on either path: through the group when there is one, otherwise
// directly.
void attach(Value* value, ValueGroup* group, int byteSize)
{
    if (group)
        group->addValue(value, byteSize);
    else
        value->setByteSize(byteSize);
}

// Caption at column 0 and the view's widget at column 1 of a new row; the caption
// follows the view when it is shown or hidden. Returns the row.
int placeRow(const QString& caption, ValueView* view, QGridLayout* layout)
{
    // An empty grid reports one row; its first free row is 0.
    const int row = layout->count() == 0 ? 0 : layout->rowCount();
    auto* label = new QLabel(caption);
    layout->addWidget(label, row, 0);
    layout->addWidget(view->widget(), row, 1);
    view->addCompanion(label);
    // A link may be older than this view. disableView could then only mark the value, so the
    // widget is disabled here.
    if (view->value() && view->value()->followsAnother())
        view->widget()->setEnabled(false);
    return row;
}

QLabel* placeNote(const QString& text, ValueView* view, QGridLayout* layout, int row)
{
    auto* label = new QLabel(text);
    layout->addWidget(label, row, 2);
    view->addCompanion(label);
    return label;
}

// The copy goes through the visitor, so callers can pass plain Value pointers without knowing
// whether they hold integers or reals.
void copyInto(Value* target, Value* source)
{
    CopyValueVisitor copy;
    target->accept(&copy, source);
}

void disableView(Value* value)
{
    value->setFollowsAnother(true);
    if (value->view() && value->view()->widget())
        value->view()->widget()->setEnabled(false);
}

} // namespace

// A two-byte field holding -50 has the bits 0xFFCE, which would read as 65486 without the signed
// mark. Returns null, with nothing added to the group, when the registry gives no value.
IntValue* createRowIntValue(ValueRegistry* registry, ValueGroup* group, int byteSize, int defaultValue, bool isSigned)
{
    IntValue* value = createIntValue(registry, defaultValue);
    if (!value)
        return nullptr;
    // Short fields of a range below zero must read back sign-extended.
    if (isSigned)
        value->setSigned(true);
    attach(value, group, byteSize);
    return value;
}

DoubleValue* createRowDoubleValue(ValueRegistry* registry, ValueGroup* group, int byteSize, double defaultValue,
                                  double minimum, double maximum)
{
    DoubleValue* value = createDoubleValue(registry, defaultValue);
    if (!value)
        return nullptr;
    attach(value, group, byteSize);
    // An effect image (device, file or snapshot) brings numbers of the row's range only.
    value->widenRange(minimum, maximum);
    // The default counts as part of the range too, even where it lies outside minimum to maximum.
    value->widenRange(defaultValue, defaultValue);
    return value;
}

void placeCheckBoxRow(ValueRegistry* registry, IntValue* value, const QString& caption, QGridLayout* layout)
{
    placeRow(caption, createCheckBoxValueView(registry, value), layout);
}

void placeComboBoxRow(ValueRegistry* registry, IntValue* value, const QStringList& itemTexts,
                      const std::vector<int>& itemCodes, const QString& caption, QGridLayout* layout,
                      const QString& unit)
{
    const std::vector<QString> texts(itemTexts.begin(), itemTexts.end());
    ComboBoxView* view = createComboBoxView(registry, value, texts, itemCodes);
    const int row = placeRow(caption, view, layout);
    if (!unit.isEmpty())
        placeNote(unit, view, layout, row);
}

void placeIntValueRow(ValueRegistry* registry, IntValue* value, int minimum, int maximum, const QString& caption,
                      const QString& unit, QGridLayout* layout, IntValueView** viewOut, bool visible)
{
    IntValueView* view = createIntValueView(registry, value, minimum, maximum);
    if (viewOut)
        *viewOut = view;
    const int row = placeRow(caption, view, layout);
    QLabel* range = placeNote(rangeText(minimum, maximum, unit), view, layout, row);
    if (!visible) {
        // placeRow returns only the row number, so the caption is fetched back from column 0.
        // Widgets hidden explicitly stay hidden when their page is shown later.
        if (QLayoutItem* item = layout->itemAtPosition(row, 0))
            item->widget()->hide();
        view->widget()->hide();
        range->hide();
    }
}

// Step and decimals go to the view only. The value got its range when it was created, so both
// halves need the same limits for widget and value to agree.
void placeDoubleValueRow(ValueRegistry* registry, DoubleValue* value, double minimum, double maximum, double step,
                         int decimals, const QString& caption, const QString& unit, QGridLayout* layout,
                         DoubleValueView** viewOut)
{
    DoubleValueView* view = createDoubleValueView(registry, value, minimum, maximum, step, decimals);
    if (viewOut)
        *viewOut = view;
    const int row = placeRow(caption, view, layout);
    placeNote(rangeText(minimum, maximum, unit), view, layout, row);
}

// Decides whether a combo row's value is signed: codes -1, 0, 1 give true, an empty list gives
// false.
bool anyNegative(const std::vector<int>& codes)
{
    return std::any_of(codes.begin(), codes.end(), [](int code) { return code < 0; });
}

Value* addCheckBoxRow(ValueRegistry* registry, ValueGroup* group, int byteSize, int defaultValue,
                      const QString& caption, QGridLayout* layout)
{
    IntValue* value = createRowIntValue(registry, group, byteSize, defaultValue, false);
    if (value)
        placeCheckBoxRow(registry, value, caption, layout);
    return value;
}

Value* addComboBoxRow(ValueRegistry* registry, ValueGroup* group, int byteSize, int defaultValue,
                      const QStringList& itemTexts, const std::vector<int>& itemCodes, const QString& caption,
                      QGridLayout* layout, const QString& unit)
{
    IntValue* value = createRowIntValue(registry, group, byteSize, defaultValue, anyNegative(itemCodes));
    if (value)
        placeComboBoxRow(registry, value, itemTexts, itemCodes, caption, layout, unit);
    return value;
}

Value* addIntValueRow(ValueRegistry* registry, ValueGroup* group, int byteSize, int defaultValue, int minimum,
                      int maximum, const QString& caption, const QString& unit, QGridLayout* layout,
                      IntValueView** viewOut, bool visible)
{
    IntValue* value = createRowIntValue(registry, group, byteSize, defaultValue, minimum < 0);
    if (value)
        placeIntValueRow(registry, value, minimum, maximum, caption, unit, layout, viewOut, visible);
    return value;
}

Value* addDoubleValueRow(ValueRegistry* registry, ValueGroup* group, int byteSize, double defaultValue,
                         double minimum, double maximum, double step, int decimals, const QString& caption,
                         const QString& unit, QGridLayout* layout, DoubleValueView** viewOut)
{
    DoubleValue* value = createRowDoubleValue(registry, group, byteSize, defaultValue, minimum, maximum);
    if (value)
        placeDoubleValueRow(registry, value, minimum, maximum, step, decimals, caption, unit, layout, viewOut);
    return value;
}

QString rangeText(int minimum, int maximum, const QString& unit)
{
    // The unit goes in last, so no later arg searches its text for markers. Untranslated, 0, 100
    // and "%" give "range (0~100)%".
    return QObject::tr("range (%1~%2)%3").arg(minimum).arg(maximum).arg(unit);
}

QString rangeText(double minimum, double maximum, const QString& unit)
{
    // The 'g' format drops trailing zeros: 0.3 and 12.0 without a unit give "range (0.3~12)".
    return QObject::tr("range (%1~%2)%3").arg(minimum, 0, 'g', 6).arg(maximum, 0, 'g', 6).arg(unit);
}

void addResetGroupButton(int channel, ValueGroup* group, QLayout* layout)
{
    auto* button = new QPushButton(QObject::tr("reset"));
    // The handler keeps a plain pointer, so the group must outlive the button. With the button as
    // context object, the connection ends when the button is deleted.
    QObject::connect(button, &QPushButton::clicked, button, [channel, group] {
        if (GlobalModel* model = effectModel())
            model->resetValueGroup(channel, group);
    });
    layout->addWidget(button);
}

void addResetValuesButton(int channel, ValueGroup* group, const std::vector<Value*>& values, QLayout* layout)
{
    auto* button = new QPushButton(QObject::tr("reset"));
    // Only pointers are held, so the group and every listed value must still exist when the button
    // is clicked.
    QObject::connect(button, &QPushButton::clicked, button, [channel, group, values] {
        if (GlobalModel* model = effectModel())
            model->resetValues(channel, group, values);
    });
    layout->addWidget(button);
}

void addEffectChannelResetButton(ValueGroup* group, QLayout* layout)
{
    addResetGroupButton(DeviceChannel::kEffects, group, layout);
}

void addEqChannelResetButton(ValueGroup* group, const std::vector<Value*>& values, QLayout* layout)
{
    addResetValuesButton(DeviceChannel::kEqConfig, group, values, layout);
}

void sendEqChannelGroup(ValueGroup* group, Value*)
{
    if (GlobalModel* model = effectModel())
        model->sendValue(DeviceChannel::kEqConfig, group);
}

void sendEffectChannelGroup(ValueGroup* group, Value*)
{
    if (GlobalModel* model = effectModel())
        model->sendValue(DeviceChannel::kEffects, group);
}

void appendByte(int value, QByteArray& out)
{
    // Masking first gives negative and large input a defined byte: -1 appends 0xFF, 256 appends
    // 0x00.
    out.append(char(value & 0xFF));
}

void linkValues(ValueGroup* leader, ValueGroup* follower, int id)
{
    if (!leader || !follower)
        return;
    Value* from = leader->findValue(id);
    Value* to = follower->findValue(id);
    if (!from || !to)
        return;
    // The follower's widget is disabled because an edit there would not travel back to the leader.
    disableView(to);
    // The listener keeps a plain pointer to the follower, which must therefore exist for as long
    // as the leader can change.
    from->addListener([to](Value* changed) { copyInto(to, changed); });
}

void linkValuesWithId(ValueGroup* group, int id)
{
    if (group)
        linkValueList(group->findValues(id));
}

void linkValueList(const std::vector<Value*>& values)
{
    // Below two values there is no follower, and front() on an empty list would be undefined.
    if (values.size() < 2)
        return;
    for (size_t i = 1; i < values.size(); ++i)
        disableView(values[i]);
    const std::vector<Value*> followers(values.begin() + 1, values.end());
    // Followers copy straight from the first value, not from their neighbour: with a, b and c, a
    // change of a writes b and then c. The listener owns its list of pointers, so the caller's
    // vector may go away.
    values.front()->addListener([followers](Value* changed) {
        for (Value* to : followers)
            copyInto(to, changed);
    });
}
