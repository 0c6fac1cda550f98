#pragma once

#include "values/CurvePointsHolder.h"
#include "values/ValueView.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

// A view that records each refresh in a shared event log; its widget belongs to the test.
class RecordingView : public ValueView
{
public:
    RecordingView(Value* value, QWidget* widget, QStringList* log)
        : ValueView(IntKind, value), m_widget(widget), m_log(log)
    {
    }
    QWidget* widget() const override { return m_widget; }
    void updateFromValue() override
    {
        ++refreshes;
        if (m_log)
            m_log->append(QStringLiteral("view"));
    }

    int refreshes = 0;

private:
    QWidget* m_widget = nullptr;
    QStringList* m_log = nullptr;
};

// Holds curve points the way the WDRC editor does; counts replacements.
class FakeCurvePoints : public CurvePointsHolder
{
public:
    explicit FakeCurvePoints(std::vector<QPointF> initial = {}) : held(std::move(initial)) {}
    std::vector<QPointF> points() const override { return held; }
    void setPoints(const std::vector<QPointF>& points) override
    {
        held = points;
        ++sets;
    }

    std::vector<QPointF> held;
    int sets = 0;
};
