/*
 * Runs the counter consumption window. A typed card number is admitted and its row fills the
 * boxes, and the amount, discount and received boxes recompute one another. Saving posts the
 * consumption, prints the receipt and clears the window for the next card. Saving goes
 * BitBtn2Click → low-balance prompt or Action_xfbcExecute's password dialog → PostCardConsumption,
 * or straight to PostTemporaryConsumption when there is no card. Three members carry state between
 * these steps: m_lookedUpCard decides a whole or partial refill, m_receivedConfirmed keeps a
 * manually typed received amount, and m_realTimeEnd holds a handed-over real-time timing. FormShow
 * rereads the settings at every program-initiated show, and ActclearExecute returns the window to
 * idle.
 */
#include "consumption/counter/form_ckywcl.h"
#include "cards/admission.h"
#include "cards/plainreceipt.h"
#include "ui_form_ckywcl.h"
#include "ui_form_khjs.h"
#include "ui_form_mmxz.h"

#include "consumption/lockers/form_cwg.h"
#include "consumption/counter/form_khjs.h"
#include "consumption/counter/form_mmxz.h"
#include "consumption/counter/form_xtds.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "core/ownerwindowlock.h"
#include "platform/system/clock.h"
#include "platform/values/datetext.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/files/files.h"
#include "platform/ui/guard.h"
#include "platform/ini/ini.h"
#include "platform/ui/desktop.h"
#include "platform/ui/look.h"
#include "platform/files/paths.h"
#include "platform/print/print.h"
#include "platform/ui/bordericons.h"

#include <QCloseEvent>
#include <array>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QRadioButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <stdexcept>

namespace consumption {

using platform::Money;
using platform::dialogs;
using platform::db::Query;

namespace {

const QString kYes = QStringLiteral("是");
const QString kCountCard = QStringLiteral("计次卡");
const QString kSuperOperator = QStringLiteral("超级管理员");
// The report category opened for the designed receipt.
const QString kReceiptCategory = QStringLiteral("消费业务票据");

using core::kit::bufferMoney;
using core::kit::bufferNumber;

using core::dataModule;

// Each call asks core again, so the posting, the receipt and the rights check all use the operator
// current at that moment.
QString currentOperator() { return core::currentOperatorName(); }

// "Now" for the timing rows: the main window's clock panel, read back; the
// system clock while the panel is still empty.
QDateTime timingNow(const core::Services &services)
{
    // The panel text is parsed at each call. A missing main window, or panel text that does not
    // parse, falls through to the system clock.
    if (core::Tform_main *m = services.mainWindow()) {
        if (auto t = platform::datetext::parseDateTime(m->CurrentTimeText()))
            return *t;
    }
    return platform::Clock::now();
}

using core::operatorHoldsRight;

// Enter keys. Right and Down count as forward, and Left and Up as back; keyPressed uses these to
// move through the boxes in order.
bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }
bool isForward(int key) { return key == Qt::Key_Right || key == Qt::Key_Down; }
bool isBack(int key) { return key == Qt::Key_Left || key == Qt::Key_Up; }

// A box holding only spaces counts as blank.
bool isBlank(const QLineEdit *box) { return box->text().trimmed().isEmpty(); }

} // namespace

TForm_ckywcl *keptConsumptionWindow(core::Services &services)
{
    return services.keptWindow<TForm_ckywcl>();
}

// The unlock dialog is owned for the window's whole life. The password and low-balance dialogs are
// created at each save and held only through QPointer.
TForm_ckywcl::TForm_ckywcl(core::Services &services, QWidget *parent)
    : QWidget(parent, platform::look::borderFlags(Qt::Window, {}))
    , m_services(services)
    , ui(std::make_unique<Ui::TForm_ckywcl>())
    , m_unlockDialog(std::make_unique<TForm_khjs>())
{
    ui->setupUi(this);
    // The window cannot be resized. Its size is fixed at the larger of its layout hint and its
    // designed size.
    setFixedSize(sizeHint().expandedTo(size()));
    // Input boxes turn aqua while they hold the focus.
    setStyleSheet(QStringLiteral("QLineEdit, QComboBox { background-color: rgb(233, 240, 248); }"
                                 "QLineEdit:focus, QComboBox:focus { background-color: aqua; }"));
    ui->Image1->setScaledContents(true);

    // Only these five boxes are limited to number keys.
    for (QLineEdit *box : {ui->Edit1, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit10})
        platform::look::acceptNumberKeys(box);
    // Only these widgets pass their key presses to eventFilter; every other widget keeps Qt's
    // default key handling.
    for (QWidget *w : std::initializer_list<QWidget *>{ui->Edit1, ui->Edit2, ui->Edit4, ui->Edit5, ui->Edit6,
                                                       ui->ComboBox1, ui->Edit9, ui->CheckBox1, ui->CheckBox6,
                                                       ui->Edit10})
        w->installEventFilter(this);

    // Typing into the amount boxes ends a confirmed manual received amount.
    for (QLineEdit *box : {ui->Edit4, ui->Edit5, ui->Edit6})
        connect(box, &QLineEdit::textEdited, this, [this] { m_receivedConfirmed = false; });

    // The two timings exclude each other.
    connect(ui->CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        // Ticking one timing unticks the other. Unticking one leaves the other as it is.
        if (on)
            ui->CheckBox6->setChecked(false);
    });
    connect(ui->CheckBox6, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            ui->CheckBox1->setChecked(false);
        // 计时开始 follows the tick.
        offerRoomsAndTiming();
    });

    // Each button's click runs the member named beside it.
    core::kit::connectButtons<TForm_ckywcl>(this, {
        {ui->BitBtn2, &TForm_ckywcl::BitBtn2Click},
        {ui->BitBtn3, &TForm_ckywcl::BitBtn3Click},
        {ui->BitBtn1, &TForm_ckywcl::BitBtn1Click},
        {ui->BitBtn4, &TForm_ckywcl::BitBtn4Click},
        {ui->SpeedButton2, &TForm_ckywcl::SpeedButton2Click},
        {ui->SpeedButton3, &TForm_ckywcl::SpeedButton3Click},
        {ui->Button1, &TForm_ckywcl::Button1Click},
        {ui->SpeedButton4, &TForm_ckywcl::SpeedButton4Click},
        {ui->SpeedButton1, &TForm_ckywcl::SpeedButton1Click},
        {ui->SpeedButton6, &TForm_ckywcl::SpeedButton6Click},
        {ui->BitBtn5, &TForm_ckywcl::BitBtn5Click},
        {ui->BitBtn6, &TForm_ckywcl::BitBtn6Click},
    });

    // The receipt kind: the plain receipt at first.
    ui->ComboBox2->addItems({cards::kPlainReceipt, cards::kDesignedReport});
    ui->ComboBox2->setCurrentIndex(0);
    // Called after both items exist. Without a report manager, this disables the designed item and
    // selects the plain one.
    offerReceiptChoices();

    resetUnbuiltCommands();
    // The report manager and the card history may come after the window.
    connect(&m_services, &core::Services::changed, this, [this] {
        offerReceiptChoices();
        // Any service may have arrived, so all three offers are checked again.
        ui->BitBtn4->setEnabled(m_services.hasCardHistory());
        offerRoomsAndTiming();
    });
}

