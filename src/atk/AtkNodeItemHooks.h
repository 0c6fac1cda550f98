#pragma once

#include <QString>

class QColor;

namespace atk {

// What the graph model asks of a node's graphics item. The canvas item implements it,
// so the model never depends on the drawing code.
class AtkNodeItemHooks
{
public:
    virtual ~AtkNodeItemHooks() = default;
    // New body fill and border; the item repaints itself.
    virtual void setColor(const QColor& fill, const QColor& border) = 0;
    // The text the item shows (editor windows take it as their title).
    virtual QString shownTitle() const { return QString(); }
};

} // namespace atk
