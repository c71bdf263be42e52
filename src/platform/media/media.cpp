/*
 * Plays short prompts through QSoundEffect and longer music through QMediaPlayer, each object
 * making its backend on its first real play and reusing it afterwards. MusicPlayer keeps its own
 * State beside the player: play(), pause(), resume() and stop() set it directly, and the player's
 * signals move it to Stopped when playback stops or fails. Each class has one static recorder
 * shared by all its instances; while it is set, play() hands over the path and touches no audio
 * device.
 */
#include "platform/media/media.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QSoundEffect>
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
    // The old recorder is moved out before the new one is stored, so the caller can put it back
    // later.
    Recorder previous = std::move(recorder());
    recorder() = std::move(r);
    return previous;
}

bool SoundPlayer::play(const QString &path)
{
    try {
        const bool exists = QFileInfo(path).isFile();
        if (recorder()) {
            recorder()(path);
            return exists;
        }
        if (!exists)
            return false;
        // The audio output is opened only when there is something to play.
        if (!m_effect)
            m_effect = new QSoundEffect(this);
        m_effect->stop();
        m_effect->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
        m_effect->play();
        // The status is read right after play(); a sound that fails later while loading does not
        // change this result.
        return m_effect->status() != QSoundEffect::Error;
    } catch (...) {
        return false;
    }
}

void SoundPlayer::stop()
{
    if (m_effect)
        m_effect->stop();
}

// --- the music player ---------------------------------------------------------

namespace {
MusicPlayer::Recorder &musicRecorder()
{
    static MusicPlayer::Recorder r;
    return r;
}
} // namespace

MusicPlayer::MusicPlayer(QObject *parent)
    : QObject(parent)
{
}

MusicPlayer::~MusicPlayer() = default;

MusicPlayer::Recorder MusicPlayer::setRecorder(Recorder r)
{
    Recorder previous = std::move(musicRecorder());
    musicRecorder() = std::move(r);
    return previous;
}

bool MusicPlayer::play(const QString &path)
{
    // Stopping first means a failed play leaves nothing playing, and clearing the error makes
    // errorText() describe this call only.
    stop();
    m_error.clear();
    const QFileInfo info(path);
    if (musicRecorder()) {
        musicRecorder()(path);
        if (!info.isFile())
            return false;
        // In recorder mode the state becomes Playing without any player, so pause() and resume()
        // still move the state.
        m_file = path;
        m_state = State::Playing;
        return true;
    }
    if (!info.isFile()) {
        m_error = QStringLiteral("文件不存在");
        return false;
    }
    // The player and its output are made only when there is something to play.
    if (!m_player) {
        m_player = new QMediaPlayer(this);
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
        // A failure during playback keeps the player's text, marks the state Stopped and emits
        // failed.
        connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
            m_error = text.isEmpty() ? QStringLiteral("无法播放") : text;
            m_state = State::Stopped;
            emit failed(m_error);
        });
        // Any stop by the player, such as reaching the end of the file, sets State::Stopped.
        connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
            if (s == QMediaPlayer::StoppedState)
                m_state = State::Stopped;
        });
    }
    m_player->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    // Only errors the player knows as soon as the source is set are returned here; later ones
    // arrive through errorOccurred.
    if (m_player->error() != QMediaPlayer::NoError) {
        m_error = m_player->errorString();
        return false;
    }
    m_file = path;
    m_player->play();
    m_state = State::Playing;
    return true;
}

void MusicPlayer::pause()
{
    if (m_state != State::Playing)
        return;
    if (m_player)
        m_player->pause();
    m_state = State::Paused;
}

void MusicPlayer::resume()
{
    if (m_state != State::Paused)
        return;
    if (m_player)
        m_player->play();
    m_state = State::Playing;
}

void MusicPlayer::stop()
{
    if (m_player)
        m_player->stop();
    m_state = State::Stopped;
}

qint64 MusicPlayer::position() const
{
    // Without a player, as before the first real play or in recorder mode, position and duration
    // are both 0.
    return m_player ? m_player->position() : 0;
}

qint64 MusicPlayer::duration() const
{
    return m_player ? m_player->duration() : 0;
}

} // namespace platform
