/*
 * Holds the DAC gain limits by value type and the EQ node's own editor, which replaces the generic
 * showParamEditor path.
 */
#include "atk/AtkParamNodeKinds.h"

#include "atk/AtkNodeContext.h"
#include "atk/AtkNodeItemHooks.h"
#include "comm/DeviceChannels.h"
#include "eq/CurveView.h"
#include "eq/EQEditDialog.h"
#include "eq/InfoView.h"
#include "values/ComboBoxView.h"
#include "values/DoubleValue.h"
#include "values/ValueGroupSnapshot.h"

#include <QObject>

#include <stdexcept>

namespace atk {

namespace {

// Must run before the limits are chosen, as the conditionals below would treat any non-zero type
// as type 1.
void checkValueType(int valueType)
{
    if (valueType != 0 && valueType != 1)
        throw std::invalid_argument("unknown valuetype in DacPgaNode");
}

} // namespace

int AtkDacPgaNode::maxLevel(int valueType)
{
    checkValueType(valueType);
    return valueType == 0 ? 30 : 3;
}

int AtkDacPgaNode::defaultLevel(int valueType)
{
    checkValueType(valueType);
    return valueType == 0 ? 27 : 1;
}

// Builds the dialog on first use and afterwards shows the same one; m_dialog is a QPointer, so a
// destroyed dialog reads as null and is built anew.
void AtkEQNode::showEditor()
{
    AtkNodeEQParam* p = parameterSet();
    if (!m_dialog) {
        // The views have to exist before the dialog constructor takes them.
        p->buildViews();
        auto* dialog = new EQEditDialog(DeviceChannel::kAudioToolkit, p->curve(), p->infoView(),
                                        p->gain() ? p->gain()->view() : nullptr, p->bitWidthView(), p->valueGroup(),
                                        QObject::tr("EQ"), nullptr);
        dialog->snapshot()->loadCases();
        if (AtkNodeItemHooks* hooks = item())
            dialog->setWindowTitle(hooks->shownTitle());
        m_dialog = dialog;
    }
    static_cast<EQEditDialog*>(m_dialog.data())->showDialog();
}

} // namespace atk
