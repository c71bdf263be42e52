/*
 * Plays prompt sounds on a QMediaPlayer that is made on first use and then reused, stopping the
 * previous sound before each start. A process-wide recorder, shared by every SoundPlayer, can take
 * the requested paths instead of playing them.
 */
#include "platform/media.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace platform {

namespace {
SoundPlayer::Recorder &recorder()
{
    static SoundPlayer::Recorder r;
    return r;
}
} // namespace

SoundPlayer::SoundPlayer(QObject *parent)
    : QObject(parent)
{
}

SoundPlayer::~SoundPlayer() = default;

SoundPlayer::Recorder SoundPlayer::setRecorder(Recorder r)
{
    Recorder previous = std::move(recorder());
    recorder() = std::move(r);
    return previous;
}

bool SoundPlayer::play(const QString &path)
{
    try {
        const bool exists = QFileInfo(path).isFile();
        // While a recorder is set it receives even the paths of missing files.
        if (recorder()) {
            recorder()(path);
            return exists;
        }
        if (!exists)
            return false;
        // The backend is started only when there is something to play.
        if (!m_player) {
            m_player = new QMediaPlayer(this);
            m_output = new QAudioOutput(this);
            m_player->setAudioOutput(m_output);
        }
        m_player->stop();
        m_player->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        m_player->play();
        // The error is read right after play() is called; a failure the player reports later does
        // not change this result.
        return m_player->error() == QMediaPlayer::NoError;
    } catch (...) {
        return false;
    }
}

void SoundPlayer::stop()
{
    if (m_player)
        m_player->stop();
}

} // namespace platform
