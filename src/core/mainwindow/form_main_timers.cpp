// The main window's timers of the prepaid timings (the reminder) and of the
// locked cards (the automatic unlock).
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/timingreminder.h"
#include "ui_form_main.h"

#include "platform/db/db.h"
#include "platform/files/paths.h"
#include "platform/media/media.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/values/datetext.h"
#include "platform/values/money.h"

#include <QDir>
#include <QScopeGuard>
#include <QTimer>

#include <climits>
#include <cmath>

namespace core {

namespace {

const QString kAhead = QStringLiteral("提前");
const QString kAfter = QStringLiteral("延迟");
const QString kYes = QStringLiteral("是");

// The reminder interval in milliseconds from the minutes `jgtx`: 0 for no
// interval; one that gives no whole number of milliseconds throws a
// conversion error naming the minutes as stored.
int reminderInterval(double minutes)
{
    const long long ms = reminderIntervalMs(minutes);
    if (ms < 0)
        throw platform::ConversionError(
            QStringLiteral("间隔提醒时间【%1】分钟无效，预计时提醒按原来的间隔进行，请在参数设定中重新录入！")
                .arg(platform::plainNumberText(minutes))
                .toStdString());
    return int(ms);
}

// "now" as the clock panel shows it.
QDateTime panelNow(const Tform_main &main)
{
    return platform::datetext::toDateTime(main.CurrentTimeText());
}

} // namespace

void Tform_main::setUpTimers()
{
    m_mediaPlayer1 = new platform::MusicPlayer(this);
    m_mediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    // A file that the player cannot decode fails once it has started.
    connect(m_mediaPlayer1, &platform::MusicPlayer::failed, this, [] {
        platform::guarded([] { platform::dialogs().appMessage(QStringLiteral("提醒音乐路径不存在！")); });
    });

    // The reminder: stopped until a login arms it.
    m_timer3 = new QTimer(this);
    m_timer3->setObjectName(QStringLiteral("Timer3"));
    connect(m_timer3, &QTimer::timeout, this, [this] { Timer3Timer(); });

    // The automatic unlock, every minute while switched on.
    m_timer4 = new QTimer(this);
    m_timer4->setObjectName(QStringLiteral("Timer4"));
    m_timer4->setInterval(60000);
    connect(m_timer4, &QTimer::timeout, this, [this] { Timer4Timer(); });
    if (m_autoUnlock)
        m_timer4->start();

    // Every successful login arms the reminder for its operator.
    m_afterLogin.loadTimingReminder = [this] { ActjsxfExecute(); };
}

QLabel *Tform_main::reminderField(const QString &name) const
{
    return findChild<QLabel *>(name);
}

void Tform_main::setAutoUnlock(bool on, const QString &hours)
{
    if (!hours.isEmpty())
        ui->Label_xfsj->setText(hours);
    m_autoUnlock = on;
    if (on)
        m_timer4->start();
    else
        m_timer4->stop();
}

void Tform_main::ActjsxfExecute()
{
    TForm_data *data = Form_data();
    if (!data)
        return;
    platform::db::Query q(data->conn);
    q.setSql(QStringLiteral("select * from cssd_jsxf where yhmc = :yhmc"));
    q.bind(QStringLiteral(":yhmc"), CurrentOperator());
    q.open();
    if (q.isEmpty() || q.value(QStringLiteral("jsxftx")).toInt() == 0) {
        m_timer3->stop();
        return;
    }
    ui->Label_zdjsjs->setText(q.asString(QStringLiteral("zdjsjs")));
    ui->Label_czyyytx->setText(q.asString(QStringLiteral("czyyytx")));
    ui->Label_txyy->setText(q.asString(QStringLiteral("txyy")));
    const QString fs = q.asString(QStringLiteral("fs"));
    if (fs == kAhead || fs == kAfter) {
        ui->Label_sj->setText(platform::plainNumberText(q.asDouble(QStringLiteral("sj"))));
        ui->Label_sjdw->setText(q.asString(QStringLiteral("sjdw")));
        ui->Label_fs->setText(fs);
    }
    const double minutes = q.asDouble(QStringLiteral("jgtx"));
    ui->Label_jgtx->setText(platform::plainNumberText(minutes));

    // Without a direction no key can be formed: the reminder stays stopped.
    if (ui->Label_fs->text() != kAhead && ui->Label_fs->text() != kAfter) {
        m_timer3->stop();
        return;
    }
    // No interval (0 or below) leaves the reminder stopped; one that is not
    // a whole number of milliseconds is reported and the reminder keeps the
    // interval it had.
    const int ms = reminderInterval(minutes);
    m_timer3->stop();
    if (ms > 0)
        m_timer3->start(ms);
}

void Tform_main::Timer3Timer()
{
    // A pass still waiting in a message box is not entered again.
    if (m_reminderPassRunning)
        return;
    m_reminderPassRunning = true;
    const auto done = qScopeGuard([this] { m_reminderPassRunning = false; });

    platform::guarded([this] {
        TForm_data *data = Form_data();
        if (!data)
            return;
        const QString direction = ui->Label_fs->text();
        if (direction != kAhead && direction != kAfter)
            return;
        const QDateTime now = panelNow(*this);
        const double amount = platform::parseNumber(ui->Label_sj->text().isEmpty() ? QStringLiteral("0")
                                                                                    : ui->Label_sj->text());
        const double seconds = std::llround(amount * (ui->Label_sjdw->text() == QStringLiteral("小时") ? 3600 : 60));
        const QDateTime t = direction == kAhead ? now.addSecs(qint64(seconds)) : now.addSecs(-qint64(seconds));

        // Timings due by now end by themselves, all in one statement.
        if (ui->Label_zdjsjs->text() == kYes) {
            platform::db::Query end(data->conn);
            end.setSql(QStringLiteral("update card_js set tzjs = '是', jsxfsj = :now "
                                      "where yjssj_sz <= :key and tzjs = '否' and ssjs = '否'"));
            end.bind(QStringLiteral(":now"), platform::datetext::toDatabase(now));
            end.bind(QStringLiteral(":key"), platform::datetext::toNumber14(now));
            end.execSql();
        }

        data->ADOjsxf.setQuery(QStringLiteral("*"),
                               QStringLiteral("card_js where yjssj_sz <= :key and tzjs = '否' and ssjs = '否'"),
                               {{QStringLiteral(":key"), platform::datetext::toNumber14(t)}},
                               QStringLiteral("id"));
        if (data->ADOjsxf.rowCount() == 0)
            return;

        const bool music = ui->Label_czyyytx->text() == kYes;
        const QString file = ui->Label_txyy->text().isEmpty()
                                 ? platform::Paths::inProgram(QStringLiteral("sound/woman/cstx.mp3"))
                                 : ui->Label_txyy->text();
        auto playMusic = [this, music, file] {
            if (music && !m_mediaPlayer1->play(file))
                platform::dialogs().appMessage(QStringLiteral("提醒音乐路径不存在！"));
        };
        if (auto reminder = services().provided<PrepaidTimingReminderFunction>(kPrepaidTimingReminder))
            reminder(playMusic);
    });
}

void Tform_main::Timer4Timer()
{
    if (m_unlockPassRunning)
        return;
    m_unlockPassRunning = true;
    const auto done = qScopeGuard([this] { m_unlockPassRunning = false; });

    // Failures are silent: the cards still locked wait for the next pass.
    try {
        TForm_data *data = Form_data();
        const auto unlock = services().provided<UnlockCardsFunction>(kUnlockCards);
        if (!data || !unlock)
            return;
        const QDateTime now = panelNow(*this);
        const double hours = platform::parseNumber(ui->Label_xfsj->text().trimmed());
        const double limit = hours * 3600;

        platform::db::Query locked(data->conn);
        locked.setSql(QStringLiteral("select kh, pz4 from card where sfsdck = '是'"));
        locked.open();
        QStringList due;
        for (locked.first(); !locked.eof(); locked.next()) {
            QString pz4 = locked.asString(QStringLiteral("pz4"));
            pz4.remove(QLatin1Char(' '));
            if (pz4.isEmpty())
                continue;
            // A last-consumption time that does not read is passed over.
            const auto at = platform::datetext::parseDateTime(locked.asString(QStringLiteral("pz4")));
            if (!at)
                continue;
            if (double(at->secsTo(now)) >= limit)
                due << locked.asString(QStringLiteral("kh"));
        }
        // One statement for the pass: the cards due unlock together.
        if (!due.isEmpty())
            unlock(due);
    } catch (...) {
    }
}

} // namespace core