// The per-save dialogs may still be open when the window goes. Each QPointer reads null once its
// dialog has closed and deleted itself, and deleting null does nothing.
TForm_ckywcl::~TForm_ckywcl()
{
    delete m_passwordDialog.data();
    delete m_lowBalancePrompt.data();
}

TForm_mmxz *TForm_ckywcl::passwordDialog() const { return m_passwordDialog.data(); }
Tform_xtds *TForm_ckywcl::lowBalancePrompt() const { return m_lowBalancePrompt.data(); }
TForm_khjs *TForm_ckywcl::unlockDialog() const { return m_unlockDialog.get(); }

// RadioButton2 checked means manual mode. refuseNegative, receivedEnter and BitBtn2Click branch on
// it.
bool TForm_ckywcl::manualMode() const { return ui->RadioButton2->isChecked(); }

// The buttons whose windows may be missing: the card history while no
// history is set; the room picks and the timing buttons while their windows
// are not kept.
void TForm_ckywcl::resetUnbuiltCommands()
{
    ui->BitBtn4->setEnabled(m_services.hasCardHistory());
    offerRoomsAndTiming();
}

// The designed receipt is offered only while a report manager is set.
void TForm_ckywcl::offerReceiptChoices()
{
    const bool designed = designedReceiptAvailable();
    ui->SpeedButton4->setEnabled(designed);
    // The designed item is disabled rather than removed, so findText always finds both items added
    // in the constructor.
    if (auto *items = qobject_cast<QStandardItemModel *>(ui->ComboBox2->model()))
        items->item(ui->ComboBox2->findText(cards::kDesignedReport))->setEnabled(designed);
    // A designed receipt chosen earlier falls back to the plain one.
    if (!designed)
        ui->ComboBox2->setCurrentIndex(ui->ComboBox2->findText(cards::kPlainReceipt));
}

bool TForm_ckywcl::designedReceiptAvailable() const
{
    return m_services.hasReportManager();
}

void TForm_ckywcl::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events skip the re-centring and FormShow; only a show started by the
    // program reruns them.
    if (event->spontaneous())
        return;
    platform::desktop::centreOver(this, nullptr);
    platform::guarded([this] { FormShow(); });
}

void TForm_ckywcl::closeEvent(QCloseEvent *event)
{
    // FormClose: the main window and the unlock button are enabled again.
    enableMainWindow();
    // Re-enabled at closing. FormShow disables it again at the next opening for an operator
    // without N008.
    ui->SpeedButton2->setEnabled(true);
    QWidget::closeEvent(event);
}

void TForm_ckywcl::enableMainWindow()
{
    core::OwnerWindowLock::release(this);
}

// ---------------------------------------------------------------- showing

void TForm_ckywcl::readSettings()
{
    // Each read passes the member's current value as the default, so a missing key keeps the value
    // from the previous opening.
    const platform::IniFile ini(platform::Paths::inProgram(QStringLiteral("card_cssz.ini")));
    auto read = [&ini](const char *section, const char *key, QString &value) {
        value = ini.readString(QString::fromUtf8(section), QString::fromUtf8(key), value);
    };
    read("ssje", "实收金额", m_ini.ssje);
    read("xffs", "消费方式", m_ini.xffs);
    read("ssjeksz", "实收金额可设置", m_ini.ssjeksz);
    read("xffsksz", "消费方式可设置", m_ini.xffsksz);
    read("xfzkkt", "消费折扣可调", m_ini.xfzkkt);
    read("xfhsdk", "sdk", m_ini.sdk);
    read("zdsk", "sk", m_ini.sk);
    read("xfhsdkksz", "sdkksz", m_ini.sdkksz);

    // A value matching neither text leaves the radio buttons as they were.
    if (m_ini.ssje == QLatin1String("zk"))
        ui->RadioButton1->setChecked(true);
    else if (m_ini.ssje == QLatin1String("sd"))
        ui->RadioButton2->setChecked(true);
    if (m_ini.xffs == QLatin1String("czxf"))
        ui->RadioButton3->setChecked(true);
    else if (m_ini.xffs == QLatin1String("xjxf"))
        ui->RadioButton4->setChecked(true);
    // Only the exact text "false" disables the choice; any other value, or none, leaves it
    // enabled.
    ui->GroupBox2->setEnabled(m_ini.ssjeksz != QLatin1String("false"));
    const bool paymentChoice = m_ini.xffsksz != QLatin1String("false");
    ui->RadioButton3->setEnabled(paymentChoice);
    ui->RadioButton4->setEnabled(paymentChoice);
    // The discount box becomes read-only only on "false".
    platform::look::makeReadOnly(ui->Edit5, m_ini.xfzkkt == QLatin1String("false"));
    // For these three flags, only "T" counts as on.
    ui->CheckBox2->setChecked(m_ini.sdk == QLatin1String("T"));
    ui->CheckBox7->setChecked(m_ini.sk == QLatin1String("T"));
    ui->CheckBox2->setEnabled(m_ini.sdkksz == QLatin1String("T"));
}

