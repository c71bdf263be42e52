// The music player for real: the delivered reminder music and the voice
// prompts decode and play.
#include "platform/media/media.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QtTest>

class TestMusic : public QObject {
    Q_OBJECT
private slots:
    void deliveredMusicPlays();
    void voicePromptsDecode_data();
    void voicePromptsDecode();
    void missingFileRefused();
};

void TestMusic::deliveredMusicPlays()
{
    const QString file = QStringLiteral(KORVANTA_DIST_DIR "/sound/woman/cstx.mp3");
    QVERIFY(QFileInfo(file).isFile());
    platform::MusicPlayer player;
    QVERIFY(player.play(file));
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > 200 || !player.errorText().isEmpty(), 10000);
    QCOMPARE(player.errorText(), QString());
    QCOMPARE(player.state(), platform::MusicPlayer::State::Playing);
    player.pause();
    const qint64 at = player.position();
    QTest::qWait(300);
    QVERIFY(player.position() - at < 100);
    QCOMPARE(player.state(), platform::MusicPlayer::State::Paused);
    player.resume();
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > at + 100 || player.state() == platform::MusicPlayer::State::Stopped,
                             5000);
}

void TestMusic::voicePromptsDecode_data()
{
    QTest::addColumn<QString>("name");
    for (const char *n : {"enterpwd", "sorry", "tsy", "tzkh", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
        QTest::newRow(n) << QString::fromLatin1(n);
}

// Every prompt the program speaks lies in the program folder, decodes with a
// length a prompt has (the digits well inside the 600 ms of the spoken card
// number), and loads in the prompt player's QSoundEffect.
void TestMusic::voicePromptsDecode()
{
    QFETCH(QString, name);
    const QString file = QStringLiteral(KORVANTA_DIST_DIR "/sound/woman/") + name + QStringLiteral(".wav");
    QVERIFY(QFileInfo(file).isFile());

    platform::MusicPlayer player;
    QVERIFY(player.play(file));
    QTRY_VERIFY_WITH_TIMEOUT(player.duration() > 0 || !player.errorText().isEmpty(), 10000);
    QCOMPARE(player.errorText(), QString());
    const qint64 ms = player.duration();
    QVERIFY2(ms >= 200 && ms <= 3000, qPrintable(QString::number(ms)));
    if (name.size() == 1)
        QVERIFY2(ms < 600, qPrintable(QString::number(ms)));
    player.stop();

    QSoundEffect effect;
    effect.setSource(QUrl::fromLocalFile(file));
    QTRY_VERIFY_WITH_TIMEOUT(effect.status() != QSoundEffect::Loading && effect.status() != QSoundEffect::Null, 10000);
    QCOMPARE(effect.status(), QSoundEffect::Ready);
}

void TestMusic::missingFileRefused()
{
    platform::MusicPlayer player;
    QVERIFY(!player.play(QStringLiteral("/nonexistent/cstx.mp3")));
    QCOMPARE(player.state(), platform::MusicPlayer::State::Stopped);
}

QTEST_MAIN(TestMusic)
#include "test_music.moc"
