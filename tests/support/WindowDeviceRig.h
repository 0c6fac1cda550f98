#pragma once

// Shared by the main-window tests: the process controller with its real command thread
// (short transport waits), a simulated device behind the proxy socket, the real main
// window of a work type, scripted prompts, and a working directory of the test's own
// (the autosave files land there).
#include "app/AppStartup.h"
#include "app/MainWindow.h"
#include "comm/CommTiming.h"
#include "devsim/SimulatedDevice.h"
#include "effects/AudioEffectView.h"
#include "model/GlobalModel.h"
#include "platform/ScriptedPrompt.h"
#include "values/IntValue.h"
#include "values/ModeContext.h"
#include "values/ValueGroup.h"
#include "values/ValueRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace windowrig {

using ImageMap = QMap<QPair<quint32, quint32>, QByteArray>; // (mode id, group id) -> image

// Once per process, before the command thread exists: waits short enough for tests.
inline GlobalModel* controller()
{
    if (!GlobalModel::instance()) {
        CommTiming t = CommTiming::current();
        t.proxyReplyWaitMs = 400;
        t.bluetoothReplyWaitMs = 400;
        t.asyncReplyWaitMs = 400;
        t.ackWaitMs = 3000;
        t.openAckWaitMs = 4000;
        t.workerWriteWaitMs = 500;
        t.proxyConnectWaitMs = 1000;
        t.workerJoinStepMs = 50;
        t.feedPopMs = 50;
        CommTiming::setCurrent(t);
        registerStartupMetaTypes();
        initControllerWithTransports();
    }
    return GlobalModel::instance();
}

// The tool's group images of every mode of a channel.
inline ImageMap toolImages(int channel)
{
    ImageMap images;
    for (const auto& mode : controller()->modes(channel)) {
        for (const auto& group : mode->registry()->groups())
            images[qMakePair(quint32(mode->id()), quint32(group->id()))] = group->toBytes();
    }
    return images;
}

// The first integer value of a group of the channel's first mode, or null.
inline IntValue* firstIntValue(int channel, int groupId)
{
    const auto& modes = controller()->modes(channel);
    if (modes.empty())
        return nullptr;
    ValueGroup* group = modes.front()->registry()->findGroup(groupId);
    if (!group)
        return nullptr;
    for (Value* value : group->values()) {
        if (auto* intValue = dynamic_cast<IntValue*>(value))
            return intValue;
    }
    return nullptr;
}

inline bool asked(const ScriptedPrompt& prompt, const QString& title, const QString& text = QString())
{
    for (const ScriptedPrompt::Ask& ask : prompt.asks()) {
        if (ask.title == title && (text.isEmpty() || ask.text == text))
            return true;
    }
    return false;
}

// Every ask so far, for failure messages.
inline QByteArray askList(const ScriptedPrompt& prompt)
{
    QStringList lines;
    for (const ScriptedPrompt::Ask& ask : prompt.asks())
        lines << ask.title + QStringLiteral(": ") + ask.text;
    return lines.join(QStringLiteral(" | ")).toUtf8();
}

inline int askCount(const ScriptedPrompt& prompt, const QString& title)
{
    int n = 0;
    for (const ScriptedPrompt::Ask& ask : prompt.asks())
        n += ask.title == title ? 1 : 0;
    return n;
}

inline int requestCount(const devsim::SimulatedDevice& device, quint32 word)
{
    int n = 0;
    for (const QByteArray& payload : device.payloads()) {
        if (payload.size() >= 4 && quint32(quint8(payload[0])) + (quint32(quint8(payload[1])) << 8)
                                           + (quint32(quint8(payload[2])) << 16)
                                           + (quint32(quint8(payload[3])) << 24)
                                       == word)
            ++n;
    }
    return n;
}

// The port names the connection panel's box lists.
inline QStringList portNames(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemData(i).toString();
    return out;
}

// Lists extra ports (SONARK_EXTRA_PORTS, ':'-separated) for the life of the object.
struct ExtraPorts
{
    explicit ExtraPorts(const QString& value) : m_old(qgetenv("SONARK_EXTRA_PORTS"))
    {
        qputenv("SONARK_EXTRA_PORTS", value.toLocal8Bit());
    }
    ~ExtraPorts() { qputenv("SONARK_EXTRA_PORTS", m_old); }

private:
    QByteArray m_old;
};

// Answers the next modal dialog that opens (a password or segment dialog) by calling
// answer on it; polls, so that it also catches dialogs opened inside nested loops.
class ModalAnswerer : public QObject
{
public:
    explicit ModalAnswerer(std::function<void(QWidget*)> answer) : m_answer(std::move(answer))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !m_answer)
                return;
            ++m_answered;
            auto answer = std::move(m_answer);
            m_answer = nullptr;
            answer(modal);
        });
        m_timer.start(20);
    }
    int answered() const { return m_answered; }

private:
    std::function<void(QWidget*)> m_answer;
    QTimer m_timer;
    int m_answered = 0;
};

// One connected window: device, working directory, prompts, window.
class Rig
{
public:
    explicit Rig(const QString& type = QStringLiteral("eff"), int channel = 6)
        : m_type(type), m_channel(channel), m_device(devsim::Transport::Proxy)
    {
        controller();
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
    ~Rig()
    {
        closeWindow();
        m_device.stop();
        QDir::setCurrent(m_previousDir);
    }

    devsim::SimulatedDevice& device() { return m_device; }
    ScriptedPrompt& prompt() { return m_prompt; }
    MainWindow* window() { return m_window.data(); }
    GlobalModel* model() { return controller(); }
    int channel() const { return m_channel; }
    QString dirPath(const QString& name) const { return m_dir.filePath(name); }
    AudioEffectView* effectView() const { return m_window ? m_window->findChild<AudioEffectView*>() : nullptr; }

    bool startDevice() { return m_device.start(); }
    // The --load-config file of the next window.
    void setLoadConfig(const QString& path) { m_loadConfig = path; }

    // A window of the work type connected through the proxy; true once the initial
    // synchronisation of the channel finished.
    bool openWindow(int timeoutMs = 15000)
    {
        if (!m_device.isRunning() && !m_device.start())
            return false;
        bool synced = false;
        QMetaObject::Connection c = QObject::connect(controller(), &GlobalModel::infoInitialSyncFinished,
                                                     [this, &synced](int ch) { synced = synced || ch == m_channel; });
        m_window = new MainWindow(m_type, QString(), QString(), QString(), QString(), m_device.serverName(),
                                  m_loadConfig, QString(), QString(), false);
        m_window->show();
        QElapsedTimer timer;
        timer.start();
        while (!synced && timer.elapsed() < timeoutMs)
            QTest::qWait(20);
        QObject::disconnect(c);
        // Let the window's own reactions to the synchronisation run.
        QTest::qWait(50);
        return synced;
    }

    // Ends the device context first (as when the port goes), then the window.
    void closeWindow()
    {
        if (!m_window)
            return;
        controller()->closeContext();
        delete m_window.data();
        QTest::qWait(20);
    }

private:
    QString m_type;
    int m_channel;
    QString m_loadConfig;
    QTemporaryDir m_dir;
    QString m_previousDir;
    devsim::SimulatedDevice m_device;
    ScriptedPrompt m_prompt;
    QPointer<MainWindow> m_window;
};

} // namespace windowrig
