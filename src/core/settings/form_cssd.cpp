/*
 * A modal settings dialog with several pages, each saved by its own button. General receipt and
 * voice options go to the single cssd row, as do the dialog options. The other settings and the
 * consumption mode go to card_cssz.ini. The timing reminder goes to a per-operator cssd_jsxf row
 * plus cssd.ssjs. The constructor wires the buttons and calls FormShow, which reads the ini file
 * and the cssd row, fills the operator box and loads that operator's reminder. Saving the reminder
 * or the unlock setting then passes the change to the running program through a function provided
 * in Services, or falls back to the main window.
 */
#include "core/settings/form_cssd.h"
#include "core/timingreminder.h"
#include "ui_form_cssd.h"
#include "ui_form_main.h"

#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/operators/operators.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/db/db.h"
#include "platform/files/paths.h"
#include "platform/ini/ini.h"
#include "platform/media/media.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/look.h"
#include "platform/values/money.h"
#include "platform/ui/bordericons.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace core {

namespace {

using platform::IniEntry;
using platform::IniFile;

// A fresh IniFile on card_cssz.ini in the program folder for each read or write.
IniFile settingsFile()
{
    return IniFile(platform::Paths::inProgram(QStringLiteral("card_cssz.ini")));
}

// The three spellings the stored flags use: cssd and most ini keys take "true"/"false", the
// consumption-mode ini keys "T"/"F", and cssd_jsxf the 是/否 texts.
QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }
QString tf(bool on) { return on ? QStringLiteral("T") : QStringLiteral("F"); }
QString yesNo(bool on) { return on ? QStringLiteral("是") : QStringLiteral("否"); }

// A stored number as the box shows it ("5", "0.5"); empty for none.
QString numberText(const QVariant &value)
{
    // Null, invalid and empty values all give an empty box. Otherwise the double is printed with
    // up to 15 significant digits and no trailing zeros, so 5.0 shows as "5" and 0.5 as "0.5".
    if (value.isNull() || !value.isValid() || value.toString().isEmpty())
        return {};
    return QString::number(value.toDouble(), 'g', 15);
}

// A whole number typed or picked in a box, rewritten in plain form; false
// when the text is not one.
bool wholeNumber(QComboBox *box)
{
    bool ok = false;
    // Blanks around the text are trimmed before parsing, so " 030" parses to 30 and the box is
    // rewritten as "30". Text such as "7.5" or an empty box fails and is left as it was.
    const int value = box->currentText().trimmed().toInt(&ok);
    if (ok)
        box->setEditText(QString::number(value));
    return ok;
}

// Refuses a validation: the plain message box, the focus to the box.
void refuse(const QString &text, QWidget *focus)
{
    // The save buttons call this as `return refuse(...)`, so a refused check ends the handler
    // before anything is written.
    platform::dialogs().appMessage(text);
    if (focus)
        focus->setFocus();
}

} // namespace

