#pragma once

// One mode tab of the audio-toolkit editor for the graph harnesses: a mode, its graph
// view context on the fuzz controller, and the graph's two stored forms.
#include "FuzzSupport.h"

#include "atk/AtkNodeContext.h"
#include "atkui/GraphCanvas.h"
#include "atkui/GraphViewContext.h"
#include "atkui/NodeItems.h"
#include "values/ModeContext.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

struct FuzzGraphTab
{
    explicit FuzzGraphTab(int seq = 3)
        : mode(std::make_shared<ModeContext>(seq, QStringLiteral("mode"))),
          context(std::make_unique<AudioToolkitGraphViewContext>(mode, fuzzController()))
    {
    }
    // What the event loop of the application would have done since the tab was made
    // goes first: a scene dropped with thousands of events still posted to its items is
    // quadratic in Qt.
    ~FuzzGraphTab()
    {
        QCoreApplication::sendPostedEvents();
        context.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    FuzzGraphTab(const FuzzGraphTab&) = delete;
    FuzzGraphTab& operator=(const FuzzGraphTab&) = delete;

    // The graph block, tag and length included; empty when the writer refuses the graph.
    QByteArray block() const
    {
        QByteArray out;
        return context->graphBlock(&out) ? out : QByteArray();
    }
    // Reads a whole block (tag and length included); its body must be read to its end.
    bool readBlock(const QByteArray& whole)
    {
        int pos = 4;
        const bool ok = context->readGraphBlock(reinterpret_cast<const unsigned char*>(whole.constData()), &pos,
                                                int(whole.size()));
        return ok && pos == whole.size();
    }
    QByteArray json() const { return QJsonDocument(context->dumpGraph()).toJson(QJsonDocument::Compact); }
    // Node items on the scene; each node of the graph has one.
    int sceneItems() const
    {
        int n = 0;
        for (QGraphicsItem* i : context->scene()->items())
            n += dynamic_cast<AtkNodeItem*>(i) != nullptr;
        return n;
    }
    bool consistent() const { return sceneItems() == int(context->graph()->nodes().size()); }

    std::shared_ptr<ModeContext> mode;
    std::unique_ptr<AudioToolkitGraphViewContext> context;
};

// A source, a three-way crossover and a sink with a title and a group id: what a refused
// input must leave as it is.
inline QByteArray fuzzStartBlock()
{
    // Tag 0xfffc, length; 3 nodes (group id, kind, x, y, no extra); 2 connections;
    // titles: none, "x", none.
    return QByteArray::fromHex("fcff2600"
                               "03"
                               "0000" "01" "0a00" "1400" "00"
                               "0700" "09" "6400" "1400" "00"
                               "0000" "02" "c800" "1400" "00"
                               "02" "00000100" "01000200"
                               "00" "0178" "00");
}
