/*
 * Shows the save directory and, once a recording has started, its time and the bytes per channel.
 * The timer runs between start() and stop() and calls refresh(), which rebuilds the whole text
 * from the fields. refresh() asks the bytes callback after stop() too, so whatever the callback
 * captures must live as long as the label can refresh.
 */
#include "record/RecordProgressLabel.h"

#include <QDir>
#include <QStringList>
#include <QTimer>

RecordProgressLabel::RecordProgressLabel(QWidget* parent) : QLabel(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("labelProgress"));
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_timer->setInterval(kUpdateMs);
    connect(m_timer, &QTimer::timeout, this, &RecordProgressLabel::refresh);
}

void RecordProgressLabel::setSaveDir(const QString& dir)
{
    m_dir = dir;
    refresh();
}

void RecordProgressLabel::start(Bytes bytes)
{
    m_bytes = std::move(bytes);
    m_elapsed.start();
    m_running = true;
    m_recorded = true;
    m_timer->start();
    refresh();
}

void RecordProgressLabel::stop()
{
    if (!m_running)
        return;
    // Saved here because elapsedMs() returns this value as soon as m_running is false.
    m_lastElapsedMs = m_elapsed.elapsed();
    m_running = false;
    m_timer->stop();
    refresh();
}

QString RecordProgressLabel::clockText(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    // 125000 ms reads 02:05. Minutes do not roll over into hours: 75 minutes read 75:00.
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void RecordProgressLabel::refresh()
{
    QString text = tr("files go to %1").arg(QDir::toNativeSeparators(QDir(m_dir).absolutePath()));
    if (m_recorded) {
        QStringList channels;
        const std::vector<qint64> bytes = m_bytes ? m_bytes() : std::vector<qint64>{};
        for (size_t d = 0; d < bytes.size(); ++d) {
            channels << (bytes[d] < 0 ? tr("ch %1: no file").arg(d) : tr("ch %1: %2 bytes").arg(d).arg(bytes[d]));
        }
        const QString figures = channels.join(QStringLiteral(", "));
        text += QLatin1Char('\n')
                + (m_running ? tr("recording %1, %2") : tr("recorded %1, %2")).arg(clockText(elapsedMs()), figures);
    }
    setText(text);
}