TForm_cssd::TForm_cssd(Services &services)
    : QDialog(nullptr, platform::look::borderFlags(Qt::Dialog, platform::look::BorderIcon::SystemMenu))
    , ui(std::make_unique<Ui::TForm_cssd>())
    , m_services(services)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form_cssd"));
    // Both players are Qt children of the dialog: the sound player plays the short voice sample,
    // the music player the reminder music.
    m_player = new platform::SoundPlayer(this);
    m_music = new platform::MusicPlayer(this);
    // Edit6–Edit8 and ComboBox7's line edit are registered as number boxes, and Edit1 and Edit2
    // form an Enter chain; the returned chain is then given a further link from Edit3 to Edit2.
    auto *chain = kit::prepareOperationWindow(
        this, {.numberBoxes = {ui->Edit6, ui->Edit7, ui->Edit8, ui->ComboBox7->lineEdit()},
               .passwordBoxes = {},
               .enterChain = {ui->Edit1, ui->Edit2}});
    chain->link(ui->Edit3, ui->Edit2);
    // The voice choice stays disabled; FormShow sets it to 女, the only voice BitBtn3 plays.
    ui->ComboBox1->setEnabled(false);

    // The last five buttons, BitBtn2, BitBtn6, BitBtn8, BitBtn13 and BitBtn15, only close the
    // dialog.
    kit::connectButtons(this, {{ui->BitBtn1, &TForm_cssd::BitBtn1Click},
                               {ui->BitBtn3, &TForm_cssd::BitBtn3Click},
                               {ui->BitBtn4, &TForm_cssd::BitBtn4Click},
                               {ui->BitBtn5, &TForm_cssd::BitBtn5Click},
                               {ui->BitBtn7, &TForm_cssd::BitBtn7Click},
                               {ui->BitBtn9, &TForm_cssd::BitBtn9Click},
                               {ui->BitBtn10, &TForm_cssd::BitBtn10Click},
                               {ui->BitBtn11, &TForm_cssd::BitBtn11Click},
                               {ui->BitBtn12, &TForm_cssd::BitBtn12Click},
                               {ui->BitBtn14, &TForm_cssd::BitBtn14Click},
                               {ui->BitBtn2, &TForm_cssd::exitClick},
                               {ui->BitBtn6, &TForm_cssd::exitClick},
                               {ui->BitBtn8, &TForm_cssd::exitClick},
                               {ui->BitBtn13, &TForm_cssd::exitClick},
                               {ui->BitBtn15, &TForm_cssd::exitClick}});
    // Every change of the operator text, typed or picked, reloads the reminder fields from that
    // operator's cssd_jsxf row.
    connect(ui->ComboBox4, &QComboBox::editTextChanged, this,
            [this] { platform::guarded([this] { ComboBox4Change(); }); });
    connect(ui->CheckBox12, &QCheckBox::toggled, this, [this] { CheckBox12Click(); });
    // The boxes are filled once, when the dialog is created.
    FormShow();
}

TForm_cssd::~TForm_cssd() = default;

void TForm_cssd::FormShow()
{
    auto &conn = dataModule().conn;
    kit::limitToColumns(conn, QStringLiteral("cssd"),
                        {{ui->Edit1, QStringLiteral("xfsm")},
                         {ui->Edit2, QStringLiteral("krlx")},
                         {ui->Edit3, QStringLiteral("pz1")},
                         {ui->Edit4, QStringLiteral("pz2")},
                         {ui->Edit5, QStringLiteral("pz3")}});
    kit::limitToColumns(conn, QStringLiteral("cssd_jsxf"), {{ui->ComboBox4, QStringLiteral("yhmc")}});
    readIni();
    readCssd();
    const QStringList names = operators::names(dataModule().conn);
    {
        // The blocker keeps clear, addItems and setEditText from each firing editTextChanged and
        // querying cssd_jsxf; one explicit ComboBox4Change follows instead.
        const QSignalBlocker blocker(ui->ComboBox4);
        ui->ComboBox4->clear();
        ui->ComboBox4->addItems(names);
        ui->ComboBox4->setEditText(currentOperatorName());
    }
    ComboBox4Change();
    ui->ComboBox1->setCurrentText(QStringLiteral("女"));
}