namespace {
// The first settings row as texts; empty when the table has no row.
QVariantMap settingsRow()
{
    // This uses the data module's shared query ADOty, which Action_xfbcExecute also uses. The rows
    // read here are copied into the map before returning, so a later reuse of ADOty does not
    // disturb them.
    Query &q = dataModule().ADOty;
    q.setSql(QStringLiteral("select * from cssd"));
    q.open();
    QVariantMap row;
    if (!q.isEmpty()) {
        // Column names are lowercased, so settingText finds them by lowercase names whatever case
        // the database reports.
        for (const QString &name : q.fieldNames())
            row.insert(name.toLower(), q.value(name));
    }
    return row;
}

QString settingText(const QVariantMap &row, const char *name)
{
    return platform::db::textOf(row.value(QString::fromLatin1(name)));
}
} // namespace

void TForm_ckywcl::readDialogSettings()
{
    const QVariantMap row = settingsRow();
    // The real-time group is enabled only when the ssjs setting reads as 0.
    ui->GroupBox8->setEnabled(platform::db::intOf(row.value(QStringLiteral("ssjs"))) == 0);
    // Each group is hidden only on the exact text "true".
    ui->GroupBox5->setVisible(settingText(row, "ycyjsdhk") != QLatin1String("true"));
    ui->GroupBox8->setVisible(settingText(row, "ycssjsdhk") != QLatin1String("true"));
    ui->GroupBox7->setVisible(settingText(row, "ycjfxfdhk") != QLatin1String("true"));
}

void TForm_ckywcl::FormShow()
{
    // 1. The consumption settings of the ini file.
    readSettings();
    // 2. Idle, focus on the card box.
    ActclearExecute();
    ui->Edit1->setFocus();
    // 3. The description list: every description of the basic lists.
    {
        // Rebuilding the list clears the combo. The typed description is saved first and put back
        // as edit text.
        const QStringList items = platform::db::columnTexts(
            dataModule().conn, QStringLiteral("select xfsm from jbzl where xfsm <> '' order by id"));
        const QString description = ui->ComboBox1->currentText();
        ui->ComboBox1->clear();
        ui->ComboBox1->addItems(items);
        ui->ComboBox1->setEditText(description);
    }
    // 4. Which groups the settings show.
    // The typed texts go into the money journal; the holder also into the
    // prepaid timing's row.
    auto &conn = dataModule().conn;
    core::kit::limitToColumns(conn, QStringLiteral("card_xf"),
                              {{ui->Edit2, QStringLiteral("ckr")},
                               {ui->Edit9, QStringLiteral("djh")},
                               {ui->ComboBox1, QStringLiteral("xfsm")}});
    core::kit::limitToColumns(conn, QStringLiteral("card_js"), {{ui->Edit2, QStringLiteral("ckr")}});

    readDialogSettings();
    // 5. The unlock button: the right N008, always for the built-in operator.
    const QString op = currentOperator();
    // The built-in operator's button is left alone here, so it keeps the enabled state that
    // closeEvent set.
    if (op != kSuperOperator)
        ui->SpeedButton2->setEnabled(operatorHoldsRight(op, QStringLiteral("N008")));
}

void TForm_ckywcl::ActclearExecute()
{
    // 1. Empty boxes and zero amounts.
    for (QLineEdit *box : {ui->Edit1, ui->Edit2, ui->Edit9, ui->Edit11, ui->Edit12, ui->Edit13, ui->Edit17,
                           ui->Edit18, ui->Edit19, ui->Edit20, ui->Edit21, ui->Edit22, ui->Edit23, ui->Edit24,
                           ui->Edit25, ui->Edit26, ui->Edit27, ui->Edit28, ui->Edit29, ui->Edit30, ui->Edit31,
                           ui->Edit32, ui->Edit33, ui->Edit34, ui->Edit8, ui->Edit35, ui->Edit10})
        box->clear();
    // Zero amounts are written as text, so later parsing by Money::fromText and parseNumber yields
    // 0.
    for (QLineEdit *box : {ui->Edit3, ui->Edit4, ui->Edit6, ui->Edit7})
        box->setText(QStringLiteral("0.00"));
    ui->Edit5->setText(QStringLiteral("0"));
    ui->Label34->setText(QStringLiteral("0.00"));
    ui->Label30->setText(QStringLiteral("0.00"));
    ui->CheckBox3->setChecked(false);
    // Forgetting the card makes the next save fill the boxes whole. The manual received flag and
    // any handed-over real-time end are cleared with it.
    m_lookedUpCard.clear();
    m_receivedConfirmed = false;
    m_realTimeEnd.reset();

    // 2. Both timings off and open again, the amount boxes enabled.
    ui->GroupBox5->setEnabled(true);
    ui->CheckBox6->setEnabled(true);
    ui->Edit1->setReadOnly(false); // a real-time takeover ends
    ui->CheckBox5->setChecked(false);
    // When CheckBox6 was ticked, unticking it runs its toggled slot, which offers the room and
    // timing buttons again.
    ui->CheckBox6->setChecked(false);
    ui->CheckBox1->setChecked(false);
    for (QLineEdit *box : {ui->Edit4, ui->Edit5, ui->Edit6})
        box->setEnabled(true);
    ui->PageControl1->setCurrentWidget(ui->TabSheet1);
    resetUnbuiltCommands();

    // 3. The placeholder picture.
    QPixmap placeholder;
    // If the placeholder file does not load, the previous picture stays.
    if (placeholder.load(platform::Paths::inProgram(QStringLiteral("data/picture01.bmp"))))
        ui->Image1->setPixmap(placeholder);

    // 4. Default description and receipt texts.
    const QVariantMap row = settingsRow();
    ui->ComboBox1->setEditText(settingText(row, "xfsm"));
    const QString title = settingText(row, "pz1");
    const QString remark = settingText(row, "pz2");
    // An empty title or remark setting falls back to a built-in text. pz3 has no fallback.
    ui->Edit14->setText(title.isEmpty() ? QStringLiteral("磁卡消费小票") : title);
    ui->Edit15->setText(remark.isEmpty() ? QStringLiteral("保存好小票，以备查询。") : remark);
    ui->Edit16->setText(settingText(row, "pz3"));
    // Printing after a save follows the xfdy setting, which is set again at every clear.
    ui->CheckBox4->setChecked(settingText(row, "xfdy") == QLatin1String("true"));
}

