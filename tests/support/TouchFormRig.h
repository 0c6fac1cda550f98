#pragma once

// Shared by the touch-debugging tests: a touch-debug form on a controller whose open
// command is held in flight, so that everything the form asks for stays on the
// pending list; a hand-driven clock; scripted prompts and a recording media control.
#include "comm/CommCmd.h"
#include "platform/RecordingMediaControl.h"
#include "platform/ScriptedPrompt.h"
#include "record/touch/TouchDebugForm.h"
#include "support/CtrlTestModel.h"

#include <QComboBox>
#include <QList>
#include <QPair>
#include <QSpinBox>
#include <QVector>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace touchrig {

// Little-endian 16-bit samples.
inline std::shared_ptr<QByteArray> packet(std::initializer_list<quint16> samples)
{
    auto out = std::make_shared<QByteArray>();
    for (quint16 s : samples) {
        out->append(char(s & 0xFF));
        out->append(char(s >> 8));
    }
    return out;
}

// The form's description: format 1, then name\0, count, codes.
inline QByteArray description(const QList<QPair<QByteArray, QByteArray>>& entries)
{
    QByteArray out(1, '\x01');
    for (const auto& e : entries)
        out += e.first + '\0' + char(e.second.size()) + e.second;
    return out;
}

struct Rig
{
    explicit Rig(const QString& sdk = QStringLiteral("ZQ33N"), EQVer version = EQVer{1, 0, 0, 0})
    {
        model.setCurrentChannel(10);
        model.openAndHold(10);
        model.versions()[10] = version;
        model.sdkNames()[10] = sdk;
        form = std::make_unique<TouchDebugForm>(&model);
        form->trainingTimer()->stop(); // the test ticks by hand
        form->setClock([this] { return nowMs; });
        // The level dialogs answer from the test: the preselected level, then OK.
        form->setLevelDialogs(
            [this](int count, int preselected) {
                levelAsks << preselected;
                return levelAnswers.isEmpty() || count <= 0 ? preselected : levelAnswers.takeFirst();
            },
            [this](int level, const std::vector<int>& events) {
                detectAsks << qMakePair(level, QVector<int>(events.begin(), events.end()));
                return detectAnswers.isEmpty() ? 0 : detectAnswers.takeFirst();
            });
    }

    // Pending requests as hex payloads, in order.
    QStringList pending() const
    {
        QStringList out;
        for (const CommandQueueEntry& e : model.pendingCommands())
            out << QString::fromLatin1(payloadOf(e.cmd).toHex());
        return out;
    }
    // What was queued after the first `from` entries.
    QStringList pendingFrom(int from) const { return pending().mid(from); }
    void describe(const QByteArray& content) { emit model.infoDescFile(10, -1, content); }
    void feed(const std::shared_ptr<QByteArray>& data, int stream = 0) { emit model.feedRawData(stream, data); }
    void tickAt(qint64 ms)
    {
        nowMs = ms;
        form->on_timeout();
    }
    // A whole two-run training (the device must be a two-run one): no-touch 1000/1004,
    // touch 960/962, which gives th1 10, th2 15 and touch thresholds 36, 33, ... (depth 41).
    void trainTwoRuns(const QByteArray& channelName = "k0", const QByteArray& events = "\x0a\x0b")
    {
        describe(description({{channelName, events}}));
        child<QSpinBox>("boxNoTouchRecordTime")->setValue(1);
        child<QSpinBox>("boxTouchRecordTime")->setValue(1);
        form->on_btnStart_clicked();
        const qint64 t0 = nowMs;
        feed(packet({1000, 1004}));
        tickAt(t0 + 1001);
        feed(packet({960, 962}));
        tickAt(t0 + 2002);
    }
    template <class T>
    T* child(const char* name) const
    {
        return form->findChild<T*>(QLatin1String(name));
    }

    QList<int> levelAsks;    // the preselected level of each level dialog
    QList<int> levelAnswers; // then the preselected one
    QList<QPair<int, QVector<int>>> detectAsks;
    QList<int> detectAnswers; // then OK (0)
    RecordingMediaControl media;
    ScriptedPrompt prompt;
    CtrlTestModel model;
    qint64 nowMs = 1000000;
    std::unique_ptr<TouchDebugForm> form;
};

} // namespace touchrig