void TForm_cssd::readIni()
{
    // Reading stops at the first failure, so boxes filled before it keep what was read.
    try {
        const IniFile ini = settingsFile();
        const auto read = [&ini](const char *section, const char *key) {
            return ini.readString(QString::fromUtf8(section), QString::fromUtf8(key));
        };
        // A radio pair is only set for a known code; an empty or unknown value leaves the design
        // choice.
        const QString ssje = read("ssje", "实收金额");
        if (ssje == QLatin1String("zk"))
            ui->RadioButton1->setChecked(true);
        else if (ssje == QLatin1String("sd"))
            ui->RadioButton2->setChecked(true);
        // Flags that default off compare with "true". Those that default on (CheckBox4 here,
        // CheckBox21 and CheckBox19 below) compare with not "false", so a missing key ticks them.
        ui->CheckBox3->setChecked(read("ssjeksz", "实收金额可设置") == QLatin1String("true"));
        ui->CheckBox4->setChecked(read("xfzkkt", "消费折扣可调") != QLatin1String("false"));
        const QString xffs = read("xffs", "消费方式");
        if (xffs == QLatin1String("czxf"))
            ui->RadioButton3->setChecked(true);
        else if (xffs == QLatin1String("xjxf"))
            ui->RadioButton4->setChecked(true);
        ui->CheckBox5->setChecked(read("xffsksz", "消费方式可设置") == QLatin1String("true"));
        ui->CheckBox6->setChecked(read("gdsr", "顾客生日") == QLatin1String("true"));
        ui->ComboBox2->setEditText(read("srts", "生日天数"));
        ui->CheckBox7->setChecked(read("xqxf", "限期消费") == QLatin1String("true"));
        ui->ComboBox3->setEditText(read("xqts", "消费天数"));
        ui->CheckBox8->setChecked(read("tsck", "提醒窗口") == QLatin1String("true"));
        ui->CheckBox9->setChecked(read("ywclck", "业务处理窗口") == QLatin1String("true"));
        ui->CheckBox10->setChecked(read("jrxtdkwebxxc", "进入系统打开WEB信息窗") == QLatin1String("true"));
        // The consumption-mode keys are read as "T"/"F", matching what BitBtn14Click writes.
        ui->CheckBox20->setChecked(read("xfhsdk", "sdk") == QLatin1String("T"));
        ui->CheckBox21->setChecked(read("xfhsdkksz", "sdkksz") != QLatin1String("F"));
        ui->CheckBox22->setChecked(read("zdjs", "js") == QLatin1String("T"));
        const QString hours = read("sdsj", "sdsj");
        // An empty lock time shows as 8.
        ui->ComboBox7->setEditText(hours.isEmpty() ? QStringLiteral("8") : hours);
        ui->CheckBox23->setChecked(read("zdsk", "sk") == QLatin1String("T"));
    } catch (...) {
        // what cannot be read keeps the design values
    }
}

void TForm_cssd::readCssd()
{
    // The unconditioned RowBuffer on cssd is the same form every save button of this dialog opens
    // before writing its columns.
    const platform::db::RowBuffer row(dataModule().conn, QStringLiteral("cssd"));
    const auto is = [&row](const char *column) {
        return row.asString(QString::fromLatin1(column)) == QLatin1String("true");
    };
    ui->CheckBox15->setChecked(is("ycyjsdhk"));
    ui->CheckBox16->setChecked(is("ycssjsdhk"));
    ui->CheckBox17->setChecked(is("ycjfxfdhk"));
    ui->CheckBox18->setChecked(is("yckjcz"));
    ui->CheckBox19->setChecked(row.asString(QStringLiteral("tcsxsbfdhk")) != QLatin1String("false"));
    // RadioButton8 is chosen unless aczcsxs is exactly "true", so a missing value picks it.
    if (is("aczcsxs"))
        ui->RadioButton7->setChecked(true);
    else
        ui->RadioButton8->setChecked(true);
    ui->CheckBox1->setChecked(is("kjyy"));
    ui->CheckBox2->setChecked(is("xfdy"));
    ui->Edit1->setText(row.asString(QStringLiteral("xfsm")));
    ui->Edit2->setText(row.asString(QStringLiteral("krlx")));
    const QString pz1 = row.asString(QStringLiteral("pz1"));
    const QString pz2 = row.asString(QStringLiteral("pz2"));
    // An empty receipt title or remark falls back to a default text; pz3 has no default and stays
    // empty.
    ui->Edit3->setText(pz1.isEmpty() ? QStringLiteral("磁卡消费小票") : pz1);
    ui->Edit4->setText(pz2.isEmpty() ? QStringLiteral("保存好小票，以备查询。") : pz2);
    ui->Edit5->setText(row.asString(QStringLiteral("pz3")));
    ui->CheckBox11->setChecked(row.asInt(QStringLiteral("ssjs")) != 0);
}

