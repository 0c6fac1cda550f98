#pragma once

#include "atk/AtkNode.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <atomic>

// What the run thread did to a set of nodes, in call order. Shared by the
// nodes, outlives them, read by the test after the run.
class AtkCallLog
{
public:
    void add(const QString& entry)
    {
        QMutexLocker lock(&m_mutex);
        m_entries << entry;
    }
    QStringList entries() const
    {
        QMutexLocker lock(&m_mutex);
        return m_entries;
    }
    std::atomic<int> processPasses{0};

private:
    mutable QMutex m_mutex;
    QStringList m_entries;
};

// A node that records the run-time calls it receives.
class AtkRecordingNode : public atk::AtkNode
{
public:
    AtkRecordingNode(AtkCallLog* log, const QString& name, int inputs, int outputs, bool initOk = true)
        : AtkNode(100, inputs, outputs), m_log(log), m_name(name), m_initOk(initOk) {}
    ~AtkRecordingNode() override { m_log->add(m_name + ":destroyed"); }

    bool init() override
    {
        m_log->add(m_name + ":init");
        return m_initOk && AtkNode::init();
    }
    bool process() override
    {
        // One entry for the first pass only; the count tells the rest.
        if (m_passes++ == 0)
            m_log->add(m_name + ":process");
        ++m_log->processPasses;
        return true;
    }
    bool finish() override
    {
        m_log->add(m_name + ":finish");
        return true;
    }
    // prepareInputs is not virtual: the buffers it leaves show that it ran.
    const QString& name() const { return m_name; }

private:
    AtkCallLog* m_log;
    QString m_name;
    bool m_initOk;
    int m_passes = 0;
};