// ---------------------------------------------------------------- lookup

void TForm_ckywcl::refuseLookup(const QString &message)
{
    dialogs().appMessage(message);
    ui->Edit1->clear();
    ui->Edit1->setFocus();
    // Clearing after the message resets the whole window, so nothing of the previous card stays on
    // screen.
    ActclearExecute();
}

TForm_ckywcl::LookupResult TForm_ckywcl::ConsumptionCardLookup(bool wholeFill)
{
    const QString card = ui->Edit1->text();
    Query &found = dataModule().ADOty1;
    // admitCard leaves the card row in the shared query ADOty1, and fillFromCard reads from it. No
    // other use of ADOty1 may come in between.
    const cards::Admission admission = cards::admitCard(dataModule().conn, card, found);
    if (admission.outcome == cards::Admission::Outcome::Refused) {
        refuseLookup(admission.refusal);
        return LookupResult::Refused;
    }
    // The locker tick is set before the not-found branch; in that branch ActclearExecute unticks
    // it again.
    ui->CheckBox3->setChecked(admission.hasLockers);
    if (admission.outcome == cards::Admission::Outcome::NotFound) {
        ui->Edit1->clear();
        ActclearExecute();
        ui->Edit1->setFocus();
        return LookupResult::NotFound;
    }

    // 6.-8. Fill.
    fillFromCard(found, wholeFill);
    return LookupResult::Found;
}

void TForm_ckywcl::fillFromCard(const Query &card, bool wholeFill)
{
    const QString number = ui->Edit1->text();
    ui->Edit2->setText(card.asString(QStringLiteral("ckr")));
    ui->Edit3->setText(card.asMoney(QStringLiteral("je")).toText2());
    // A partial fill, when the same card is saved again, refreshes the balance and the holder
    // details. It keeps the typed discount, the points fields and a confirmed received amount.
    if (wholeFill) {
        ui->Label30->setText(card.asMoney(QStringLiteral("xfzje")).toText2());
        if (card.asString(QStringLiteral("ynjfxf")) == kYes) {
            ui->CheckBox5->setChecked(true);
            ui->Edit33->setText(card.asMoney(QStringLiteral("mxfje")).toText2());
            ui->Edit34->setText(card.asString(QStringLiteral("jf")));
        } else {
            ui->CheckBox5->setChecked(false);
            ui->Edit33->clear();
            ui->Edit34->clear();
        }
        ui->Edit5->setText(platform::plainNumberText(card.asDouble(QStringLiteral("zk"))));
        // A card other than the last one looked up drops a manually confirmed received amount.
        if (m_lookedUpCard.compare(number, Qt::CaseInsensitive) != 0)
            m_receivedConfirmed = false;
    }
    const QString kind = card.asString(QStringLiteral("sfjc_zkk"));
    ui->Edit11->setText(kind);
    ui->Edit17->setText(card.asString(QStringLiteral("kmc")));
    ui->Edit18->setText(card.asString(QStringLiteral("gklx")));
    ui->Edit19->setText(card.asString(QStringLiteral("hjgw")));

    const struct { QLineEdit *box; const char *column; } holder[] = {
        {ui->Edit20, "xb"}, {ui->Edit22, "gj"}, {ui->Edit23, "zw"}, {ui->Edit25, "gkzjh"},
        {ui->Edit26, "gs"}, {ui->Edit27, "zz"}, {ui->Edit28, "sj"}, {ui->Edit29, "gkdh"},
        {ui->Edit30, "cz"}, {ui->Edit31, "Email"}, {ui->Edit32, "bz"},
    };
    for (const auto &h : holder)
        h.box->setText(card.asString(QString::fromLatin1(h.column)));
    ui->Edit21->setText(card.asString(QStringLiteral("nl")));
    const QDateTime birthday = card.asDateTime(QStringLiteral("gksr"));
    // An invalid birthday shows as an empty box.
    ui->Edit24->setText(birthday.isValid() ? platform::datetext::dateText(birthday.date()) : QString());

    // The uses belong to count cards only.
    if (kind == kCountCard) {
        const QString limitKind = card.asString(QStringLiteral("cslx"));
        // When the limit kind equals the count kind, the number of uses is shown; any other limit
        // kind shows the kind text itself.
        ui->Edit12->setText(limitKind == QStringLiteral("计次") ? card.asString(QStringLiteral("xfcs")) : limitKind);
        ui->Edit13->setText(card.asString(QStringLiteral("yxfcs")));
        // For a count card, Edit7 starts at the balance as read. recomputeBalanceAfter later
        // overwrites it.
        ui->Edit7->setText(card.asMoney(QStringLiteral("je")).toText2());
    } else {
        ui->Edit12->clear();
        ui->Edit13->clear();
    }

    showPhoto(number);
    // Set last, so a lookup that stops part-way never marks the card as looked up.
    m_lookedUpCard = number;
}

void TForm_ckywcl::showPhoto(const QString &cardNumber)
{
    QPixmap picture;
    bool loaded = false;
    // Only a bare card number names a file, and only inside pic/.
    if (platform::files::isBareName(cardNumber))
        loaded = picture.load(platform::Paths::inProgram(QStringLiteral("pic/") + cardNumber + QStringLiteral(".jpg")));
    // If the card photo is missing, the placeholder is tried. If that also fails, the previous
    // picture stays.
    if (!loaded)
        loaded = picture.load(platform::Paths::inProgram(QStringLiteral("data/picture01.bmp")));
    if (loaded)
        ui->Image1->setPixmap(picture);
}

void TForm_ckywcl::Edit1KeyPress()
{
    // Refused and not-found lookups have already reset the window.
    if (ConsumptionCardLookup() != LookupResult::Found)
        return;
    ui->Edit4->setFocus();
    // With CheckBox7 ticked, a card that was found is saved at once, as if the save button had
    // been pressed.
    if (ui->CheckBox7->isChecked())
        BitBtn2Click();
}