void TForm_cssd::ComboBox4Change()
{
    // An operator without a row gives a new, empty RowBuffer (isNew): the reminder shows off and
    // the interval blank.
    const platform::db::RowBuffer row(dataModule().conn, QStringLiteral("cssd_jsxf"), QStringLiteral("yhmc = :yhmc"),
                                      {{QStringLiteral("yhmc"), ui->ComboBox4->currentText()}});
    const bool found = !row.isNew();
    // setChecked fires toggled, and so CheckBox12Click, only when the state changes; the explicit
    // enableReminder also covers the case where the new operator has the same state.
    ui->CheckBox12->setChecked(found && row.asInt(QStringLiteral("jsxftx")) != 0);
    enableReminder(ui->CheckBox12->isChecked());
    // Both time boxes are cleared because only the one of the stored direction is refilled. When
    // fs is neither 提前 nor 延迟, the radio buttons keep their previous choice.
    ui->Edit6->clear();
    ui->Edit7->clear();
    const QString fs = row.asString(QStringLiteral("fs"));
    if (fs == QStringLiteral("提前")) {
        ui->RadioButton5->setChecked(true);
        ui->Edit6->setText(numberText(row.value(QStringLiteral("sj"))));
        ui->ComboBox5->setCurrentText(row.asString(QStringLiteral("sjdw")));
    } else if (fs == QStringLiteral("延迟")) {
        ui->RadioButton6->setChecked(true);
        ui->Edit7->setText(numberText(row.value(QStringLiteral("sj"))));
        ui->ComboBox6->setCurrentText(row.asString(QStringLiteral("sjdw")));
    }
    ui->Edit8->setText(found ? numberText(row.value(QStringLiteral("jgtx"))) : QString());
    ui->CheckBox13->setChecked(row.asString(QStringLiteral("zdjsjs")) == QStringLiteral("是"));
    ui->CheckBox14->setChecked(row.asString(QStringLiteral("czyyytx")) == QStringLiteral("是"));
    // The music path is only shown when the music reminder is on, even if txyy holds a value.
    ui->Edit9->setText(ui->CheckBox14->isChecked() ? row.asString(QStringLiteral("txyy")) : QString());
}

void TForm_cssd::CheckBox12Click()
{
    enableReminder(ui->CheckBox12->isChecked());
}

void TForm_cssd::enableReminder(bool on)
{
    // These radio buttons, fields, labels and options follow CheckBox12, while the operator box
    // and CheckBox12 stay enabled.
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui->RadioButton5, ui->RadioButton6, ui->Edit6, ui->Edit7, ui->Edit8, ui->ComboBox5, ui->ComboBox6,
             ui->Label8, ui->Label9, ui->CheckBox13, ui->CheckBox14, ui->Edit9})
        w->setEnabled(on);
}

// --- 常规 -------------------------------------------------------------------------

void TForm_cssd::BitBtn1Click()
{
    // Lengths are counted in UTF-16 units, so each Chinese character counts one. A 31-character
    // title in Edit3 is refused with the focus on Edit3 before any column is written.
    const struct {
        QLineEdit *box;
        int width;
        const char *caption;
    } texts[] = {{ui->Edit1, 50, "消费说明"},
                 {ui->Edit2, 50, "客人类型"},
                 {ui->Edit3, 30, "原始小票标题"},
                 {ui->Edit4, 30, "打印备注"},
                 {ui->Edit5, 30, "打印备注第二行"}};
    for (const auto &t : texts)
        if (t.box->text().size() > t.width)
            return refuse(QString::fromUtf8(t.caption) + QStringLiteral("不可以超过%1个字！").arg(t.width), t.box);

    auto &conn = dataModule().conn;
    // The page's cssd columns are set on the one row and posted inside a single
    // platform::db::transaction.
    platform::db::transaction(conn, [&] {
        platform::db::RowBuffer row(conn, QStringLiteral("cssd"));
        row.setValue(QStringLiteral("kjyy"), flag(ui->CheckBox1->isChecked()));
        // sysx is only written while voice is on, so turning voice off keeps the stored voice.
        if (ui->CheckBox1->isChecked())
            row.setValue(QStringLiteral("sysx"), ui->ComboBox1->currentText());
        row.setValue(QStringLiteral("xfdy"), flag(ui->CheckBox2->isChecked()));
        row.setValue(QStringLiteral("xfsm"), ui->Edit1->text());
        row.setValue(QStringLiteral("krlx"), ui->Edit2->text());
        row.setValue(QStringLiteral("pz1"), ui->Edit3->text());
        row.setValue(QStringLiteral("pz2"), ui->Edit4->text());
        row.setValue(QStringLiteral("pz3"), ui->Edit5->text());
        row.post();
    });
    platform::dialogs().appMessage(QStringLiteral("常规参数设定完成！"));
}

