#include "platform/MediaControl.h"

#include <QCoreApplication>
#include <QMediaContent>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>

namespace {

// QMediaPlayer is asynchronous: play() returns at once, so the training timer that
// starts the music is never held up by the sound system.
class QtMediaControl : public MediaControl
{
public:
    void close() override
    {
        if (m_player) {
            m_player->stop();
            m_player->setMedia(QMediaContent());
        }
    }
    void open(const QString& path) override
    {
        // Owned by the application, so it goes before the application does and not
        // with this static object after it.
        if (!m_player)
            m_player = new QMediaPlayer(QCoreApplication::instance());
        m_player->setMedia(QUrl::fromLocalFile(path));
    }
    void play() override
    {
        if (m_player)
            m_player->play();
    }

private:
    QPointer<QMediaPlayer> m_player;
};

MediaControl* g_installed = nullptr;

} // namespace

MediaControl& MediaControl::instance()
{
    if (g_installed)
        return *g_installed;
    static QtMediaControl player;
    return player;
}

MediaControl* MediaControl::install(MediaControl* control)
{
    MediaControl* previous = g_installed;
    g_installed = control;
    return previous;
}
