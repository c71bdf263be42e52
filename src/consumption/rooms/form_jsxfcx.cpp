/*
 * Lists prepaid timings, the card_js rows, through the data module's ADOjsxf, filtered by the
 * TimingFilterPanel, and acts on the current or the listed rows. Ending a timing sets tzjs to 是
 * with jsxfsj as its end time and unlocks the card in the same transaction; restarting sets tzjs
 * back to 否 and clears jsxfsj. To call a customer, BitBtn2Click writes one wav path per character
 * of the card number into yyb, reads them back into m_files and plays an opening prompt.
 * Timer1Timer then plays the characters one per tick and a closing prompt, repeating for the
 * number of rounds in ComboBox2. Every command that writes card_js first checks the right kRight,
 * and closing pauses the main window's reminder music.
 */
#include "consumption/rooms/form_jsxfcx.h"

#include "cards/ledger.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/db/db.h"
#include "platform/files/paths.h"
#include "platform/media/media.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"
#include "platform/ui/guard.h"
#include "platform/ui/look.h"
#include "platform/values/datetext.h"
#include "ui_form_jsxfcx.h"

#include <QCloseEvent>
#include <QTableView>
#include <QLabel>
#include <QShowEvent>
#include <QScopeGuard>
#include <QTimer>

namespace consumption {

namespace {

const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");
const QString kRight = QStringLiteral("N49");

platform::db::Connection &connection()
{
    return core::dataModule().conn;
}

// The listed row's id and card number.
struct ListedRow {
    qint64 id = 0;
    QString kh;
    QString tzjs;
};

} // namespace

void pauseReminderMusic()
{
    // Any exception is swallowed, so closing the window never fails because of the music player.
    try {
        if (core::Tform_main *main = core::form_main())
            if (platform::MusicPlayer *player = main->MediaPlayer1())
                player->pause();
    } catch (...) {
    }
}

TForm_jsxfcx::TForm_jsxfcx(core::Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , ui(std::make_unique<Ui::TForm_jsxfcx>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form_jsxfcx"));
    setWindowFlag(Qt::Window, true);
    platform::look::applyBackground(this);
    platform::look::pinToPanelBottom(ui->ToolButton11, 40);
    platform::look::acceptNumberKeys(ui->Edit1);
    // The rounds box is editable; its line edit takes only number keys, and ComboBox2Change checks
    // what is typed.
    if (QLineEdit *rounds = ui->ComboBox2->lineEdit())
        platform::look::acceptNumberKeys(rounds);
    ui->StatusBar1->addWidget(new QLabel(QStringLiteral("提示"), ui->StatusBar1));
    ui->StatusBar1->addWidget(new QLabel(QStringLiteral("计时系统正在运行中...."), ui->StatusBar1), 1);

    m_panel = {ui->CheckBox1, ui->CheckBox2, ui->CheckBox3, ui->CheckBox4, ui->CheckBox5, ui->CheckBox6,
               ui->Edit1, ui->Edit2,
               ui->DateTimePicker1, ui->DateTimePicker2, ui->DateTimePicker3, ui->DateTimePicker4,
               ui->DateTimePicker5, ui->DateTimePicker6, ui->ComboBox1};
    // The filters are taken from the panel once here and reused by every ToolButton12Click when
    // building its where clause.
    m_filters = m_panel.filters();

    platform::DataGrid *list = ui->DBGrid1;
    list->setColumns(timingColumns(true));
    if (core::TForm_data *data = core::Form_data())
        list->setSource(&data->ADOjsxf);
    // Each row's colour comes from timingRowColor for that row measured against clockNow when the
    // grid asks for it.
    list->setRowColor([this](int row) { return rowColor(row); });

    m_voice = new platform::SoundPlayer(this);
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    connect(m_timer1, &QTimer::timeout, this, [this] { platform::guarded([this] { Timer1Timer(); }); });
    connect(ui->ComboBox2, &QComboBox::editTextChanged, this,
            [this] { platform::guarded([this] { ComboBox2Change(); }); });

    core::kit::connectButtons<TForm_jsxfcx>(this, {
        {ui->ToolButton12, &TForm_jsxfcx::ToolButton12Click}, {ui->ToolButton4, &TForm_jsxfcx::ToolButton4Click},
        {ui->ToolButton1, &TForm_jsxfcx::ToolButton1Click},   {ui->ToolButton16, &TForm_jsxfcx::ToolButton16Click},
        {ui->ToolButton13, &TForm_jsxfcx::ToolButton13Click}, {ui->ToolButton3, &TForm_jsxfcx::ToolButton3Click},
        {ui->ToolButton2, &TForm_jsxfcx::ToolButton2Click},   {ui->ToolButton11, &TForm_jsxfcx::ToolButton11Click},
        {ui->BitBtn10, &TForm_jsxfcx::BitBtn10Click},         {ui->BitBtn1, &TForm_jsxfcx::BitBtn1Click},
        {ui->BitBtn2, &TForm_jsxfcx::BitBtn2Click},           {ui->BitBtn3, &TForm_jsxfcx::BitBtn3Click},
    });
    // Printing is enabled only while the services have a report manager, checked now and again on
    // every changed signal.
    auto printable = [this] { ui->BitBtn10->setEnabled(m_services.hasReportManager()); };
    connect(&m_services, &core::Services::changed, this, printable);
    printable();
    m_panel.reset();
}

TForm_jsxfcx::~TForm_jsxfcx() = default;

void TForm_jsxfcx::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TForm_jsxfcx::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TForm_jsxfcx::FormShow()
{
    m_panel.reset();
}

void TForm_jsxfcx::FormClose()
{
    pauseReminderMusic();
}

platform::DataGrid *TForm_jsxfcx::grid() const
{
    return ui->DBGrid1;
}

QColor TForm_jsxfcx::rowColor(int row) const
{
    return timingRowColor(*grid(), row, clockNow());
}

// --- the list -----------------------------------------------------------------

void TForm_jsxfcx::ToolButton12Click()
{
    core::TForm_data &data = core::dataModule();
    QVariantMap binds;
    // whereText adds the active panel filters to the fixed condition and puts their values into
    // binds rather than into the SQL text.
    const QString where = core::kit::whereText(QStringLiteral("ssjs = '否'"), m_filters, &binds);
    try {
        data.ADOjsxf.setQuery(QStringLiteral("*"), QStringLiteral("card_js where ") + where, binds,
                              QStringLiteral("id"));
    } catch (...) {
        // On a failed query the dataset is cleared, so the grid shows no rows from an earlier
        // query, and the exception goes on to the caller.
        data.ADOjsxf.clear();
        throw;
    }
}

void TForm_jsxfcx::ToolButton4Click()
{
    core::TForm_data &data = core::dataModule();
    try {
        // 全部 ignores the filter panel and lists every row whose ssjs is not 是.
        data.ADOjsxf.setQuery(QStringLiteral("*"), QStringLiteral("card_js where ssjs <> '是'"), {},
                              QStringLiteral("id"));
    } catch (...) {
        data.ADOjsxf.clear();
        throw;
    }
}

void TForm_jsxfcx::ToolButton1Click()
{
    grid()->first();
}

void TForm_jsxfcx::ToolButton16Click()
{
    grid()->last();
}

void TForm_jsxfcx::ToolButton11Click()
{
    close();
}

// --- the row commands -----------------------------------------------------------

bool TForm_jsxfcx::mayChange()
{
    // The reminder shows this window to whoever is working; the commands that
    // write are the command's own.
    return core::kit::requireRight(kRight);
}

void TForm_jsxfcx::ToolButton13Click()
{
    if (!mayChange())
        return;
    // Failures end the command without a message.
    try {
        // With no current row there is nothing to end, and the command returns without a message.
        if (grid()->isEmpty())
            return;
        const qint64 id = platform::db::intOf(grid()->value(QStringLiteral("id")));
        const QString kh = platform::db::textOf(grid()->value(QStringLiteral("kh")));
        if (!platform::dialogs().confirm(QStringLiteral("你确定要对卡号为【%1】的磁卡结束计时吗？").arg(kh)))
            return;
        const QString now = platform::datetext::dateTimeText(clockNow());
        platform::db::Connection &conn = connection();
        // Ending the timing and unlocking its card happen in one transaction; a card number that
        // is empty is not unlocked.
        platform::db::transaction(conn, [&] {
            platform::db::Query end(conn);
            end.setSql(QStringLiteral("update card_js set tzjs = '是', jsxfsj = :now where id = :id"));
            end.bind(QStringLiteral(":now"), now);
            end.bind(QStringLiteral(":id"), id);
            end.execSql();
            if (!kh.isEmpty())
                cards::unlockCard(conn, kh);
        });
        // The grid is re-read and the same id selected again, so the operator stays on the row
        // just ended.
        grid()->refreshKeepingRecord(QStringLiteral("id"));
        platform::dialogs().appMessage(QStringLiteral("卡号为【%1】结束计时成功！").arg(kh));
    } catch (const std::exception &) {
    }
}

void TForm_jsxfcx::ToolButton3Click()
{
    if (!mayChange())
        return;
    try {
        if (!platform::dialogs().confirm(QStringLiteral("你确定要对所有卡号结束计时吗？")))
            return;
        // The rows listed when the operator confirmed.
        QList<ListedRow> rows;
        // The id and kh of every row of the grid's source are collected before anything is
        // written; if either column is missing the command stops with no change.
        if (const platform::db::LazyTableModel *source = grid()->source()) {
            const QList<int> fields{source->fieldIndex(QStringLiteral("id")), source->fieldIndex(QStringLiteral("kh"))};
            if (fields.contains(-1))
                return;
            source->forEachRow(fields, [&rows](const QVector<QVariant> &v) {
                rows.append({platform::db::intOf(v[0]), platform::db::textOf(v[1]), {}});
                return true;
            });
        }
        const QString now = platform::datetext::dateTimeText(clockNow());
        platform::db::Connection &conn = connection();
        // One transaction: the timings still running end, the ones already
        // ended keep their end time, and the card of every listed row
        // unlocks (a row ended before may have left its card locked).
        platform::db::transaction(conn, [&] {
            platform::db::Query end(conn);
            for (const ListedRow &row : rows) {
                // The tzjs = '否' condition makes a row already ended keep its earlier jsxfsj,
                // while its card is still unlocked below.
                end.setSql(QStringLiteral("update card_js set tzjs = '是', jsxfsj = :now "
                                          "where id = :id and tzjs = '否'"));
                end.bind(QStringLiteral(":now"), now);
                end.bind(QStringLiteral(":id"), row.id);
                end.execSql();
                if (!row.kh.isEmpty())
                    cards::unlockCard(conn, row.kh);
            }
        });
        grid()->refreshKeepingRow();
        platform::dialogs().appMessage(QStringLiteral("全部卡号结束计时成功！"));
    } catch (const std::exception &) {
        // The grid is re-read after a failure as well, so it shows what the database holds.
        grid()->refreshKeepingRow();
    }
}

void TForm_jsxfcx::ToolButton2Click()
{
    if (!mayChange())
        return;
    try {
        if (grid()->isEmpty())
            return;
        const qint64 id = platform::db::intOf(grid()->value(QStringLiteral("id")));
        const QString kh = platform::db::textOf(grid()->value(QStringLiteral("kh")));
        if (!platform::dialogs().confirm(QStringLiteral("你确定要对卡号为【%1】的磁卡重新计时吗？").arg(kh)))
            return;
        platform::db::Query restart(connection());
        // Restarting sets tzjs back to 否 and clears the end time in one statement; the card is not
        // locked again here.
        restart.setSql(QStringLiteral("update card_js set tzjs = '否', jsxfsj = NULL where id = :id"));
        restart.bind(QStringLiteral(":id"), id);
        restart.execSql();
        grid()->refreshKeepingRecord(QStringLiteral("id"));
        platform::dialogs().appMessage(QStringLiteral("卡号为【%1】重新计时成功！").arg(kh));
    } catch (const std::exception &) {
    }
}

// --- printing and the music ------------------------------------------------------

void TForm_jsxfcx::BitBtn10Click()
{
    // The callback writes the panel's dates where the report reads them.
    m_services.openReportManager(QStringLiteral("预计时消费记录报表"), [this] { m_panel.writeReportDates(); });
}

void TForm_jsxfcx::BitBtn1Click()
{
    core::Tform_main *main = core::form_main();
    platform::MusicPlayer *player = main ? main->MediaPlayer1() : nullptr;
    if (!player)
        return;
    // The button toggles the reminder music: playing music pauses, paused music resumes, and any
    // other state is left alone.
    if (player->state() == platform::MusicPlayer::State::Playing)
        player->pause();
    else if (player->state() == platform::MusicPlayer::State::Paused)
        player->resume();
}

// --- the spoken card number --------------------------------------------------------

bool TForm_jsxfcx::playVoice(const QString &path)
{
    // Only the file name counts, and only in sound/woman of the program.
    const QString name = path.section(QLatin1Char('\\'), -1);
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") ||
        name == QLatin1String("."))
        return false;
    return m_voice->play(platform::Paths::inProgram(QStringLiteral("sound/woman/") + name));
}

void TForm_jsxfcx::stopSpeaking(bool failed)
{
    m_timer1->stop();
    if (failed)
        platform::dialogs().appMessage(QStringLiteral("声音文件不存在或出错！"));
}

void TForm_jsxfcx::BitBtn2Click()
{
    if (grid()->isEmpty())
        return;
    // A timing already ended needs no call, so only a running one is spoken.
    if (platform::db::textOf(grid()->value(QStringLiteral("tzjs"))) == kYes) {
        platform::dialogs().appMessage(QStringLiteral("选择的客户已经结束计时,无须通知！"));
        return;
    }
    const QString kh = platform::db::textOf(grid()->value(QStringLiteral("kh")));
    platform::db::Connection &conn = connection();
    // yyb is emptied and refilled in one transaction, one row per character of the card number:
    // card "A12" gives the three paths ending A.wav, 1.wav and 2.wav.
    platform::db::transaction(conn, [&] {
        platform::db::Query q(conn);
        q.setSql(QStringLiteral("delete from yyb"));
        q.execSql();
        q.setSql(QStringLiteral("insert into yyb (lj) values (:lj)"));
        for (const QChar c : kh) {
            q.bind(QStringLiteral(":lj"), QStringLiteral("\\sound\\woman\\") + c + QStringLiteral(".wav"));
            q.execSql();
        }
    });
    // The queue is read once; nothing else holds it while the rounds play.
    platform::db::Query queue(conn);
    // The paths are read back ordered by ID into m_files, which the timer then plays from.
    queue.setSql(QStringLiteral("select lj from yyb order by ID"));
    queue.open();
    m_files.clear();
    for (queue.first(); !queue.eof(); queue.next())
        m_files << queue.asString(QStringLiteral("lj"));
    // Both counters restart, so a new call always begins at the first character of the first
    // round.
    m_fileCounter = 0;
    m_roundCounter = 0;

    m_timer1->stop();
    // tsy.wav is the opening prompt; the first character plays on the tick 3000 ms later.
    if (!playVoice(QStringLiteral("\\sound\\woman\\tsy.wav"))) {
        stopSpeaking(true);
        return;
    }
    m_timer1->start(3000);
}

void TForm_jsxfcx::Timer1Timer()
{
    // Each tick leaves 600 ms before the next one, the gap between characters.
    m_timer1->setInterval(600);
    const int n = int(m_files.size());
    // m_fileCounter moves forward only after a successful play, so a failure stops the timer and
    // shows the notice once.
    if (m_fileCounter < n) {
        if (!playVoice(m_files.at(m_fileCounter))) {
            stopSpeaking(true);
            return;
        }
        ++m_fileCounter;
        return;
    }
    // The tick after the last digit closes the round (an empty queue has no
    // digit to play: that is a failure).
    if (n == 0 || !playVoice(QStringLiteral("\\sound\\woman\\tzkh.wav"))) {
        stopSpeaking(true);
        return;
    }
    ++m_roundCounter;
    // For card "12" and 2 rounds the ticks play 1, 2 and the closing prompt, wait 5000 ms, then
    // play 1, 2 and the closing prompt again and stop. Text that is not a number reads as 0 and
    // stops after the first round.
    if (m_roundCounter >= ui->ComboBox2->currentText().toInt()) {
        m_timer1->stop();
        return;
    }
    // The 5000 ms pause applies to the next tick only, since every tick begins by setting the
    // interval back to 600.
    m_timer1->setInterval(5000);
    m_fileCounter = 0;
}

void TForm_jsxfcx::BitBtn3Click()
{
    m_timer1->stop();
}

void TForm_jsxfcx::ComboBox2Change()
{
    // setEditText below emits editTextChanged again; the flag makes that nested call return, and
    // the scope guard clears it on every exit.
    if (m_changingRounds)
        return;
    m_changingRounds = true;
    const auto done = qScopeGuard([this] { m_changingRounds = false; });
    const QString text = ui->ComboBox2->currentText();
    auto putBack = [this](const QString &message) {
        // Empty or non-whole input is replaced by 2 before the notice.
        ui->ComboBox2->setEditText(QStringLiteral("2"));
        platform::dialogs().appMessage(message);
        ui->ComboBox2->setFocus();
    };
    if (text.isEmpty()) {
        putBack(QStringLiteral("播放次数不可以为空！"));
        return;
    }
    bool whole = false;
    const int rounds = text.toInt(&whole);
    if (!whole) {
        putBack(QStringLiteral("播放次数只能为整数！"));
        return;
    }
    // A whole number written differently is rewritten in its plain form: "03" becomes "3".
    if (QString::number(rounds) != text)
        ui->ComboBox2->setEditText(QString::number(rounds));
}

} // namespace consumption
