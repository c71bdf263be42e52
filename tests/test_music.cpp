// The music player for real: the delivered reminder music decodes and plays.
#include "platform/media/media.h"

#include <QFileInfo>
#include <QtTest>

class TestMusic : public QObject {
    Q_OBJECT
private slots:
    void deliveredMusicPlays();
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

void TestMusic::missingFileRefused()
{
    platform::MusicPlayer player;
    QVERIFY(!player.play(QStringLiteral("/nonexistent/cstx.mp3")));
    QCOMPARE(player.state(), platform::MusicPlayer::State::Stopped);
}

QTEST_MAIN(TestMusic)
#include "test_music.moc"
