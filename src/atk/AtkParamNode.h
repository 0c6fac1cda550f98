#pragma once

#include "atk/AtkNodeEditor.h"
#include "atk/AtkNodeKinds.h"
#include "atk/params/AtkNodeParam.h"
#include "values/ValueGroup.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <utility>

namespace atk {

class AtkNodeContext;

// A node kind with a parameter set: the set is made with the node and the group id,
// name and editor dialog go through it. One implementation for every such kind.
template <class ParamT>
class AtkParamNode : public AtkKindNode
{
public:
    ~AtkParamNode() override
    {
        // The dialog goes first: it shows the set's editor.
        if (m_dialog) {
            m_dialog->hide();
            delete m_dialog.data();
        }
    }

    ParamT* parameterSet() const { return m_param.get(); }
    int channels() const { return 2; }

    int groupId() const override { return m_param->valueGroup() ? m_param->valueGroup()->id() : 0; }
    void setGroupId(int id) override
    {
        if (ValueGroup* group = m_param->valueGroup())
            group->setId(id);
    }
    void setName(const QString& title) override
    {
        if (m_dialog)
            m_dialog->setWindowTitle(title);
    }
    void showEditor() override { showParamEditor(this, kindRow().kind, m_param.get(), m_dialog); }
    QWidget* editorWidget() override { return embeddedParamEditor(this, kindRow().kind, m_param.get(), m_dialog); }
    // The editor dialog once made (null before the first showEditor or editorWidget).
    QWidget* dialog() const { return m_dialog; }

protected:
    template <class... ParamArgs>
    AtkParamNode(AtkNodeContext* context, AtkNodeKind kind, const NodeShape& shape, ParamArgs&&... paramArgs)
        : AtkKindNode(kind, shape),
          m_param(std::make_shared<ParamT>(context, this, std::forward<ParamArgs>(paramArgs)...))
    {
    }

    // The editor dialog, made on first use by the editor code; owned by the node.
    QPointer<QWidget> m_dialog;

private:
    std::shared_ptr<ParamT> m_param;
};

} // namespace atk
