#include "platform/media/media.h"

#include <QFileInfo>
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

} // namespace platform
