#pragma once

#include "atk/AtkNodeContext.h"
#include "atk/params/AtkTableParam.h"
#include "values/ModeContext.h"

#include <QByteArray>
#include <QGridLayout>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>

class GlobalModel;

namespace atkfixture {

// A block of little-endian int32 words, from numbers written out by hand.
inline QByteArray words(std::initializer_list<int32_t> list)
{
    QByteArray out;
    for (int32_t w : list)
        for (int i = 0; i < 4; ++i)
            out.append(char((uint32_t(w) >> (8 * i)) & 0xFF));
    return out;
}

// The 4 bytes of a float, as the blocks store it (little-endian hosts only).
inline QByteArray f32(float f)
{
    QByteArray out(4, 0);
    std::memcpy(out.data(), &f, 4);
    return out;
}

// Overwrites bytes of image at offset.
inline void put(QByteArray& image, int offset, const QByteArray& bytes)
{
    image.replace(offset, bytes.size(), bytes);
}

// Hex with blanks allowed between bytes.
inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A node made in a graph, with its parameter set.
struct Made
{
    std::shared_ptr<atk::AtkNode> node;
    atk::AtkTableParam* param = nullptr;
};
using Maker = std::function<Made(atk::AtkNodeContext*)>;

template <class NodeT, class... Args>
Maker maker(Args... args)
{
    return [=](atk::AtkNodeContext* ctx) {
        auto node = ctx->createNode<NodeT>(args...);
        return Made{node, node->parameterSet()};
    };
}

// Makes any node kind in a graph (kinds with or without a parameter set).
using NodeMaker = std::function<std::shared_ptr<atk::AtkNode>(atk::AtkNodeContext*)>;

template <class T, class... Args>
NodeMaker make(Args... args)
{
    return [=](atk::AtkNodeContext* ctx) -> std::shared_ptr<atk::AtkNode> { return ctx->createNode<T>(args...); };
}

// One mode (sequence number 5) and its graph, sending through model (null: none).
struct Graph
{
    explicit Graph(GlobalModel* model = nullptr)
        : mode(std::make_shared<ModeContext>(5, QStringLiteral("mode"))),
          ctx(std::make_shared<atk::AtkNodeContext>(mode, model))
    {
    }
    std::shared_ptr<ModeContext> mode;
    std::shared_ptr<atk::AtkNodeContext> ctx;
};

// The label texts in one column of an editor's grid, top to bottom.
inline QStringList gridTexts(QWidget* editor, int column)
{
    QStringList texts;
    auto* grid = qobject_cast<QGridLayout*>(editor->layout());
    for (int r = 0; grid && r < grid->rowCount(); ++r) {
        QLayoutItem* item = grid->itemAtPosition(r, column);
        if (auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr)
            texts << label->text();
    }
    return texts;
}

} // namespace atkfixture

Q_DECLARE_METATYPE(atkfixture::Maker)
Q_DECLARE_METATYPE(atkfixture::NodeMaker)