void TForm_ckywcl::Button1Click()
{
    if (ConsumptionCardLookup() == LookupResult::Found)
        ui->Edit4->setFocus();
}

// ---------------------------------------------------------------- amounts

// The balance the card will hold: less the received amount for a payment
// from the balance, unchanged for a cash payment. The postings then show
// what was stored.
void TForm_ckywcl::recomputeBalanceAfter()
{
    const Money balance = Money::fromText(ui->Edit3->text());
    // RadioButton4 is the cash payment, which shows the balance unchanged.
    if (ui->RadioButton4->isChecked()) {
        ui->Edit7->setText(balance.toText2());
        return;
    }
    // The received amount is rounded to two decimals first, so the shown balance matches the one
    // writeCardConsumption computes.
    const Money received = Money::fromText(ui->Edit6->text()).round2();
    ui->Edit7->setText((balance - received).toText2());
}

void TForm_ckywcl::RecomputeReceived()
{
    // Both the amount and the discount must be filled; otherwise nothing is recomputed.
    if (isBlank(ui->Edit4) || isBlank(ui->Edit5))
        return;
    // A confirmed manual received amount is kept, and only the balance follows it.
    if (m_receivedConfirmed) {
        recomputeBalanceAfter();
        return;
    }
    const Money amount = Money::fromText(ui->Edit4->text());
    const double discount = platform::parseNumber(ui->Edit5->text());
    // Example: an amount of 80.00 with discount 0.85 gives 68.00. A discount of 0 means no
    // discount, so the amount text is copied unchanged.
    if (discount != 0)
        ui->Edit6->setText((amount * discount).toText2());
    else
        ui->Edit6->setText(ui->Edit4->text());
    recomputeBalanceAfter();
}

// discount := received / amount, two decimals (when the amount is not 0).
void TForm_ckywcl::setDiscountFromReceived()
{
    const Money amount = Money::fromText(ui->Edit4->text());
    // An amount of 0 leaves the discount as it is, so there is no division by zero.
    if (amount.isZero())
        return;
    const double ratio = Money::fromText(ui->Edit6->text()).toDouble() / amount.toDouble();
    // Example: 68.00 received of 80.00 gives 0.85. 25.00 of 30.00 gives 0.8333…, shown as 0.83.
    ui->Edit5->setText(QString::number(platform::roundHalfAway(ratio, 2), 'f', 2));
}

void TForm_ckywcl::receivedEnter()
{
    if (!isBlank(ui->Edit4) && !isBlank(ui->Edit5)) {
        // In manual mode the typed received amount is kept and marked confirmed. Otherwise it is
        // recomputed from the amount and the discount. Either way, the discount is then derived
        // back from it.
        if (manualMode()) {
            recomputeBalanceAfter();
            m_receivedConfirmed = true;
        } else {
            RecomputeReceived();
        }
        setDiscountFromReceived();
    } else if (manualMode()) {
        // Manual mode confirms the typed amount even when the amount or discount box is blank.
        m_receivedConfirmed = true;
    }
    ui->ComboBox1->setFocus();
}

// ---------------------------------------------------------------- keys

bool TForm_ckywcl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    bool handled = false;
    // When guarded reports a failure, the key is consumed so the box does not act on it as well.
    if (!platform::guarded([&] { handled = keyPressed(watched, key); }))
        return true;
    return handled;
}

bool TForm_ckywcl::keyPressed(QObject *box, int key)
{
    const bool enter = isEnter(key);
    const bool forward = isForward(key);
    const bool back = isBack(key);
    // Any other key reaches the box as usual.
    if (!enter && !forward && !back)
        return false;

    if (box == ui->Edit1) {
        // A back arrow in the card box stays with the line edit to move the cursor.
        if (back)
            return false;
        // Enter or a forward arrow looks the card up.
        Edit1KeyPress();
    } else if (box == ui->Edit2) {
        (back ? static_cast<QWidget *>(ui->Edit1) : ui->Edit4)->setFocus();
    } else if (box == ui->Edit4) {
        // Leaving the amount box recomputes the received amount from it.
        RecomputeReceived();
        (back ? static_cast<QWidget *>(ui->Edit2) : ui->Edit5)->setFocus();
    } else if (box == ui->Edit5) {
        RecomputeReceived();
        (back ? ui->Edit4 : ui->Edit6)->setFocus();
    } else if (box == ui->Edit6) {
        if (enter) {
            receivedEnter();
        } else {
            // Arrows apply the amount rule whatever the mode.
            m_receivedConfirmed = false;
            RecomputeReceived();
            (back ? static_cast<QWidget *>(ui->Edit5) : ui->ComboBox1)->setFocus();
        }
    } else if (box == ui->ComboBox1) {
        (back ? static_cast<QWidget *>(ui->Edit6) : ui->Edit9)->setFocus();
    } else if (box == ui->Edit9) {
        // In the bill box only Enter moves on to the save button. Right and Down stay with the
        // line edit.
        if (back)
            ui->ComboBox1->setFocus();
        else if (enter)
            ui->BitBtn2->setFocus();
        else
            return false;
    } else if (box == ui->CheckBox1 || box == ui->CheckBox6) {
        if (!enter)
            return false;
        // Enter on either timing tick moves to the hours box.
        ui->Edit10->setFocus();
    } else if (box == ui->Edit10) {
        if (!enter)
            return false;
        // Enter in the hours box saves.
        BitBtn2Click();
    } else {
        return false;
    }
    // Returning true stops the key from reaching the widget.
    return true;
}

// ---------------------------------------------------------------- save

bool TForm_ckywcl::refuseNegative()
{
    struct Box { QLineEdit *box; const char *message; };
    const Box amount{ui->Edit4, "消费金额不可以小于0！"};
    const Box discount{ui->Edit5, "折扣不可以小于0！"};
    const Box received{ui->Edit6, "实收金额不可以小于0！"};
    // The box the operator typed is named before the one computed from it.
    const std::array<Box, 3> boxes = manualMode() ? std::array<Box, 3>{amount, received, discount}
                                                  : std::array<Box, 3>{amount, discount, received};
    for (const Box &b : boxes) {
        // Blank boxes are skipped. Only the first negative box is reported, and it takes the
        // focus.
        if (!isBlank(b.box) && platform::parseNumber(b.box->text()) < 0) {
            dialogs().appMessage(QString::fromUtf8(b.message));
            b.box->setFocus();
            return true;
        }
    }
    return false;
}

