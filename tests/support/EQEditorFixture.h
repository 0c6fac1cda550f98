#pragma once

// Shared by the EQ editor tests and the drag benchmark: a curve with its point models,
// one EQPointModelValue per point in a group of the EQ image layout (f32 total gain,
// i32 point count, u32 mask, then one 16-byte record per point), the property strip
// and a total-gain view, all in one mode's registry.
#include "eq/CurveView.h"
#include "eq/EQDefaults.h"
#include "eq/EQPointModel.h"
#include "eq/EQPointView.h"
#include "eq/InfoView.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "values/DoubleValue.h"
#include "values/DoubleValueView.h"
#include "values/EQPointModelValue.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"
#include "values/ValueViewFactory.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QtCharts/QChart>

#include <memory>
#include <vector>

namespace eqtest {

inline EQPointParams point(uint32_t type, float freq, float gain, float q, bool enabled = true, int rollOff = 0)
{
    EQPointParams p;
    p.type = type;
    p.freq = freq;
    p.gain = gain;
    p.q = q;
    p.enabled = enabled ? 1 : 0;
    p.rollOff = rollOff;
    return p;
}

struct EQEditor
{
    explicit EQEditor(const std::vector<EQPointParams>& list, int format = 7, bool withStrip = true)
        : mode(std::make_shared<ModeContext>(2, 0x31, QStringLiteral("M"), std::vector<int>{}))
    {
        curve = std::make_unique<CurveView>();
        curve->setPoints(list, format);
        curve->setEQVersion(eqVersionForFormat(format));
        ValueRegistry* r = mode->registry();
        group = createValueGroup(r, 0x2001);
        totalGain = createDoubleValue(r, 0.0);
        totalGain->appendTo(group, 4);
        for (EQPointModel* m : curve->models()) {
            EQPointModelValue* v = createEQPointModelValue(r, true, m, curve->core());
            v->appendTo(group, EQPointModelValue::kRecordSize);
            QObject::connect(m, &EQPointModel::valueChanged, curve.get(), [v](int) { v->notifyChanged(); });
            values.push_back(v);
        }
        group->setCodec(
            [this](ValueGroup*, QByteArray& out) {
                ByteWriter w(&out);
                w.f32(float(totalGain->value()));
                w.i32(int(values.size()));
                w.u32((1u << values.size()) - 1u);
                for (EQPointModelValue* v : values)
                    v->serialize(out);
            },
            [this](ValueGroup*, const char* data, int length) { return parseImage(data, length); });
        group->addChangeHandler([this](ValueGroup*, Value*) { ++changes; });
        totalGainView = createDoubleValueView(r, totalGain, -20, 20, 0.1, 2);
        if (withStrip) {
            strip = std::make_unique<InfoView>();
            strip->setModels(curve->models());
        }
    }

    ~EQEditor()
    {
        // A view's widgets belong to whoever lays them out: here, the fixture.
        if (totalGainView && !totalGainView->widget()->parent())
            delete totalGainView->widget();
    }
    EQEditor(const EQEditor&) = delete;
    EQEditor& operator=(const EQEditor&) = delete;

    // Checks the whole image first, then decodes: count from the image, records matched
    // to the points by their index.
    bool parseImage(const char* data, int length)
    {
        const QByteArray image(data, length);
        ByteReader r(image);
        r.skip(4);
        const qint64 count = r.i32();
        if (!r.ok() || count < 0 || count > qint64(values.size()) || qint64(length) != 12 + 16 * count)
            return false;
        std::vector<EQPointModelValue*> targets;
        for (qint64 k = 0; k < count; ++k) {
            const int offset = int(12 + 16 * k);
            r.seek(offset);
            const int index = r.u16();
            if (index >= int(values.size()) || values[size_t(index)]->parsedSize(data, length, offset) == 0)
                return false;
            targets.push_back(values[size_t(index)]);
        }
        totalGain->parse(data, length, 0);
        for (qint64 k = 0; k < count; ++k)
            targets[size_t(k)]->parse(data, length, int(12 + 16 * k));
        return true;
    }

    // Shows the curve at size, built and laid out.
    void show(int width = 1200, int height = 600)
    {
        curve->resize(width, height);
        curve->setActive(true);
        curve->show();
        QApplication::processEvents();
        curve->relayout();
    }

    // Scene position of (f, dB) on the chart.
    QPointF scenePos(double f, double dB) const
    {
        QtCharts::QChart* c = curve->chartItem();
        return c->mapToScene(c->mapToPosition(QPointF(f, dB)));
    }

    std::shared_ptr<ModeContext> mode;
    std::unique_ptr<CurveView> curve;
    std::unique_ptr<InfoView> strip;
    ValueGroup* group = nullptr;
    DoubleValue* totalGain = nullptr;
    DoubleValueView* totalGainView = nullptr;
    std::vector<EQPointModelValue*> values;
    int changes = 0;
};

// A mouse event sent straight to a handle, with the buttons held as a real drag holds them.
inline void sendMouse(QGraphicsItem* item, QEvent::Type type, QPointF scenePos, Qt::MouseButton button,
                      Qt::MouseButtons held)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(scenePos);
    event.setPos(item->mapFromScene(scenePos));
    event.setButton(button);
    event.setButtons(held);
    event.setAccepted(false);
    item->scene()->sendEvent(item, &event);
}

// Press on the handle's picture, move to each offset (pixels) from where it started, release.
inline void dragHandle(EQPointView* view, Qt::MouseButton button, const std::vector<QPointF>& steps)
{
    const QPointF start = view->centreInScene();
    QPointF at = start;
    sendMouse(view, QEvent::GraphicsSceneMousePress, at, button, button);
    for (const QPointF& step : steps) {
        at = start + step;
        sendMouse(view, QEvent::GraphicsSceneMouseMove, at, Qt::NoButton, button);
    }
    sendMouse(view, QEvent::GraphicsSceneMouseRelease, at, button, Qt::NoButton);
}

} // namespace eqtest
