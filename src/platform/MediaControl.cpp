#include "platform/MediaControl.h"

#include <QMediaContent>
#include <QMediaPlayer>
#include <QUrl>

#include <memory>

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
        if (!m_player)
            m_player = std::make_unique<QMediaPlayer>();
        m_player->setMedia(QUrl::fromLocalFile(path));
    }
    void play() override
    {
        if (m_player)
            m_player->play();
    }

private:
    std::unique_ptr<QMediaPlayer> m_player;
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