void TForm_ckywcl::BitBtn2Click()
{
    // 1. The card is looked up again; a card other than the one last looked
    //    up is filled whole.
    if (!isBlank(ui->Edit1)) {
        // The comparison ignores case, as fillFromCard's does. The first save right after a lookup
        // refills only in part.
        const bool sameCard = !m_lookedUpCard.isEmpty()
                              && m_lookedUpCard.compare(ui->Edit1->text(), Qt::CaseInsensitive) == 0;
        // The card row is read again at every save, so the balance used is current. A refused or
        // unknown card ends the save with the window already reset.
        if (ConsumptionCardLookup(!sameCard) != LookupResult::Found)
            return;
        RecomputeReceived();
    }

    // 2. Prepaid hours.
    if (ui->CheckBox1->isChecked()) {
        // The hours are checked only when a prepaid timing is ticked.
        if (isBlank(ui->Edit10)) {
            dialogs().appMessage(QStringLiteral("选择计时消费，消费时间不可为空！"));
            ui->Edit10->setFocus();
            return;
        }
        if (platform::parseNumber(ui->Edit10->text()) < 0) {
            dialogs().appMessage(QStringLiteral("选择计时消费，消费时间不可小于零！"));
            ui->Edit10->setFocus();
            return;
        }
    }

    // 3. Nothing to pay on a discount card.
    if (ui->Edit11->text() == QStringLiteral("折扣卡") && Money::fromText(ui->Edit6->text()).isZero()
        && !dialogs().confirm(QStringLiteral("此次消费金额为0，你确认吗？")))
        return;

    // 4. The received amount by the mode; the discount it amounts to.
    if (!isBlank(ui->Edit4) && !isBlank(ui->Edit5)) {
        if (manualMode())
            recomputeBalanceAfter();
        else
            RecomputeReceived();
        setDiscountFromReceived();
    }

    // A consumption never raises a balance.
    if (refuseNegative())
        return;
    // The amount charged has two decimals; the boxes show what is charged.
    const Money received = Money::fromText(ui->Edit6->text());
    // A received amount with more than two decimals is rewritten, so the box, the receipt and the
    // posting agree.
    if (received != received.round2())
        ui->Edit6->setText(received.toText2());
    recomputeBalanceAfter();

    // 5. A card: the low-balance prompt for a stored-value payment that the
    //    balance does not cover, else the password step.
    if (!isBlank(ui->Edit1)) {
        // A cash payment never reaches the prompt, because its balance after stays unchanged.
        if (Money::fromText(ui->Edit7->text()).isNegative() && !ui->RadioButton4->isChecked()) {
            auto *prompt = new Tform_xtds(this);
            prompt->setAttribute(Qt::WA_DeleteOnClose);
            m_lowBalancePrompt = prompt;
            // The window stays disabled while the prompt is open. DepositHandBack enables it
            // again. The QPointer reads null once the prompt closes and deletes itself.
            setEnabled(false);
            prompt->show();
        } else {
            Action_xfbcExecute();
        }
        return;
    }

    // 6. No card: a customer without one.
    if (dialogs().confirm(QStringLiteral("系统没有指定卡号，将默认为临时客户消费，你确认吗？")))
        PostTemporaryConsumption();
}

