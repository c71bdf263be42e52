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

class QMediaPlayer;
class QAudioOutput;

namespace platform {

// A longer piece of music (the reminder music, mp3 and the like) on its own
// player: plays, pauses and resumes. The file must exist and the player must
// accept it; a failure while it plays stops it and is kept as the error text.
class MusicPlayer : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Playing, Paused };

    explicit MusicPlayer(QObject *parent = nullptr);
    ~MusicPlayer() override;

    // Plays the file from its start, stopping what played before. False (and
    // nothing plays) when the file is missing or the player refuses it.
    bool play(const QString &path);
    void pause();  // only while playing
    void resume(); // only while paused
    void stop();
    State state() const { return m_state; }
    QString file() const { return m_file; }
    // The last failure ("" when none).
    QString errorText() const { return m_error; }
    // Milliseconds played of the current file.
    qint64 position() const;
    // Length of the current file in milliseconds, once the player has read it
    // (0 before).
    qint64 duration() const;

    // Tests: while a recorder is set, play() hands it the path instead of
    // playing and answers whether the file exists; the state follows the
    // calls as if the music played. Returns the recorder it replaces.
    using Recorder = std::function<void(const QString &path)>;
    static Recorder setRecorder(Recorder recorder);

signals:
    void failed(const QString &error);

private:
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    State m_state = State::Stopped;
    QString m_file;
    QString m_error;
};

} // namespace platform
