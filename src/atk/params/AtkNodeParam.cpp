/*
 * Creates effect parameter values and defers the widgets that edit them. An add...Value function
 * makes a value, appends it to the group at once, and queues a closure that later calls the
 * matching add...Row function. The block layout therefore follows the order of the declaring
 * calls, and the editor layout follows the order in which the closures run. A parameter set keeps
 * the closures until runViewBuilders, so the registry, value and grid must still be alive then.
 */
#include "atk/params/AtkNodeParam.h"

#include "atk/AtkNode.h"
#include "atk/AtkNodeContext.h"
#include "atk/AtkNodeItemHooks.h"
#include "comm/DeviceChannels.h"
#include "model/GlobalModel.h"
#include "values/CheckBoxValueView.h"
#include "values/ComboBoxView.h"
#include "values/DoubleValue.h"
#include "values/DoubleValueView.h"
#include "values/IntValue.h"
#include "values/IntValueView.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueViewFactory.h"

#include <QColor>
#include <QGridLayout>
#include <QLabel>
#include <QObject>

namespace atk {

namespace {

// The item's look while bypassed, and the look every effect item starts with.
const QColor kBypassedFill(246, 246, 246);
const QColor kBypassedBorder(184, 184, 184);
const QColor kNormalFill(237, 245, 255);
const QColor kNormalBorder(151, 195, 255);

} // namespace

// The callback keeps a raw node pointer, so the node must live as long as the value can still
// notify. Only bit 0 counts: 1 and 3 give the bypassed colours, 0 and 2 the normal ones. A node
// without an item is left alone.
void addBypassColourListener(IntValue* value, AtkNode* node)
{
    value->addListener([node](Value* v) {
        const bool bypassed = static_cast<IntValue*>(v)->value() & 1;
        if (AtkNodeItemHooks* item = node->item())
            item->setColor(bypassed ? kBypassedFill : kNormalFill, bypassed ? kBypassedBorder : kNormalBorder);
    });
}

AtkNodeParam::AtkNodeParam(int kindId, AtkNodeContext* context, AtkNode* node)
    : m_kindId(kindId), m_context(context), m_node(node)
{
    // A null context is accepted: m_mode stays empty, m_controller stays null, and
    // channelVersion() then yields a default EQVer.
    if (context) {
        m_mode = context->mode();
        m_controller = context->controller();
    }
}

AtkNodeParam::~AtkNodeParam() = default;

void AtkNodeParam::runViewBuilders()
{
    // Taken out first: a second call, even from inside a builder, builds nothing.
    const ViewBuilders builders = std::move(m_viewBuilders);
    // A moved-from vector is valid but not guaranteed empty, hence the explicit clear. Anything a
    // builder queues during the loop lands in the member list and waits for the next call, so the
    // loop's iterators stay valid.
    m_viewBuilders.clear();
    for (const auto& build : builders)
        build();
}

EQVer AtkNodeParam::channelVersion() const
{
    return channelVersionOf(m_controller);
}

EQVer channelVersionOf(GlobalModel* controller)
{
    if (!controller)
        return {};
    return controller->versions()[controller->currentChannel()];
}

ValueRegistry* AtkNodeParam::registry() const
{
    return m_mode ? m_mode->registry() : nullptr;
}

QString rangeLabel(double min, double max, const QString& unit)
{
    // Up to six significant digits are shown, without trailing zeros: -90.3 and 0.0 with "dB" give
    // "range (-90.3~0)dB". The unit goes in last, so a "%" in it cannot be taken for a place
    // marker by a later arg call.
    return QObject::tr("range (%1~%2)%3").arg(QString::number(min, 'g')).arg(QString::number(max, 'g')).arg(unit);
}

QString rangeLabel(int min, int max, const QString& unit)
{
    return QObject::tr("range (%1~%2)%3").arg(min).arg(max).arg(unit);
}

IntValue* addCheckBoxValue(ValueRegistry* registry, ValueGroup* group, int byteSize, int defaultValue,
                           const QString& label, const QString& unit, QGridLayout* grid, ViewBuilders& builders,
                           AtkNode* node)
{
    IntValue* value = createIntValue(registry, defaultValue);
    group->addValue(value, byteSize);
    builders.push_back([=] { addCheckBoxRow(registry, value, label, unit, grid); });
    // The label arrives already translated, so it is compared with the translated word. A null
    // node means a check box that does not recolour the item.
    if (node && label == QObject::tr("bypass"))
        addBypassColourListener(value, node);
    return value;
}

ValueView* addCheckBoxRow(ValueRegistry* registry, IntValue* value, const QString& label, const QString&,
                          QGridLayout* grid)
{
    CheckBoxValueView* view = createCheckBoxValueView(registry, value);
    // Read once, before adding: placing the label raises rowCount, and a second call would put the
    // check box one row lower. An empty QGridLayout already counts one row, so the first row lands
    // at index 1.
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(view->widget(), row, 1);
    return view;
}

IntValue* addComboBoxValue(ValueRegistry* registry, ValueGroup* group, int byteSize, int defaultValue,
                           const std::vector<QString>& texts, const std::vector<int>& codes, const QString& label,
                           QGridLayout* grid, ViewBuilders& builders)
{
    IntValue* value = createIntValue(registry, defaultValue);
    group->addValue(value, byteSize);
    // texts and codes are copied into the closure, so callers may pass temporaries, as
    // AtkTableParam does.
    builders.push_back([=] { addComboBoxRow(registry, value, texts, codes, label, grid); });
    return value;
}

ValueView* addComboBoxRow(ValueRegistry* registry, IntValue* value, const std::vector<QString>& texts,
                          const std::vector<int>& codes, const QString& label, QGridLayout* grid)
{
    ComboBoxView* view = createComboBoxView(registry, value, texts, codes);
    auto* labelWidget = new QLabel(label);
    const int row = grid->rowCount();
    grid->addWidget(labelWidget, row, 0);
    grid->addWidget(view->widget(), row, 1);
    view->addCompanion(labelWidget);
    return view;
}

DoubleValue* addDoubleValue(ValueRegistry* registry, ValueGroup* group, int byteSize, double defaultValue,
                            double min, double max, double step, int decimals, const QString& label,
                            const QString& unit, QGridLayout* grid, ViewBuilders& builders,
                            std::vector<QWidget*>* widgets)
{
    DoubleValue* value = createDoubleValue(registry, defaultValue);
    group->addValue(value, byteSize);
    // Unlike the strings, widgets is captured as a pointer: the list is not filled until the row
    // is built, and it must outlive the queued closure.
    builders.push_back([=] { addDoubleRow(registry, value, min, max, step, decimals, label, unit, grid, widgets); });
    return value;
}

ValueView* addDoubleRow(ValueRegistry* registry, DoubleValue* value, double min, double max, double step,
                        int decimals, const QString& label, const QString& unit, QGridLayout* grid,
                        std::vector<QWidget*>* widgets)
{
    DoubleValueView* view = createDoubleValueView(registry, value, min, max, step, decimals);
    auto* labelWidget = new QLabel(label);
    auto* range = new QLabel(rangeLabel(min, max, unit));
    const int row = grid->rowCount();
    grid->addWidget(labelWidget, row, 0);
    grid->addWidget(view->widget(), row, 1);
    grid->addWidget(range, row, 2);
    if (widgets) {
        widgets->push_back(labelWidget);
        widgets->push_back(view->widget());
        widgets->push_back(range);
    }
    return view;
}

IntValue* addIntValue(ValueRegistry* registry, ValueGroup* group, int byteSize, int defaultValue, int min, int max,
                      const QString& label, const QString& unit, QGridLayout* grid, ViewBuilders& builders,
                      QWidget* column2)
{
    IntValue* value = createIntValue(registry, defaultValue);
    // A field that may hold negative numbers reads back sign-extended.
    if (min < 0)
        value->setSigned(true);
    group->addValue(value, byteSize);
    builders.push_back([=] { addIntRow(registry, value, min, max, label, unit, grid, column2); });
    return value;
}

ValueView* addIntRow(ValueRegistry* registry, IntValue* value, int min, int max, const QString& label,
                     const QString& unit, QGridLayout* grid, QWidget* column2)
{
    IntValueView* view = createIntValueView(registry, value, min, max);
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(view->widget(), row, 1);
    // A given column2 widget takes the place of the range text.
    grid->addWidget(column2 ? column2 : new QLabel(rangeLabel(min, max, unit)), row, 2);
    return view;
}

void sendGroupToDevice(GlobalModel* controller, ValueGroup* group, Value*)
{
    // Without a controller the edit stays in the group and nothing is sent.
    if (controller)
        controller->sendValue(DeviceChannel::kAudioToolkit, group);
}

} // namespace atk