void TForm_cssd::BitBtn3Click()
{
    // The sample plays only when voice is on and the voice is 女; otherwise the button does
    // nothing.
    if (!ui->CheckBox1->isChecked() || ui->ComboBox1->currentText() != QStringLiteral("女"))
        return;
    if (!m_player->play(platform::Paths::inProgram(QStringLiteral("sound/woman/sorry.wav"))))
        platform::dialogs().appMessage(QStringLiteral("声音文件不存在或出错！"));
}

void TForm_cssd::BitBtn10Click()
{
    const QString chosen = ui->Edit9->text().trimmed();
    // An empty music box plays sound/woman/cstx.mp3 from the program folder, so the default can be
    // tried before a file is picked.
    const QString file =
        chosen.isEmpty() ? platform::Paths::inProgram(QStringLiteral("sound/woman/cstx.mp3")) : chosen;
    if (!m_music->play(file))
        platform::dialogs().appMessage(QStringLiteral("音乐文件不存在或出错！"));
}

void TForm_cssd::BitBtn11Click()
{
    // A play/pause toggle: playing music pauses and paused music resumes, while stopped music is
    // left alone.
    if (m_music->state() == platform::MusicPlayer::State::Playing)
        m_music->pause();
    else if (m_music->state() == platform::MusicPlayer::State::Paused)
        m_music->resume();
}

void TForm_cssd::BitBtn4Click()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog1"));
    // The print dialog runs modally through platform::dialogs() on a fresh default QPrinter.
    platform::dialogs().execModal(dialog);
}

// --- 其它设置 ---------------------------------------------------------------------

void TForm_cssd::BitBtn5Click()
{
    // Only the days box of limited consumption is checked. wholeNumber also rewrites it in plain
    // form, so "030" is written as "30".
    if (!wholeNumber(ui->ComboBox3))
        return refuse(QStringLiteral("天数请选择或录入整数！"), ui->ComboBox3);
    // Radio pairs store one of two codes ("zk"/"sd", "czxf"/"xjxf"), the second whenever the first
    // button is not checked, matching what readIni reads back.
    const QList<IniEntry> entries{
        {QStringLiteral("ssje"), QStringLiteral("实收金额"),
         ui->RadioButton1->isChecked() ? QStringLiteral("zk") : QStringLiteral("sd")},
        {QStringLiteral("xffs"), QStringLiteral("消费方式"),
         ui->RadioButton3->isChecked() ? QStringLiteral("czxf") : QStringLiteral("xjxf")},
        {QStringLiteral("gdsr"), QStringLiteral("顾客生日"), flag(ui->CheckBox6->isChecked())},
        {QStringLiteral("srts"), QStringLiteral("生日天数"), ui->ComboBox2->currentText()},
        {QStringLiteral("xqxf"), QStringLiteral("限期消费"), flag(ui->CheckBox7->isChecked())},
        {QStringLiteral("xqts"), QStringLiteral("消费天数"), ui->ComboBox3->currentText()},
        {QStringLiteral("tsck"), QStringLiteral("提醒窗口"), flag(ui->CheckBox8->isChecked())},
        {QStringLiteral("ssjeksz"), QStringLiteral("实收金额可设置"), flag(ui->CheckBox3->isChecked())},
        {QStringLiteral("xffsksz"), QStringLiteral("消费方式可设置"), flag(ui->CheckBox5->isChecked())},
        {QStringLiteral("ywclck"), QStringLiteral("业务处理窗口"), flag(ui->CheckBox9->isChecked())},
        {QStringLiteral("xfzkkt"), QStringLiteral("消费折扣可调"), flag(ui->CheckBox4->isChecked())},
        {QStringLiteral("jrxtdkwebxxc"), QStringLiteral("进入系统打开WEB信息窗"), flag(ui->CheckBox10->isChecked())},
    };
    // A failed write shows its own message and skips the success message.
    try {
        settingsFile().writeStrings(entries);
    } catch (...) {
        platform::dialogs().appMessage(QStringLiteral("其它设置参数设定失败，请重新设置！"));
        return;
    }
    platform::dialogs().appMessage(QStringLiteral("其它设置参数设定完成！"));
}

// --- 计时设置 ---------------------------------------------------------------------