void TForm_ckywcl::Action_xfbcExecute()
{
    Query &q = dataModule().ADOty;
    q.setSql(QStringLiteral("select pz2 from card where kh = :kh"));
    q.bind(QStringLiteral(":kh"), ui->Edit1->text());
    q.open();
    // A password is needed only when the card's pz2, trimmed, equals kYes. A missing card row
    // means no password.
    const bool required = !q.isEmpty() && q.asString(QStringLiteral("pz2")).trimmed() == kYes;

    auto *dialog = new TForm_mmxz(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->PasswordRequired = required;
    // Without a password, the dialog's confirm runs at once. The QPointer turns the delete into a
    // no-op if the confirm already deleted the dialog. The catch deletes it before passing the
    // exception on.
    if (!required) {
        // Confirmed at once: the dialog is never waited for.
        QPointer<TForm_mmxz> guard(dialog);
        try {
            dialog->BitBtn1Click();
        } catch (...) {
            delete guard.data();
            throw;
        }
        delete guard.data();
        return;
    }
    // With a password, the dialog is shown without blocking and this window is disabled.
    m_passwordDialog = dialog;
    dialog->show();
    setEnabled(false);
    // The dialog shows the received amount as text.
    dialog->form()->Label2->setText(ui->Edit6->text());
}

std::optional<PrepaidTiming> TForm_ckywcl::collectPrepaid() const
{
    if (!ui->CheckBox1->isChecked())
        return std::nullopt;
    PrepaidTiming t;
    t.hours = platform::parseNumber(ui->Edit10->text());
    t.room = ui->Edit8->text();
    // The prepaid start comes from the main window's clock panel, unlike x.now below, which uses
    // the system clock.
    t.start = timingNow(m_services);
    return t;
}

Consumption TForm_ckywcl::collectConsumption() const
{
    Consumption x;
    x.holder = ui->Edit2->text();
    x.billNumber = ui->Edit9->text();
    x.description = ui->ComboBox1->currentText();
    x.operatorName = currentOperator();
    // received is rounded for the rows. receivedText keeps the box text for the log message.
    x.received = Money::fromText(ui->Edit6->text()).round2();
    x.receivedText = ui->Edit6->text();
    x.prepaid = collectPrepaid();
    x.now = platform::Clock::now();
    return x;
}

CardConsumption TForm_ckywcl::collectCardConsumption() const
{
    CardConsumption x;
    // The shared part is copied through the base reference, and the card fields are filled after
    // it.
    static_cast<Consumption &>(x) = collectConsumption();
    x.cardNumber = ui->Edit1->text();
    x.payment = ui->RadioButton4->isChecked() ? Payment::Cash : Payment::StoredValue;
    x.earnPoints = ui->CheckBox5->isChecked();
    if (x.earnPoints) {
        // A blank points box counts as 0. A zero step amount makes writeCardConsumption skip
        // earning.
        x.pointsPerStep = isBlank(ui->Edit34) ? 0 : platform::parseNumber(ui->Edit34->text());
        x.stepAmount = isBlank(ui->Edit33) ? Money() : Money::fromText(ui->Edit33->text());
    }
    x.lockAfter = ui->CheckBox2->isChecked();
    // A real-time timing taken over from the end dialog is closed with it.
    if (ui->CheckBox6->isChecked() && !ui->CheckBox6->isEnabled()) {
        if (!m_realTimeEnd)
            throw std::runtime_error("实时计时没有结束时间，无法保存此次消费！");
        x.realTime = m_realTimeEnd;
    }
    return x;
}

void TForm_ckywcl::PostCardConsumption(TForm_mmxz *dialog, bool afterPasswordEntry)
{
    // Every box is converted before the first row is written.
    const CardConsumption x = collectCardConsumption();
    // Throws before any step below, so on failure the boxes keep their values and no receipt is
    // printed.
    const CardPostingResult result = writeCardConsumption(dataModule().conn, x);
    // The balance the card holds now, for the receipt and the summary.
    ui->Edit7->setText(result.balanceAfter.toText2());

    // The receipt comes after the commit: a failure of its buffer or its
    // print is reported as a saved consumption without a receipt and leaves
    // the posting as it is.
    platform::guardedAfterSaving([this] { ActprintExecute(); });

    if (dialog)
        dialog->close();
    // The success message is skipped for an automatic save without a password, so that save asks
    // for no click.
    if (afterPasswordEntry || !ui->CheckBox7->isChecked())
        dialogs().information(QStringLiteral("卡号为：") + x.cardNumber + QStringLiteral("的客户消费成功！"),
                              QStringLiteral("提示"));

    // Example: with Edit13 showing 4, the summary reports 5 uses, counting this one. A blank box
    // counts as 0 and gives 1.
    const QString uses = isBlank(ui->Edit13) ? QStringLiteral("0") : ui->Edit13->text().trimmed();
    setLastConsumptionSummary(QStringLiteral("上一消费卡号为:【") + x.cardNumber + QStringLiteral("】,应收金额:")
                              + ui->Edit4->text() + QStringLiteral("元;实收金额:") + ui->Edit6->text()
                              + QStringLiteral("元;结存金额:") + ui->Edit7->text()
                              + QStringLiteral("元,可消费总次数为：") + ui->Edit12->text()
                              + QStringLiteral(";已消费次数为:")
                              + QString::number(qint64(platform::parseNumber(uses)) + 1) + QStringLiteral("次"));
    ActclearExecute();
    ui->Edit1->setFocus();
}

void TForm_ckywcl::PostTemporaryConsumption()
{
    // Throws before the receipt and the clear when any row fails.
    writeTemporaryConsumption(dataModule().conn, collectConsumption());
    // No card, no balance on the receipt.
    ui->Edit7->setText(Money().toText2());

    platform::guardedAfterSaving([this] { ActprintExecute(); });
    setLastConsumptionSummary(QStringLiteral("上一消费卡号为:【临时默认客户】消费金额为:【") + ui->Edit4->text()
                              + QStringLiteral("】元。"));
    ActclearExecute();
    ui->Edit1->setFocus();
}

void TForm_ckywcl::ActprintExecute()
{
    // Printing needs CheckBox4, which ActclearExecute sets from the xfdy setting.
    if (!ui->CheckBox4->isChecked())
        return;
    // Any choice other than the plain receipt opens the report manager instead.
    if (ui->ComboBox2->currentText().trimmed() != cards::kPlainReceipt) {
        SpeedButton4Click();
        return;
    }
    // One document without a title, in bold 10 point (13 pixels on screen).
    platform::printTextLines(receiptLines(), QString(), platform::TextFace{10, true});
}

QStringList TForm_ckywcl::receiptLines() const
{
    const QString rule(43, QLatin1Char('-'));
    // The receipt time is taken at printing, not from the posting's x.now.
    const QDateTime now = platform::Clock::now();
    // A count card shows its uses in place of the amount lines, and it omits the payment kind.
    const bool countCard = ui->Edit11->text() == kCountCard;
    QStringList lines;
    lines << ui->Edit14->text()
          << platform::datetext::dateText(now.date()) + QStringLiteral("  ") + platform::datetext::timeText(now.time())
          << QStringLiteral("单号：") + ui->Edit9->text()
          << rule
          << QStringLiteral("卡    号：") + ui->Edit1->text() + QStringLiteral(" 持卡人:") + ui->Edit2->text()
          << rule;
    if (countCard) {
        lines << QStringLiteral("卡  类  型：") + ui->Edit11->text()
              << QStringLiteral("次卡  金额：") + ui->Edit3->text()
              << QStringLiteral("可消费次数：") + ui->Edit12->text()
              << QStringLiteral("已消费次数：") + ui->Edit13->text();
    } else {
        lines << QStringLiteral("卡中金额：") + ui->Edit3->text()
              << QStringLiteral("应收金额：") + ui->Edit4->text() + QStringLiteral("  折  扣:") + ui->Edit5->text()
              << QStringLiteral("实收金额：") + ui->Edit6->text()
              << QStringLiteral("结存金额：") + ui->Edit7->text();
    }
    lines << QStringLiteral("消费说明：") + ui->ComboBox1->currentText();
    if (!countCard)
        lines << (ui->RadioButton3->isChecked() ? QStringLiteral("消费方式：储值消费")
                                                : QStringLiteral("消费方式：现金消费"));
    lines << rule
          << QStringLiteral("操 作 员:") + currentOperator()
          << rule
          << ui->Edit15->text()
          << ui->Edit16->text();
    return lines;
}

void TForm_ckywcl::SpeedButton4Click()
{
    if (!designedReceiptAvailable())
        return; // not offered: 设置 and "设置的报表..." are disabled
    // Actprint1Execute is handed to the report manager as the step that fills the report's buffer.
    m_services.openReportManager(kReceiptCategory, [this] { Actprint1Execute(); });
}

void TForm_ckywcl::Actprint1Execute()
{
    auto trimmed = [](const QLineEdit *box) { return box->text().trimmed(); };
    // Each tick becomes kYes when checked and the other flag text when not.
    auto flag = [](const QCheckBox *box) { return box->isChecked() ? kYes : QStringLiteral("否"); };

    // Every value is converted before the row is touched.
    const QList<std::pair<QString, QVariant>> values{
        {QStringLiteral("卡号"), trimmed(ui->Edit1)},
        {QStringLiteral("持卡人"), trimmed(ui->Edit2)},
        {QStringLiteral("卡中金额"), bufferMoney(ui->Edit3->text())},
        {QStringLiteral("卡类型"), trimmed(ui->Edit11)},
        {QStringLiteral("卡类型1"), trimmed(ui->Edit12)},
        {QStringLiteral("消费金额"), bufferMoney(ui->Edit4->text())},
        {QStringLiteral("卡名称"), trimmed(ui->Edit17)},
        {QStringLiteral("折扣"), bufferNumber(ui->Edit5->text())},
        {QStringLiteral("客人类型"), trimmed(ui->Edit18)},
        {QStringLiteral("实收金额"), bufferMoney(ui->Edit6->text())},
        {QStringLiteral("会籍顾问"), trimmed(ui->Edit19)},
        {QStringLiteral("结存金额"), bufferMoney(ui->Edit7->text())},
        {QStringLiteral("消费方式"),
         ui->RadioButton4->isChecked() ? QStringLiteral("现金消费") : QStringLiteral("储值消费")},
        {QStringLiteral("消费说明"), ui->ComboBox1->currentText().trimmed()},
        // The bill number goes on the designed receipt as on the plain one.
        {QStringLiteral("单据号"), trimmed(ui->Edit9)},
        {QStringLiteral("预付款计时"), flag(ui->CheckBox1)},
        {QStringLiteral("预付房台号"), trimmed(ui->Edit8)},
        {QStringLiteral("预付消费时间"), bufferNumber(ui->Edit10->text())},
        {QStringLiteral("实时计时"), flag(ui->CheckBox6)},
        {QStringLiteral("积分消费"), flag(ui->CheckBox5)},
        {QStringLiteral("每消费"), bufferMoney(ui->Edit33->text())},
        {QStringLiteral("积分"), bufferNumber(ui->Edit34->text())},
        {QStringLiteral("消费总金额"), bufferMoney(ui->Label30->text())},
        {QStringLiteral("性别"), trimmed(ui->Edit20)},
        {QStringLiteral("年龄"), bufferNumber(ui->Edit21->text())},
        {QStringLiteral("国籍"), trimmed(ui->Edit22)},
        {QStringLiteral("职务"), trimmed(ui->Edit23)},
        {QStringLiteral("生日"), trimmed(ui->Edit24)},
        {QStringLiteral("证件号"), trimmed(ui->Edit25)},
        {QStringLiteral("公司"), trimmed(ui->Edit26)},
        {QStringLiteral("住址"), trimmed(ui->Edit27)},
        {QStringLiteral("手机"), trimmed(ui->Edit28)},
        {QStringLiteral("电话"), trimmed(ui->Edit29)},
        {QStringLiteral("传真"), trimmed(ui->Edit30)},
        {QStringLiteral("Email"), trimmed(ui->Edit31)},
        {QStringLiteral("备注"), trimmed(ui->Edit32)},
        {QStringLiteral("消费日期"), platform::datetext::dateText(platform::Clock::today())},
    };
    // The report data set "消费业务打印" reads the buffer through ADOreport_one.
    core::kit::fillReportBuffer(QStringLiteral("report_card_xf"), values);
}

void TForm_ckywcl::setLastConsumptionSummary(const QString &text)
{
    // Writes into the main window's status panel 4. Without a main window, nothing is shown.
    if (core::Tform_main *m = m_services.mainWindow())
        m->statusPanel(4)->setText(text);
}

void TForm_ckywcl::showDepositedBalance(Money newBalance)
{
    ui->Edit3->setText(newBalance.toText2());
    // The received amount and the balance after are recomputed from the new balance.
    RecomputeReceived();
}

void TForm_ckywcl::DepositHandBack(Money newBalance)
{
    showDepositedBalance(newBalance);
    setEnabled(true);
    // Takes back a new balance after a deposit. The window is enabled again, and the save restarts
    // from the beginning, including a fresh card lookup.
    BitBtn2Click();
}

// ---------------------------------------------------------------- other commands

void TForm_ckywcl::BitBtn3Click()
{
    // Clearing also forgets the looked-up card.
    ActclearExecute();
    ui->Edit1->setFocus();
}

void TForm_ckywcl::BitBtn4Click()
{
    // The button is disabled while no card history is set; this check covers a call made anyway.
    if (!m_services.hasCardHistory())
        return;
    if (!m_services.showCardHistory(ui->Edit1->text(), ui->Edit2->text(), ui->Edit3->text()))
        return; // refused: this window stays open
    // The window closes only after the history has opened.
    enableMainWindow();
    close();
}

void TForm_ckywcl::BitBtn1Click()
{
    enableMainWindow();
    close();
}

void TForm_ckywcl::SpeedButton2Click()
{
    // An operator without the right N008 is refused, except the super operator.
    if (!core::kit::requireRight(QStringLiteral("N008"), core::kit::RightRule::SuperOperatorExempt))
        return;
    m_unlockDialog->setWindowTitle(QStringLiteral("卡解锁"));
    // The modal dialog is reused, and its card box is cleared for each opening.
    m_unlockDialog->form()->Edit1->clear();
    dialogs().execModal(*m_unlockDialog);
}

void TForm_ckywcl::SpeedButton3Click()
{
    // The card box text is passed as it is, even when empty.
    showCardLockers(m_services, ui->Edit1->text(), this);
}

} // namespace consumption
