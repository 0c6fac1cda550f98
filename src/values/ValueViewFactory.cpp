/*
 * Creates the views through one template that builds a view in shared ownership, registers it and
 * returns a plain pointer. The registry's shared pointer is what keeps the view alive once the
 * local one goes. The returned pointer is therefore good only while the registry holds the view,
 * which removeGroup() can end early.
 */
#include "values/ValueViewFactory.h"

#include "values/CheckBoxValueView.h"
#include "values/ComboBoxView.h"
#include "values/DoubleValueView.h"
#include "values/IntValueView.h"
#include "values/ValueRegistry.h"

#include <memory>
#include <utility>

namespace {
// Callers name only View; the argument types are deduced and forwarded by reference, so the text
// and code vectors are not copied on the way to the constructor.
template <class View, class... Args>
View* registerView(ValueRegistry* registry, Args&&... args)
{
    auto view = std::make_shared<View>(std::forward<Args>(args)...);
    // registry is used without a null check, so it must be valid.
    registry->addView(view);
    return view.get();
}
}

IntValueView* createIntValueView(ValueRegistry* registry, IntValue* value, int min, int max)
{
    return registerView<IntValueView>(registry, value, min, max);
}

DoubleValueView* createDoubleValueView(ValueRegistry* registry, DoubleValue* value, double min, double max,
                                       double step, int decimals)
{
    return registerView<DoubleValueView>(registry, value, min, max, step, decimals);
}

CheckBoxValueView* createCheckBoxValueView(ValueRegistry* registry, IntValue* value)
{
    return registerView<CheckBoxValueView>(registry, value);
}

ComboBoxView* createComboBoxView(ValueRegistry* registry, IntValue* value, const std::vector<QString>& texts,
                                 const std::vector<int>& codes)
{
    return registerView<ComboBoxView>(registry, value, texts, codes);
}