void TForm_cssd::BitBtn7Click()
{
    const QString name = ui->ComboBox4->currentText().trimmed();
    if (name.isEmpty())
        return refuse(QStringLiteral("请选择需要提醒的操作员！"), ui->ComboBox4);
    if (name.size() > 50)
        return refuse(QStringLiteral("提醒的操作员不可以超过50个字！"), ui->ComboBox4);
    // The time checks run only while the reminder is on; with it off, empty boxes are accepted and
    // stored as they are.
    if (ui->CheckBox12->isChecked()) {
        if (ui->RadioButton5->isChecked() && ui->Edit6->text().isEmpty())
            return refuse(QStringLiteral("请录入提前的时间"), ui->Edit6);
        if (ui->RadioButton6->isChecked() && ui->Edit7->text().isEmpty())
            return refuse(QStringLiteral("请录入延迟的时间"), ui->Edit7);
        if (ui->Edit8->text().isEmpty())
            return refuse(QStringLiteral("请录入间隔提醒的时间"), ui->Edit8);
        // Negative intervals are refused. A negative reminderIntervalMs marks minutes that give no
        // whole number of milliseconds, as the message says: 0.5 minutes is 30000 ms and passes.
        const double minutes = platform::parseNumber(ui->Edit8->text());
        if (minutes < 0)
            return refuse(QStringLiteral("录入的间隔提醒时间不能小于零！"), ui->Edit8);
        if (core::reminderIntervalMs(minutes) < 0)
            return refuse(QStringLiteral("每隔【%1】分钟提醒无效，请录入能换算为整毫秒的分钟数（如0.5）！")
                              .arg(ui->Edit8->text().trimmed()),
                          ui->Edit8);
    }
    // The music path length only matters while the music reminder is on, the only case
    // ActjssdExecute writes txyy.
    if (ui->CheckBox14->isChecked() && ui->Edit9->text().size() > 255)
        return refuse(QStringLiteral("提醒音乐不可以超过255个字！"), ui->Edit9);

    auto &conn = dataModule().conn;
    // cssd.ssjs and the operator's cssd_jsxf row are posted in one transaction.
    platform::db::transaction(conn, [&] {
        platform::db::RowBuffer row(conn, QStringLiteral("cssd"));
        row.setValue(QStringLiteral("ssjs"), ui->CheckBox11->isChecked() ? 1 : 0);
        row.post();
        ActjssdExecute();
    });

    // The running reminder is reloaded through the function provided under ReloadReminder. Without
    // it, the main window's loadTimingReminder hook is used when there is one; with neither, the
    // setting is only stored.
    const auto reload = m_services.provided<void()>(ReloadReminder);
    if (reload)
        reload();
    else if (Tform_main *m = m_services.mainWindow(); m && m->afterLogin().loadTimingReminder)
        m->afterLogin().loadTimingReminder();
    platform::dialogs().appMessage(QStringLiteral("计时设置成功！"));
}

void TForm_cssd::ActjssdExecute()
{
    auto &conn = dataModule().conn;
    const QString name = ui->ComboBox4->currentText().trimmed();
    platform::db::RowBuffer row(conn, QStringLiteral("cssd_jsxf"), QStringLiteral("yhmc = :yhmc"),
                                {{QStringLiteral("yhmc"), name}});
    const bool ahead = ui->RadioButton5->isChecked();
    // yhmc is set explicitly so that a new row, created when the operator had none, carries the
    // operator's name.
    row.setValue(QStringLiteral("yhmc"), name);
    row.setValue(QStringLiteral("jsxftx"), ui->CheckBox12->isChecked() ? 1 : 0);
    // Only the time and unit of the chosen direction are stored; the other direction's boxes are
    // ignored.
    row.setValue(QStringLiteral("fs"), ahead ? QStringLiteral("提前") : QStringLiteral("延迟"));
    row.setValue(QStringLiteral("sj"), kit::bufferNumber((ahead ? ui->Edit6 : ui->Edit7)->text()));
    row.setValue(QStringLiteral("sjdw"), (ahead ? ui->ComboBox5 : ui->ComboBox6)->currentText());
    row.setValue(QStringLiteral("jgtx"), kit::bufferNumber(ui->Edit8->text()));
    row.setValue(QStringLiteral("zdjsjs"), yesNo(ui->CheckBox13->isChecked()));
    row.setValue(QStringLiteral("czyyytx"), yesNo(ui->CheckBox14->isChecked()));
    // With music off, txyy is left as it was; ComboBox4Change hides it while czyyytx is 否.
    if (ui->CheckBox14->isChecked())
        row.setValue(QStringLiteral("txyy"), ui->Edit9->text());
    row.post();
}

