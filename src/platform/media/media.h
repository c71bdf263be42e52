#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QSoundEffect;

namespace platform {

// A window's own hidden player for the voice prompts (WAV files). A file that
// is missing or cannot be played plays nothing: nothing here throws or
// reports, so a prompt never stands in the way of the operation around it.
class SoundPlayer : public QObject {
public:
    explicit SoundPlayer(QObject *parent = nullptr);
    ~SoundPlayer() override;

    // Plays the file from its start, stopping what played before. True when
    // the file exists and playing began.
    bool play(const QString &path);
    // Stops playing; nothing happens when nothing plays.
    void stop();

    // Tests: while a recorder is set, play() hands it every requested path
    // instead of playing (and still answers whether the file exists). An empty
    // function puts real playing back; returns the recorder it replaces.
    using Recorder = std::function<void(const QString &path)>;
    static Recorder setRecorder(Recorder recorder);

private:
    QSoundEffect *m_effect = nullptr;
};

} // namespace platform
