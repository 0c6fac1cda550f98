#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QString>

#include <functional>
#include <vector>

class QTimer;

// Where a record view's files go and, while it records, how long it has run and how
// many bytes each channel's file holds, so that a recording that receives nothing is
// seen while it runs and not only at its end.
class RecordProgressLabel : public QLabel
{
    Q_OBJECT
public:
    static constexpr int kUpdateMs = 500;

    // Bytes per channel's file; -1 for a channel whose file did not open.
    using Bytes = std::function<std::vector<qint64>()>;

    explicit RecordProgressLabel(QWidget* parent = nullptr);

    void setSaveDir(const QString& dir);
    // The recording runs: the text follows it until stop().
    void start(Bytes bytes);
    // The recording ended: the last figures stay.
    void stop();
    bool isRunning() const { return m_running; }
    qint64 elapsedMs() const { return m_running ? m_elapsed.elapsed() : m_lastElapsedMs; }
    // "mm:ss" of a time in ms.
    static QString clockText(qint64 ms);

private:
    void refresh();

    QString m_dir;
    Bytes m_bytes;
    QTimer* m_timer = nullptr;
    QElapsedTimer m_elapsed;
    qint64 m_lastElapsedMs = 0;
    bool m_running = false;
    bool m_recorded = false;
};