void TForm_cssd::BitBtn9Click()
{
    QFileDialog dialog(this, QStringLiteral("选择提醒音乐"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    platform::look::showChineseFileTypes(dialog);
    dialog.setNameFilters({QStringLiteral("*.mp3"), QStringLiteral("*.wav"), QStringLiteral("*.avi")});
    // A cancel or an empty selection leaves the music path unchanged.
    if (platform::dialogs().execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    ui->Edit9->setText(dialog.selectedFiles().first());
}

// --- 对话框设置 -------------------------------------------------------------------

void TForm_cssd::BitBtn12Click()
{
    auto &conn = dataModule().conn;
    platform::db::transaction(conn, [&] {
        platform::db::RowBuffer row(conn, QStringLiteral("cssd"));
        row.setValue(QStringLiteral("ycyjsdhk"), flag(ui->CheckBox15->isChecked()));
        row.setValue(QStringLiteral("ycssjsdhk"), flag(ui->CheckBox16->isChecked()));
        row.setValue(QStringLiteral("ycjfxfdhk"), flag(ui->CheckBox17->isChecked()));
        row.setValue(QStringLiteral("tcsxsbfdhk"), flag(ui->CheckBox19->isChecked()));
        row.setValue(QStringLiteral("yckjcz"), flag(ui->CheckBox18->isChecked()));
        // RadioButton7 is stored as aczcsxs; readCssd picks RadioButton8 whenever it is not
        // "true".
        row.setValue(QStringLiteral("aczcsxs"), flag(ui->RadioButton7->isChecked()));
        row.post();
    });
    // CheckBox18 takes effect at once: the main window's ComboBox1 is hidden while it is ticked.
    // Without a main window it is only stored.
    if (Tform_main *m = m_services.mainWindow())
        m->form()->ComboBox1->setVisible(!ui->CheckBox18->isChecked());
    platform::dialogs().appMessage(QStringLiteral("对话框设置成功！"));
}

// --- 消费模式 ---------------------------------------------------------------------

void TForm_cssd::BitBtn14Click()
{
    // The lock time is only checked while auto unlock is on; otherwise its text is written as it
    // stands.
    const bool unlock = ui->CheckBox22->isChecked();
    if (unlock && !wholeNumber(ui->ComboBox7))
        return refuse(QStringLiteral("锁定时间请选择或录入整数！"), ui->ComboBox7);
    const QString hours = ui->ComboBox7->currentText();
    try {
        settingsFile().writeStrings({{QStringLiteral("xfhsdk"), QStringLiteral("sdk"), tf(ui->CheckBox20->isChecked())},
                                     {QStringLiteral("zdjs"), QStringLiteral("js"), tf(unlock)},
                                     {QStringLiteral("zdsk"), QStringLiteral("sk"), tf(ui->CheckBox23->isChecked())},
                                     {QStringLiteral("sdsj"), QStringLiteral("sdsj"), hours},
                                     {QStringLiteral("xfhsdkksz"), QStringLiteral("sdkksz"),
                                      tf(ui->CheckBox21->isChecked())}});
    } catch (...) {
        platform::dialogs().appMessage(QStringLiteral("其它设置参数设定失败，请重新设置！"));
        return;
    }
    // The unlock setting is passed to the running program through AutoUnlock, with an empty time
    // when unlock is off. Without that function, only the main window's Label_xfsj changes, and
    // only when unlock is on.
    if (const auto apply = m_services.provided<void(bool, const QString &)>(AutoUnlock))
        apply(unlock, unlock ? hours : QString());
    else if (Tform_main *m = m_services.mainWindow(); m && unlock)
        m->Label_xfsj()->setText(hours);
    platform::dialogs().appMessage(QStringLiteral("消费方式设置参数设定完成！"));
}

void TForm_cssd::exitClick()
{
    close();
}

void TForm_cssd::closeEvent(QCloseEvent *event)
{
    // Any voice sample still playing is stopped before the dialog closes.
    m_player->stop();
    QDialog::closeEvent(event);
}

} // namespace core
