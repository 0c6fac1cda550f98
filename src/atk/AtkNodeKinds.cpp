/*
 * Supplies the behaviour shared by nodes built from a table row, plus the message boxes that stand
 * in for an editor on the two bit-width converters.
 */
#include "atk/AtkNodeKinds.h"

#include "atk/AudioDeviceIO.h"
#include "platform/Prompt.h"

#include <QObject>

namespace atk {

// The row is looked up twice, because the base must be built before m_spec exists.
AtkKindNode::AtkKindNode(AtkNodeKind kind, const NodeShape& shape)
    : AtkNode(nodeKindSpec(kind), shape), m_spec(&nodeKindSpec(kind))
{
}

bool AtkKindNode::init()
{
    // Kinds without buffers report success, since AtkNodeRunThread abandons the run on false.
    return m_spec->allocatesOnInit ? AtkNode::init() : true;
}

AtkDeviceEndNode::AtkDeviceEndNode(AtkNodeKind kind, bool isInput)
    : AtkKindNode(kind, {}), m_device(std::make_shared<AudioDeviceIO>(isInput, 2))
{
}

AtkDeviceEndNode::~AtkDeviceEndNode() = default;

void AtkClipNode::showEditor()
{
    Prompt::instance().information(nullptr, QObject::tr("Information"),
                                   QObject::tr("bit-width convert, 32bit to 16bit (with saturation)"));
}

void AtkExtNode::showEditor()
{
    Prompt::instance().information(nullptr, QObject::tr("Information"),
                                   QObject::tr("bit-width convert, 16bit extend to 32bit"));
}

} // namespace atk
