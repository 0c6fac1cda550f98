#pragma once

#include "atkui/AudioToolkitMainView.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>

// The configuration image of every mode of an editor; empty when the writer refuses it.
inline QByteArray imageOf(AudioToolkitMainView& view)
{
    std::unique_ptr<QIODevice> buffer = view.createConfigFileBuffer();
    if (!buffer || !buffer->seek(0))
        return QByteArray();
    return buffer->readAll();
}

inline QByteArray imageOf(AudioToolkitMainView* view)
{
    return imageOf(*view);
}
