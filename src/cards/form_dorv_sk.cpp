/*
 * Holds the card registration window, used for selling, modifying, managed modifying and viewing a
 * card. The openers build the window, then run the steps of their mode: they set the title the
 * mode checks read, show or hide buttons, lock boxes and lock the main window. Cards are shown
 * through showCard from the register's current card (through CardList) or from the typed card
 * number. showCard keeps the row in m_card, which Save later reads to decide whether a password is
 * required. Save checks every box in readSaleValues and writes by mode. It then stores a chosen
 * photo from m_photo or m_photoJpeg, refreshes the list, reads the balance back and prints, each
 * step reported on its own.
 */
#include "cards/form_dorv_sk.h"

#include "cards/ledger.h"
#include "cards/form_dorv_rl.h"
#include "cards/plainreceipt.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/reports/reportdata.h"
#include "core/ownerwindowlock.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/system/clock.h"
#include "platform/values/datetext.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/files/files.h"
#include "platform/ui/guard.h"
#include "platform/files/jpeg.h"
#include "platform/ui/look.h"
#include "platform/values/money.h"
#include "platform/values/password.h"
#include "platform/files/paths.h"
#include "ui_form_dorv_sk.h"
#include "platform/ui/bordericons.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPointer>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace cards {

using platform::Clock;
using platform::Money;
using platform::db::Connection;

// The captions the openers set as window titles; isSaleMode, isModifyMode and Save compare mode()
// with them.
const QString Tform_dorv_sk::SaleMode = QStringLiteral("磁卡销售");
const QString Tform_dorv_sk::SaleManageMode = QStringLiteral("磁卡销售管理");
const QString Tform_dorv_sk::ModifyMode = QStringLiteral("磁卡修改");
const QString Tform_dorv_sk::ModifyManageMode = QStringLiteral("磁卡修改管理");
const QString Tform_dorv_sk::DetailMode = QStringLiteral("磁卡详细");
// Notices for steps that fail after the card is stored. Each tells the user what was not done,
// without undoing the save.
const QString Tform_dorv_sk::kPhotoNotStored = QStringLiteral("相片没有保存下来，请在磁卡修改中重新插入相片！");
const QString Tform_dorv_sk::kListNotRefreshed = QStringLiteral("列表没有刷新，请不要重复操作！");
const QString Tform_dorv_sk::kBalanceNotRead = QStringLiteral("卡中金额没有重新读出，请不要重复操作！");
const QString Tform_dorv_sk::kReceiptNotPrinted = QStringLiteral("小票没有打印出来，请不要重复操作！");

namespace {

// Photo file errors are logged under this category before the dialog is shown.
Q_LOGGING_CATEGORY(lcCardSale, "korvanta.cards.sale", QtInfoMsg)

const QString kTip = QStringLiteral("提示");
const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");
const QString kUnlimited = QStringLiteral("不限次");
// The journal's holder column holds 30 characters.
constexpr int kHolderLimit = 30;

// All reads and writes of this window go through the data module's connection.
Connection &connection()
{
    return core::dataModule().conn;
}

// The operator name written with each sale and change, and printed on the receipt.
QString currentOperator() { return core::currentOperatorName(); }

// A number column as the boxes show it: empty for none, else its plain text.
QString plainText(const QVariant &value)
{
    // A stored blank or whitespace gives an empty box rather than a zero, so an unset age or
    // discount stays visibly unset.
    if (platform::db::textOf(value).trimmed().isEmpty())
        return QString();
    return platform::plainNumberText(platform::db::doubleOf(value));
}

// Every character is one that a number box lets through.
bool hasNumberCharactersOnly(const QString &text)
{
    // Only digits, '-' and '.' pass, so "0012" passes and "A12" fails. An empty text also passes,
    // which is why storePhoto checks emptiness separately.
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('.')))
            return false;
    return true;
}

// Characters as the database counts them.
int characterCount(const QString &text)
{
    // Counts code points, so a character outside the basic plane counts once, where QString::size
    // would count two.
    return int(text.toUcs4().size());
}

// Adapts the register to CardList. The QPointer becomes null when the register is destroyed, and
// from then on each call does nothing: an empty card number, false from moveBy and no refresh.
class RegisterList : public CardList {
public:
    explicit RegisterList(Tform_dorv_rl &list) : m_list(&list) {}
    QString currentCardNumber() const override { return m_list ? m_list->currentCardNumber() : QString(); }
    bool moveBy(int rows) override { return m_list && m_list->moveBy(rows); }
    void refresh() override
    {
        if (m_list)
            m_list->refreshList();
    }

private:
    QPointer<Tform_dorv_rl> m_list;
};

// What Save writes, converted and checked before anything is written.
struct Entry {
    // Fields are named after the card columns they fill; amounts are rounded to cents once all
    // checks have passed.
    QString kh;
    Money skje;
    Money je;
    double zk = 0;
    QString xfcs;
    QVariant nl;        // invalid: the age box is empty
    Money mxfje;
    double jf = 0;
    QString passwordHash; // empty: keep (or, unprotected, empty) the stored password
};

} // namespace

// Gives the register's windows their browse and refresh path without holding the register alive.
std::unique_ptr<CardList> registerList(Tform_dorv_rl &list)
{
    return std::make_unique<RegisterList>(list);
}

// --- the window -------------------------------------------------------------

Tform_dorv_sk::Tform_dorv_sk(core::Services &services, QWidget *parent)
    : QDialog(parent)
    , m_services(services)
    , ui(std::make_unique<Ui::Tform_dorv_sk>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_dorv_sk"));
    // A fixed-size dialog with only the system menu; it deletes itself on close, so no opener
    // keeps a pointer to it for long.
    setWindowFlags(platform::look::borderFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint,
                                               platform::look::BorderIcon::SystemMenu));
    setAttribute(Qt::WA_DeleteOnClose);
    platform::look::applyBackground(this);

    // The number boxes accept only number keys, which, together with hasNumberCharactersOnly,
    // keeps card numbers usable as file names.
    for (QLineEdit *box : {ui->Edit1, ui->Edit16, ui->Edit2, ui->Edit9, ui->Edit10, ui->Edit13, ui->Edit18, ui->Edit19})
        platform::look::acceptNumberKeys(box);
    platform::look::makePasswordBox(ui->Edit6);
    // NoInsert stops Enter from adding typed text to a pick list.
    for (QComboBox *box : findChildren<QComboBox *>())
        box->setInsertPolicy(QComboBox::NoInsert);
    // Enter in a box never presses a button.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // Browse buttons and locker controls stay hidden until an opener of a mode that uses them
    // shows them.
    ui->BitBtn3->hide();
    ui->BitBtn4->hide();
    ui->CheckBox3->hide();
    ui->SpeedButton2->hide();
    // The rented-locker tick only shows the card's state.
    ui->CheckBox3->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->CheckBox3->setFocusPolicy(Qt::NoFocus);
    // Printing after save starts unticked in every mode.
    ui->CheckBox4->setChecked(false);
    // The locker view belongs to the consumption subsystem, which provides it.
    ui->SpeedButton2->setEnabled(bool(m_services.provided<LockerView>(kLockerView)));
    connect(&m_services, &core::Services::changed, this,
            [this] { ui->SpeedButton2->setEnabled(bool(m_services.provided<LockerView>(kLockerView))); });

    // The designed report is the default. Without a report manager its item is disabled and the
    // plain receipt is chosen, so printAfterSaving never calls the report manager in that case.
    ui->ComboBox8->setCurrentIndex(ui->ComboBox8->findText(kDesignedReport));
    if (!designedPrintAvailable()) {
        ui->SpeedButton4->setEnabled(false);
        if (auto *items = qobject_cast<QStandardItemModel *>(ui->ComboBox8->model()))
            items->item(ui->ComboBox8->findText(kDesignedReport))->setEnabled(false);
        ui->ComboBox8->setCurrentIndex(ui->ComboBox8->findText(kPlainReceipt));
    }

    // Each button handler runs inside guarded, so a thrown FileError or database error becomes a
    // dialog rather than leaving the slot.
    auto click = [this](QAbstractButton *button, void (Tform_dorv_sk::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { platform::guarded([&] { (this->*handler)(); }); });
    };
    click(ui->BitBtn1, &Tform_dorv_sk::BitBtn1Click);
    click(ui->BitBtn2, &Tform_dorv_sk::BitBtn2Click);
    click(ui->BitBtn3, &Tform_dorv_sk::BitBtn3Click);
    click(ui->BitBtn4, &Tform_dorv_sk::BitBtn4Click);
    click(ui->SpeedButton4, &Tform_dorv_sk::SpeedButton4Click);
    click(ui->SpeedButton1, &Tform_dorv_sk::SpeedButton1Click);
    click(ui->SpeedButton2, &Tform_dorv_sk::SpeedButton2Click);
    // Typing or choosing a period type moves the expiry date; changes the window makes itself are
    // blocked where they set the text.
    connect(ui->ComboBox2, &QComboBox::editTextChanged, this,
            [this] { platform::guarded([this] { ComboBox2Change(); }); });
    // A change of either tick, also one the window makes, moves the focus to
    // its picker.
    connect(ui->CheckBox1, &QCheckBox::toggled, this, [this] { ui->DateTimePicker1->setFocus(); });
    connect(ui->CheckBox2, &QCheckBox::toggled, this, [this] { ui->DateTimePicker2->setFocus(); });

    // Built after the widgets exist, since the links hold them directly.
    setupEnterChain();
}

Tform_dorv_sk::~Tform_dorv_sk()
{
    // Releases the main window even when the window goes without a close event.
    unlockMainWindow();
}

bool Tform_dorv_sk::isSaleMode() const
{
    // The batch window overrides this to true, so every sale branch here also covers it.
    return mode() == SaleMode || mode() == SaleManageMode;
}

bool Tform_dorv_sk::isModifyMode() const
{
    return mode() == ModifyMode || mode() == ModifyManageMode;
}

void Tform_dorv_sk::setCardList(std::unique_ptr<CardList> list)
{
    m_list = std::move(list);
}

bool Tform_dorv_sk::designedPrintAvailable() const
{
    return m_services.hasReportManager();
}

void Tform_dorv_sk::SpeedButton2Click()
{
    if (const auto view = m_services.provided<LockerView>(kLockerView))
        view(*this, ui->Edit1->text());
}

void Tform_dorv_sk::SpeedButton4Click()
{
    // The designed print fills the report buffer through Actprint1Execute when the report manager
    // asks for it.
    if (!designedPrintAvailable())
        return;
    m_services.openReportManager(QStringLiteral("会员资料打印"), [this] { Actprint1Execute(); });
}

void Tform_dorv_sk::setupEnterChain()
{
    using Next = platform::look::EnterChain::Next;
    // Enter moves focus along these links. Lambdas decide at key time by mode: in ModifyMode the
    // card number goes to ComboBox7, and in the other non-sale modes the first two links give
    // nullptr.
    m_enter = new platform::look::EnterChain(this);
    Ui::Tform_dorv_sk *f = ui.get();
    m_enter->link(f->Edit1, Next([this, f]() -> QWidget * {
                      if (isSaleMode())
                          return f->Edit16;
                      return mode() == ModifyMode ? f->ComboBox7 : nullptr;
                  }));
    m_enter->link(f->Edit16, Next([this, f]() -> QWidget * { return isSaleMode() ? f->ComboBox7 : nullptr; }));
    // A modify window has a read-only balance, so Enter skips it straight to the card name.
    m_enter->link(f->ComboBox7, Next([f]() -> QWidget * {
                      return f->Edit2->isReadOnly() ? static_cast<QWidget *>(f->ComboBox5) : f->Edit2;
                  }));
    m_enter->link(f->Edit2, Next([this, f]() -> QWidget * { return isSaleMode() ? f->ComboBox5 : nullptr; }));
    const std::pair<QWidget *, QWidget *> fixed[] = {
        {f->ComboBox5, f->ComboBox1}, {f->ComboBox1, f->Edit3},   {f->Edit3, f->Edit6},
        {f->Edit6, f->ComboBox2},     {f->DateTimePicker2, f->Edit4}, {f->Edit4, f->ComboBox3},
        {f->ComboBox3, f->ComboBox4}, {f->ComboBox4, f->ComboBox6}, {f->ComboBox6, f->Edit10},
        {f->Edit10, f->DateTimePicker1}, {f->DateTimePicker1, f->Edit11}, {f->Edit11, f->Edit5},
        {f->Edit5, f->Edit13},        {f->Edit13, f->Edit7},      {f->Edit7, f->Edit12},
        {f->Edit12, f->Edit14},       {f->Edit14, f->Edit15},     {f->Edit15, f->Edit8},
        {f->Edit18, f->Edit19},       {f->Edit19, f->BitBtn1},
    };
    for (const auto &[from, to] : fixed)
        m_enter->link(from, to);
    // The points boxes are reached only while their group is shown, which the cssd setting decides
    // in FormShow.
    m_enter->link(f->Edit8, Next([f]() -> QWidget * { return f->GroupBox5->isHidden() ? nullptr : f->Edit18; }));
}

void Tform_dorv_sk::lockBox(QWidget *box)
{
    // Only line edits are made read-only; any other widget passed is left as it is.
    if (auto *edit = qobject_cast<QLineEdit *>(box))
        platform::look::makeReadOnly(edit);
}

void Tform_dorv_sk::lockMainWindow()
{
    // Nothing to lock without a main window, and a second call is a no-op, so one release undoes
    // it.
    if (!m_services.mainWindow() || m_lockedMain)
        return;
    core::OwnerWindowLock::attach(this);
    m_lockedMain = true;
}

void Tform_dorv_sk::unlockMainWindow()
{
    if (!m_lockedMain)
        return;
    // The flag is cleared first, so the destructor and closeEvent together release only once.
    m_lockedMain = false;
    core::OwnerWindowLock::release(this);
}

// Esc would otherwise hide the dialog without closeEvent, leaving the main window locked.
void Tform_dorv_sk::reject()
{
    // Esc closes the window as "退出&X" does.
    close();
}

void Tform_dorv_sk::closeEvent(QCloseEvent *event)
{
    unlockMainWindow();
    event->accept();
}

// --- opening and clearing ---------------------------------------------------

void Tform_dorv_sk::FormShow()
{
    // Clearing comes first, then the defaults. A window opened on 1 March gets a birthday of 1
    // March and an expiry of 30 April, both unticked, with the unlimited-count button chosen.
    ActclearExecute();
    const QDate today = Clock::today();
    ui->DateTimePicker1->setDate(today);
    ui->DateTimePicker2->setDate(today.addDays(60));
    ui->CheckBox1->setChecked(false);
    ui->CheckBox2->setChecked(false);
    ui->RadioButton2->setChecked(true);

    // Each pick list comes from the non-empty values of one jbzl column; the column names are only
    // these literals.
    fillPickList(ui->ComboBox1, "krlx");
    fillPickList(ui->ComboBox7, "hjgw");
    fillPickList(ui->ComboBox5, "kmc");
    fillPickList(ui->ComboBox4, "gj");
    fillPickList(ui->ComboBox6, "zw");
    // The holder goes into the money journal too, which holds fewer
    // characters: the save refuses a longer name with its own message.
    core::kit::limitToColumns(connection(), QStringLiteral("card"),
                              {{ui->Edit1, QStringLiteral("kh")},     {ui->ComboBox2, QStringLiteral("jcklx")},
                               {ui->Edit4, QStringLiteral("ckr")},    {ui->ComboBox1, QStringLiteral("gklx")},
                               {ui->Edit5, QStringLiteral("gkzjh")},  {ui->Edit7, QStringLiteral("gkdh")},
                               {ui->ComboBox7, QStringLiteral("hjgw")}, {ui->ComboBox5, QStringLiteral("kmc")},
                               {ui->ComboBox3, QStringLiteral("xb")},  {ui->ComboBox4, QStringLiteral("gj")},
                               {ui->ComboBox6, QStringLiteral("zw")},  {ui->Edit11, QStringLiteral("gs")},
                               {ui->Edit13, QStringLiteral("sj")},     {ui->Edit12, QStringLiteral("cz")},
                               {ui->Edit14, QStringLiteral("zz")},     {ui->Edit15, QStringLiteral("Email")},
                               {ui->Edit8, QStringLiteral("bz")}});

    // The points group is hidden only when the cssd value ycjfxfdhk is exactly "true".
    platform::db::RowBuffer settings(connection(), QStringLiteral("cssd"));
    ui->GroupBox5->setVisible(settings.asString(QStringLiteral("ycjfxfdhk")) != QLatin1String("true"));
}

void Tform_dorv_sk::fillPickList(QComboBox *box, const char *column)
{
    const QString name = QLatin1String(column);
    platform::db::Query q(connection());
    q.setSql(QStringLiteral("select %1 from jbzl where %1 <> ''").arg(name));
    q.open();
    // Signals are blocked so that refilling the period list does not run ComboBox2Change. The
    // typed text is put back after the items change.
    const QSignalBlocker quiet(box);
    const QString text = box->currentText();
    box->clear();
    for (q.first(); !q.eof(); q.next())
        box->addItem(q.asString(name));
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

void Tform_dorv_sk::ActclearExecute()
{
    for (QLineEdit *box : {ui->Edit1, ui->Edit16, ui->Edit2, ui->Edit3, ui->Edit6, ui->Edit9, ui->Edit4,
                           ui->Edit10, ui->Edit11, ui->Edit5, ui->Edit13, ui->Edit7, ui->Edit12, ui->Edit14,
                           ui->Edit15, ui->Edit8, ui->Edit18, ui->Edit19})
        box->clear();
    for (QComboBox *box : {ui->ComboBox7, ui->ComboBox5, ui->ComboBox1, ui->ComboBox2, ui->ComboBox3,
                           ui->ComboBox4, ui->ComboBox6}) {
        // Setting the text is not a change of the period type.
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
    for (QCheckBox *tick : {ui->CheckBox5, ui->CheckBox6, ui->CheckBox7, ui->CheckBox8})
        tick->setChecked(false);
    // The placeholder is shown, but m_photoChosen is false, so Save does not store it as the
    // card's photo.
    loadPlaceholder();
    m_photoChosen = false;
    m_photoJpeg.clear();

    platform::db::RowBuffer settings(connection(), QStringLiteral("cssd"));
    // The customer type starts from the cssd default rather than empty.
    ui->ComboBox1->setEditText(settings.asString(QStringLiteral("krlx")));
}

void Tform_dorv_sk::loadPlaceholder()
{
    QImage placeholder;
    // When the placeholder file does not load, the previous picture stays on screen, still
    // unstored.
    if (placeholder.load(platform::Paths::inProgram(QStringLiteral("data/picture.bmp"))))
        showPhoto(placeholder);
}

void Tform_dorv_sk::showPhoto(const QImage &picture)
{
    m_photo = picture;
    ui->Image1->setPixmap(QPixmap::fromImage(picture));
}

// --- showing a card -----------------------------------------------------------

void Tform_dorv_sk::ActdisplayExecute()
{
    // Without a list or with an empty current card, the boxes stay as they were.
    if (!m_list)
        return;
    const QString kh = m_list->currentCardNumber();
    if (kh.isEmpty())
        return;
    try {
        showCard(readCard(connection(), kh));
    } catch (const CardRefused &) {
        // The card has gone since the list was read: nothing to show.
    }
}

// Reads the card typed in Edit1, used by the managed modify opener after it fills that box.
void Tform_dorv_sk::Actdiplay1Execute()
{
    try {
        showCard(readCard(connection(), ui->Edit1->text()));
    } catch (const CardRefused &) {
    }
}

void Tform_dorv_sk::showCard(const QVariantMap &card)
{
    using platform::db::textOf;
    auto text = [&](const char *column) { return textOf(card.value(QLatin1String(column))); };
    auto setCombo = [](QComboBox *box, const QString &value) {
        const QSignalBlocker quiet(box);
        box->setEditText(value);
    };
    // Kept for readSaleValues, which asks whether the stored card was already password protected.
    m_card = card;

    ui->CheckBox3->setChecked(text("cwg") == kYes);
    ui->Edit1->setText(text("kh"));
    ui->Edit16->setText(platform::db::moneyOf(card.value(QStringLiteral("skje"))).toText2());
    ui->Edit2->setText(platform::db::moneyOf(card.value(QStringLiteral("je"))).toText2());
    setCombo(ui->ComboBox2, text("jcklx"));
    // Only cslx 计次 shows a count; any other value selects unlimited and leaves the count box as it
    // was.
    if (text("cslx") == QStringLiteral("计次")) {
        ui->RadioButton1->setChecked(true);
        ui->Edit9->setText(text("xfcs"));
    } else {
        ui->RadioButton2->setChecked(true);
    }
    ui->Edit3->setText(plainText(card.value(QStringLiteral("zk"))));
    ui->Edit4->setText(text("ckr"));
    setCombo(ui->ComboBox1, text("gklx"));
    ui->Edit5->setText(text("gkzjh"));
    ui->Edit7->setText(text("gkdh"));
    setCombo(ui->ComboBox7, text("hjgw"));
    setCombo(ui->ComboBox5, text("kmc"));
    setCombo(ui->ComboBox3, text("xb"));
    setCombo(ui->ComboBox4, text("gj"));
    setCombo(ui->ComboBox6, text("zw"));
    ui->Edit10->setText(plainText(card.value(QStringLiteral("nl"))));
    ui->Edit11->setText(text("gs"));
    ui->Edit13->setText(text("sj"));
    ui->Edit12->setText(text("cz"));
    ui->Edit14->setText(text("zz"));
    ui->Edit15->setText(text("Email"));
    ui->Edit8->setText(text("bz"));

    // Any pz2 other than 否 ticks protection, so a blank value shows the card as protected; pz3
    // ticks only on 是.
    ui->CheckBox7->setChecked(text("pz2").trimmed() != kNo);
    ui->CheckBox8->setChecked(text("pz3").trimmed() == kYes);
    ui->Edit6->clear(); // the stored password is never shown

    // A stored name is used by its file-name part, inside pic/.
    QString stored = text("pic").trimmed();
    // Backslashes become slashes before the last part is taken, so "old\123.jpg" is looked up as
    // pic/123.jpg.
    stored.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString name = stored.section(QLatin1Char('/'), -1);
    if (platform::files::isBareName(name)) {
        const QString path = platform::files::safeRelativePath(platform::Paths::inProgram(QStringLiteral("pic")), name);
        QImage photo;
        if (!path.isEmpty() && photo.load(path))
            showPhoto(photo);
    }

    const QDateTime birthday = platform::db::dateTimeOf(card.value(QStringLiteral("gksr")));
    // The birthday tick follows whether a date is stored; without one the picker keeps its earlier
    // date.
    if (birthday.isValid())
        ui->DateTimePicker1->setDate(birthday.date());
    ui->CheckBox1->setChecked(birthday.isValid());
    const bool limited = text("xqxf") == kYes;
    // Only a limited card moves the expiry picker, so an unlimited card keeps the default date
    // behind the cleared tick.
    if (limited) {
        const QDateTime expiry = platform::db::dateTimeOf(card.value(QStringLiteral("dqrq")));
        if (expiry.isValid())
            ui->DateTimePicker2->setDate(expiry.date());
    }
    ui->CheckBox2->setChecked(limited);
    ui->CheckBox6->setChecked(text("ssjs") == kYes);

    ui->Label29->setText(platform::plainNumberText(platform::db::doubleOf(card.value(QStringLiteral("zjf")))));
    ui->CheckBox5->setChecked(text("ynjfxf") == kYes);
    ui->Edit18->setText(plainText(card.value(QStringLiteral("mxfje"))));
    ui->Edit19->setText(plainText(card.value(QStringLiteral("jf"))));
}

// --- period type ------------------------------------------------------------

void Tform_dorv_sk::ComboBox2Change()
{
    // The expiry is counted from today, not from the sale date. 季卡 chosen on 1 January of a
    // non-leap year gives 2 April. 终身卡 only clears the tick, and the other types do not tick it.
    const QString type = ui->ComboBox2->currentText();
    const QDate today = Clock::today();
    if (type == QStringLiteral("月卡"))
        ui->DateTimePicker2->setDate(today.addDays(30));
    else if (type == QStringLiteral("季卡"))
        ui->DateTimePicker2->setDate(today.addDays(91));
    else if (type == QStringLiteral("半年卡"))
        ui->DateTimePicker2->setDate(today.addDays(183));
    else if (type == QStringLiteral("年卡"))
        ui->DateTimePicker2->setDate(today.addDays(365));
    else if (type == QStringLiteral("终身卡"))
        ui->CheckBox2->setChecked(false);
}

// --- photo ------------------------------------------------------------------

void Tform_dorv_sk::SpeedButton1Click()
{
    QFileDialog chooser(this);
    chooser.setObjectName(QStringLiteral("OpenPictureDialog1"));
    // The non-native dialog takes the Chinese file type names set by showChineseFileTypes.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    platform::look::showChineseFileTypes(chooser);
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setNameFilters({QStringLiteral("Jpg (*.jpg)"), QStringLiteral("BMP(*.bmp)")});
    if (platform::dialogs().execModal(chooser) != QDialog::Accepted)
        return;
    const QString file = chooser.selectedFiles().value(0);
    if (!file.isEmpty())
        importPicture(file);
}

void Tform_dorv_sk::importPicture(const QString &file)
{
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) {
        qCWarning(lcCardSale, "opening %s: %s", qUtf8Printable(file), qUtf8Printable(source.errorString()));
        throw platform::FileError(
            QStringLiteral("无法打开图片文件 %1，请检查文件是否存在、能否读取！").arg(file));
    }
    // The raw bytes are kept so that a JPEG can be stored exactly as chosen, without encoding it
    // again.
    const QByteArray bytes = source.readAll();
    source.close();
    QImageReader reader(file);
    // The format comes from the content, so a JPEG named .bmp still counts as JPEG.
    reader.setDecideFormatFromContent(true);
    const bool isJpeg = reader.format() == "jpeg";
    const QImage chosen = reader.read();
    // The FileError reaches the guard around the button, so the user sees the message and the
    // earlier photo stays.
    if (chosen.isNull()) {
        qCWarning(lcCardSale, "reading %s: %s", qUtf8Printable(file), qUtf8Printable(reader.errorString()));
        throw platform::FileError(
            QStringLiteral("无法读取图片文件 %1：文件已损坏或不是 JPG、BMP 图片，请另选一张图片！").arg(file));
    }

    const QString tem = platform::Paths::inProgram(QStringLiteral("tem"));
    // The folder is made here, and a failure shows up only when tem.bmp cannot be saved.
    QDir().mkpath(tem);
    showPhoto(chosen);
    // A new choice drops any bytes from an earlier picture, so a bitmap is encoded again if the
    // conversion below stops.
    m_photoJpeg = isJpeg ? bytes : QByteArray();
    m_photoChosen = true;
    if (isJpeg)
        return;

    // A bitmap goes through tem/tem.bmp into tem/tem.jpg, which is then the
    // picture shown; if that fails the chosen picture stays.
    try {
        const QString bmp = tem + QStringLiteral("/tem.bmp");
        const QString jpg = tem + QStringLiteral("/tem.jpg");
        if (!chosen.save(bmp, "BMP"))
            return;
        QImage back;
        if (!back.load(bmp, "BMP"))
            return;
        const QByteArray encoded = platform::jpeg::encode(back);
        platform::files::writeFileAtomically(jpg, encoded);
        QImage converted;
        if (!converted.load(jpg, "JPEG"))
            return;
        showPhoto(converted);
        // The encoded bytes replace the empty buffer only after the written JPEG loads back.
        m_photoJpeg = encoded;
    } catch (const std::exception &) {
    }
}

void Tform_dorv_sk::storePhoto(const QString &kh)
{
    // An untouched photo leaves the stored file as it is.
    if (!m_photoChosen)
        return;
    // The file name comes only from a number as a number box lets it through.
    const QString name = kh + QStringLiteral(".jpg");
    const QString folder = platform::Paths::inProgram(QStringLiteral("pic"));
    // Only a non-empty number of number characters becomes a name. "0012" gives pic/0012.jpg,
    // while "A12" throws, and guardedAfterSaving reports that as the photo notice.
    const QString path = kh.isEmpty() || !hasNumberCharactersOnly(kh) || !platform::files::isBareName(name)
                             ? QString()
                             : platform::files::safeRelativePath(folder, name);
    if (path.isEmpty())
        throw std::runtime_error(QStringLiteral("卡号【%1】不能用作相片的文件名").arg(kh).toStdString());
    QDir().mkpath(folder); // a folder that cannot be made fails the write, which names it
    // A chosen JPEG is written byte for byte; otherwise the shown picture is encoded.
    const QByteArray bytes = m_photoJpeg.isEmpty() ? platform::jpeg::encode(m_photo) : m_photoJpeg;
    platform::files::writeFileAtomically(path, bytes);
}

// --- save -------------------------------------------------------------------

std::optional<Tform_dorv_sk::SaleValues> Tform_dorv_sk::readSaleValues()
{
    Ui::Tform_dorv_sk *f = ui.get();
    // Each refusal moves the focus to the box at fault and ends the read with no value.
    auto refuse = [](QWidget *box, const QString &message) -> std::optional<SaleValues> {
        box->setFocus();
        platform::dialogs().information(message, kTip);
        return std::nullopt;
    };
    auto empty = [](const QLineEdit *box) { return box->text().trimmed().isEmpty(); };

    // Every box is converted and checked before anything is written.
    Entry e;
    // Checks run in the order of the boxes: sale amount, balance, discount, password, count and
    // holder length. The first failure is the only one shown.
    if (empty(f->Edit16))
        return refuse(f->Edit16, QStringLiteral("售卡金额不可以为空！"));
    const Money skje = Money::fromText(f->Edit16->text());
    if (skje.isNegative())
        return refuse(f->Edit16, QStringLiteral("售卡金额不可以小于0！"));
    if (empty(f->Edit2))
        return refuse(f->Edit2, QStringLiteral("消费金额不可以为空！"));
    const Money je = Money::fromText(f->Edit2->text());
    if (je.isNegative())
        return refuse(f->Edit2, QStringLiteral("消费金额不可以小于0！"));
    if (empty(f->Edit3))
        return refuse(f->Edit3, QStringLiteral("折扣不可以为空！"));
    e.zk = platform::parseNumber(f->Edit3->text());
    if (e.zk < 0)
        return refuse(f->Edit3, QStringLiteral("折扣不可以小于0！"));
    const bool storedProtected =
        platform::db::textOf(m_card.value(QStringLiteral("pz2"))).trimmed() == kYes;
    const bool protect = f->CheckBox7->isChecked();
    const QString typedPassword = f->Edit6->text().trimmed();
    // A password is needed when protection is ticked and the card is new or was not protected.
    // Modifying a protected card with an empty box keeps the stored hash, since mm is then left
    // out of the row.
    if (protect && (isSaleMode() || !storedProtected) && typedPassword.isEmpty())
        return refuse(f->Edit6, QStringLiteral("选取密码保护时，必须录入密码！"));
    const bool counted = f->RadioButton1->isChecked();
    if (counted) {
        if (empty(f->Edit9))
            return refuse(f->Edit9, QStringLiteral("次数不可以为空！"));
        const double count = platform::parseNumber(f->Edit9->text());
        if (count < 0)
            return refuse(f->Edit9, QStringLiteral("次数不可以小于0！"));
        // The count is rounded half away from zero, so 2.5 is stored as 3.
        e.xfcs = platform::plainNumberText(platform::roundHalfAway(count, 0));
    }
    if (characterCount(f->Edit4->text()) > kHolderLimit)
        return refuse(f->Edit4, QStringLiteral("持卡人姓名不可以超过30个字！"));
    e.skje = skje.round2();
    e.je = je.round2();
    // The age goes into the row only when typed, so an empty box leaves the stored age out of the
    // row.
    if (!f->Edit10->text().isEmpty())
        e.nl = platform::parseNumber(f->Edit10->text());
    const bool points = f->CheckBox5->isChecked();
    if (points) {
        e.mxfje = Money::fromText(f->Edit18->text()).round2();
        e.jf = platform::parseNumber(f->Edit19->text());
    }
    if (protect && !typedPassword.isEmpty())
        e.passwordHash = platform::password::hash(typedPassword);

    // The card row, the same set of values in every mode.
    QVariantMap row;
    // Every card saved here is a count card, whatever the period type.
    row.insert(QStringLiteral("sfjc_zkk"), QStringLiteral("计次卡"));
    row.insert(QStringLiteral("jcklx"), f->ComboBox2->currentText());
    // Unlimited cards store 不限次 in both columns, which BitBtn5Click in the register checks for.
    row.insert(QStringLiteral("xfcs"), counted ? e.xfcs : kUnlimited);
    row.insert(QStringLiteral("cslx"), counted ? QStringLiteral("计次") : kUnlimited);
    row.insert(QStringLiteral("zk"), e.zk);
    const std::pair<const char *, QString> texts[] = {
        {"ckr", f->Edit4->text()},      {"gklx", f->ComboBox1->currentText()}, {"gkzjh", f->Edit5->text()},
        {"gkdh", f->Edit7->text()},     {"hjgw", f->ComboBox7->currentText()}, {"kmc", f->ComboBox5->currentText()},
        {"xb", f->ComboBox3->currentText()}, {"gj", f->ComboBox4->currentText()}, {"zw", f->ComboBox6->currentText()},
        {"gs", f->Edit11->text()},      {"sj", f->Edit13->text()},             {"cz", f->Edit12->text()},
        {"zz", f->Edit14->text()},      {"Email", f->Edit15->text()},          {"bz", f->Edit8->text()},
    };
    for (const auto &[column, value] : texts)
        row.insert(QLatin1String(column), value);
    if (protect) {
        row.insert(QStringLiteral("pz2"), kYes);
        if (!e.passwordHash.isEmpty())
            row.insert(QStringLiteral("mm"), e.passwordHash);
    } else {
        row.insert(QStringLiteral("pz2"), kNo);
        // Turning protection off stores an empty password, not the old hash.
        row.insert(QStringLiteral("mm"), QString(QLatin1String("")));
    }
    row.insert(QStringLiteral("pz3"), f->CheckBox8->isChecked() ? kYes : kNo);
    // Birthday and expiry are written only when ticked, so unticking does not clear a stored date.
    if (f->CheckBox1->isChecked())
        row.insert(QStringLiteral("gksr"), f->DateTimePicker1->date());
    row.insert(QStringLiteral("xqxf"), f->CheckBox2->isChecked() ? kYes : kNo);
    if (f->CheckBox2->isChecked())
        row.insert(QStringLiteral("dqrq"), f->DateTimePicker2->date());
    row.insert(QStringLiteral("ssjs"), f->CheckBox6->isChecked() ? kYes : kNo);
    if (e.nl.isValid())
        row.insert(QStringLiteral("nl"), e.nl);
    row.insert(QStringLiteral("ynjfxf"), points ? kYes : kNo);
    if (points) {
        row.insert(QStringLiteral("mxfje"), e.mxfje.toDatabase());
        row.insert(QStringLiteral("jf"), e.jf);
    }
    // The amounts are returned apart from the row because each mode writes a different set of
    // them.
    return SaleValues{row, e.skje, e.je};
}

void Tform_dorv_sk::BitBtn1Click()
{
    // Detail windows hide the save button, and this guard also stops a call made by code.
    if (mode() == DetailMode || ui->BitBtn1->isHidden())
        return;
    Ui::Tform_dorv_sk *f = ui.get();
    auto refuse = [](QWidget *box, const QString &message) {
        box->setFocus();
        platform::dialogs().information(message, kTip);
    };
    Entry e;
    e.kh = f->Edit1->text();
    if (f->Edit1->text().trimmed().isEmpty())
        return refuse(f->Edit1, QStringLiteral("卡号不可以为空！"));
    std::optional<SaleValues> values = readSaleValues();
    if (!values)
        return;
    QVariantMap row = values->row;
    // The stored picture name always matches the file storePhoto writes, whether or not a photo
    // was chosen.
    row.insert(QStringLiteral("pic"), e.kh + QStringLiteral(".jpg"));
    e.skje = values->skje;
    e.je = values->je;

    Connection &conn = connection();
    const QString op = currentOperator();
    QString notice;
    try {
        if (isSaleMode()) {
            // The number is checked against every stored card, in any state, before a sale.
            const QVariantList found = platform::db::aggregate(
                conn, QStringLiteral("select count(*) from card where kh = :kh"), {{QStringLiteral(":kh"), e.kh}});
            if (found.value(0).toLongLong() > 0)
                return refuse(f->Edit1, QStringLiteral("此卡号已经存在销售记录，无法销售！"));
            row.insert(QStringLiteral("kh"), e.kh);
            row.insert(QStringLiteral("skje"), e.skje.toDatabase());
            row.insert(QStringLiteral("je"), e.je.toDatabase());
            // The sale is written through the ledger with the balance as typed and the operator's
            // name.
            writeSale(conn, row, f->Edit2->text(), op);
            notice = QStringLiteral("卡号为：【%1】磁卡已售出成功！").arg(e.kh);
        } else if (mode() == ModifyManageMode) {
            // Card number and balance stay as stored; the sale amount is the
            // box's.
            row.insert(QStringLiteral("skje"), e.skje.toDatabase());
            // The managed modify writes the sale amount too; card number and balance stay as
            // stored.
            writeGateModify(conn, e.kh, row, op);
            notice = QStringLiteral("卡号为：【%1】磁卡已修改成功！").arg(e.kh);
        } else if (mode() == ModifyMode) {
            // Card number, balance and sale amount stay as stored.
            writeModify(conn, e.kh, row, op);
            notice = QStringLiteral("卡号为：【%1】磁卡修改成功！").arg(e.kh);
        } else {
            return;
        }
    } catch (const CardRefused &refused) {
        platform::dialogs().information(refused.notice(), kTip);
        return;
    }

    // The card is stored: nothing that follows can undo it. A step that
    // fails says that the card is saved and what was not done, and the
    // steps after it still run.
    platform::guardedAfterSaving([&] { storePhoto(e.kh); }, kPhotoNotStored);
    // Only these two modes come from a list; the other windows have none or do not refresh it.
    if (m_list && (mode() == SaleMode || mode() == ModifyMode))
        platform::guardedAfterSaving([&] { m_list->refresh(); }, kListNotRefreshed);
    // The receipt and the print buffer show the balance as stored: a
    // consumption made while the window was open is not undone on paper,
    // and no receipt is printed with a balance that could not be read.
    bool balanceRead = true;
    // Modify windows read the stored balance back before printing. When that fails, the notice
    // depends on whether a receipt was wanted.
    if (!isSaleMode()) {
        balanceRead = platform::guardedAfterSaving(
            [&] { f->Edit2->setText(platform::db::moneyOf(readCard(conn, e.kh).value(QStringLiteral("je"))).toText2()); },
            f->CheckBox4->isChecked() ? kReceiptNotPrinted : kBalanceNotRead);
    }
    // A print is skipped after a failed balance read, so no receipt carries a stale balance.
    if (balanceRead)
        printAfterSaving();
    platform::dialogs().appMessage(notice);

    // Sale windows clear for the next card; every other mode closes after one save.
    if (isSaleMode()) {
        ActclearExecute();
        f->Edit1->setFocus();
    } else {
        unlockMainWindow();
        close();
    }
}

// --- printing ---------------------------------------------------------------

void Tform_dorv_sk::printAfterSaving()
{
    // Runs only with the print tick; which print is used follows the report combo.
    if (!ui->CheckBox4->isChecked())
        return;
    // The card is stored: a print that fails is reported as such and changes
    // nothing.
    platform::guardedAfterSaving([this] {
        // The designed print "设置的报表..." is offered only while
        // designedPrintAvailable().
        if (ui->ComboBox8->currentText().trimmed() == kPlainReceipt)
            printPlainReceipt(receiptLines());
        else
            SpeedButton4Click();
    });
}

QString Tform_dorv_sk::receiptTitle() const
{
    // Modify modes print a change record; sale modes, including the batch one, print a sale
    // record.
    return isModifyMode() ? QStringLiteral("磁卡修改记录") : QStringLiteral("磁卡销售记录");
}

QStringList Tform_dorv_sk::receiptLines() const
{
    const bool modify = isModifyMode();
    QStringList amounts;
    amounts << (modify ? QStringLiteral("卡中金额：") : QStringLiteral("售卡金额：")) + ui->Edit2->text()
            << QStringLiteral("会籍顾问：") + ui->ComboBox7->currentText()
            << QStringLiteral("卡 名 称：") + ui->ComboBox5->currentText();
    // The expiry line is added only for a limited card.
    if (ui->CheckBox2->isChecked())
        amounts << QStringLiteral("限期消费：") + platform::datetext::dateText(ui->DateTimePicker2->date());
    return plainReceiptLines(receiptTitle(), Clock::now(),
                             ui->Edit1->text(), ui->Edit4->text(), amounts, currentOperator());
}

void Tform_dorv_sk::Actprint1Execute()
{
    Ui::Tform_dorv_sk *f = ui.get();
    auto trimmed = [](const QString &text) { return text.trimmed(); };

    // Every value is converted before the row is touched.
    const QList<std::pair<QString, QVariant>> values{
        {QStringLiteral("卡号"), trimmed(f->Edit1->text())},
        {QStringLiteral("持卡人"), trimmed(f->Edit4->text())},
        {QStringLiteral("售卡金额"), core::kit::bufferMoney(f->Edit2->text(), true)},
        {QStringLiteral("消费金额"), core::kit::bufferMoney(f->Edit16->text(), true)},
        {QStringLiteral("卡类型"), trimmed(f->ComboBox2->currentText())},
        {QStringLiteral("卡类型1"), f->RadioButton1->isChecked() ? trimmed(f->Edit9->text()) : kUnlimited},
        {QStringLiteral("卡名称"), trimmed(f->ComboBox5->currentText())},
        {QStringLiteral("消费折扣"), core::kit::bufferNumber(f->Edit3->text())},
        {QStringLiteral("客人类型"), trimmed(f->ComboBox1->currentText())},
        {QStringLiteral("会籍顾问"), trimmed(f->ComboBox7->currentText())},
        {QStringLiteral("限期消费"), f->CheckBox2->isChecked() ? kYes : kNo},
        {QStringLiteral("到期日期"),
         f->CheckBox2->isChecked() ? platform::datetext::dateText(f->DateTimePicker2->date()) : QString()},
        {QStringLiteral("禁止实时计时消费"), f->CheckBox6->isChecked() ? kYes : kNo},
        {QStringLiteral("积分消费"), f->CheckBox5->isChecked() ? kYes : kNo},
        {QStringLiteral("每消费"), core::kit::bufferMoney(f->Edit18->text(), true)},
        {QStringLiteral("积分"), core::kit::bufferNumber(f->Edit19->text())},
        {QStringLiteral("当前卡号总积分"), core::kit::bufferNumber(f->Label29->text())},
        {QStringLiteral("性别"), trimmed(f->ComboBox3->currentText())},
        {QStringLiteral("年龄"), core::kit::bufferNumber(f->Edit10->text())},
        {QStringLiteral("国籍"), trimmed(f->ComboBox4->currentText())},
        {QStringLiteral("职务"), trimmed(f->ComboBox6->currentText())},
        {QStringLiteral("生日"),
         f->CheckBox1->isChecked() ? platform::datetext::dateText(f->DateTimePicker1->date()) : QString()},
        {QStringLiteral("证件号"), trimmed(f->Edit5->text())},
        {QStringLiteral("公司"), trimmed(f->Edit11->text())},
        {QStringLiteral("住址"), trimmed(f->Edit14->text())},
        {QStringLiteral("手机"), trimmed(f->Edit13->text())},
        {QStringLiteral("电话"), trimmed(f->Edit7->text())},
        {QStringLiteral("传真"), trimmed(f->Edit12->text())},
        {QStringLiteral("Email"), trimmed(f->Edit15->text())},
        {QStringLiteral("备注"), trimmed(f->Edit8->text())},
    };
    // The templates read the buffer through the query left open on it.
    core::kit::fillReportBuffer(QStringLiteral("report_card_zl"), values);
}

// --- previous and next --------------------------------------------------------

void Tform_dorv_sk::BitBtn3Click()
{
    // The window clears, moves and shows again. At either end moveBy fails and the same card is
    // shown again from storage.
    ActclearExecute();
    if (m_list)
        m_list->moveBy(-1);
    ActdisplayExecute();
}

void Tform_dorv_sk::BitBtn4Click()
{
    ActclearExecute();
    if (m_list)
        m_list->moveBy(1);
    ActdisplayExecute();
}

void Tform_dorv_sk::BitBtn2Click()
{
    // Goes through closeEvent, which releases the main window.
    close();
}

// --- openers ----------------------------------------------------------------

namespace {

Tform_dorv_sk *newWindow(core::Services &services, std::unique_ptr<CardList> list)
{
    // The window is built, given its list, shown and filled with defaults, and only then do the
    // mode steps override those defaults.
    auto *window = new Tform_dorv_sk(services);
    window->setCardList(std::move(list));
    core::kit::showCentred(window);
    window->FormShow();
    return window;
}

// Runs an opener's steps; a window whose opening failed does not stay.
template <class Steps>
Tform_dorv_sk *openWindow(core::Services &services, std::unique_ptr<CardList> list, Steps steps)
{
    Tform_dorv_sk *window = newWindow(services, std::move(list));
    try {
        // A throwing step closes the window, which deletes itself, then rethrows to the caller's
        // guard.
        steps(window, window->form());
    } catch (...) {
        window->close();
        throw;
    }
    return window;
}

void showBrowseButtons(Ui::Tform_dorv_sk *f)
{
    f->BitBtn3->show();
    f->BitBtn4->show();
}

void showLockerControls(Ui::Tform_dorv_sk *f)
{
    f->CheckBox3->show();
    f->SpeedButton2->show();
}

} // namespace

Tform_dorv_sk *openCardSale(core::Services &services)
{
    // The managed sale has no list, so nothing is refreshed after a save.
    return openWindow(services, nullptr, [](Tform_dorv_sk *w, Ui::Tform_dorv_sk *f) {
        f->Edit1->setFocus();
        w->setWindowTitle(Tform_dorv_sk::SaleManageMode);
        w->lockMainWindow();
    });
}

Tform_dorv_sk *openCardSale(Tform_dorv_rl &list)
{
    return openWindow(list.services(), registerList(list), [](Tform_dorv_sk *w, Ui::Tform_dorv_sk *f) {
        f->Edit1->setFocus();
        w->setWindowTitle(Tform_dorv_sk::SaleMode);
        w->lockMainWindow();
    });
}

Tform_dorv_sk *openCardModify(Tform_dorv_rl &list)
{
    return openWindow(list.services(), registerList(list), [](Tform_dorv_sk *w, Ui::Tform_dorv_sk *f) {
        // The card is shown before the boxes are locked. Locking the balance also changes where
        // Enter goes from ComboBox7.
        w->ActdisplayExecute();
        for (QWidget *box : {static_cast<QWidget *>(f->Edit1), static_cast<QWidget *>(f->Edit2),
                             static_cast<QWidget *>(f->Edit16)})
            w->lockBox(box);
        f->ComboBox7->setFocus();
        w->setWindowTitle(Tform_dorv_sk::ModifyMode);
        showBrowseButtons(f);
        showLockerControls(f);
        w->lockMainWindow();
    });
}

Tform_dorv_sk *openCardModify(core::Services &services, const QString &cardNumber)
{
    // The managed modify does not lock the main window. The card number must be in Edit1 before
    // Actdiplay1Execute reads it.
    return openWindow(services, nullptr, [&](Tform_dorv_sk *w, Ui::Tform_dorv_sk *f) {
        w->lockBox(f->Edit2);
        w->lockBox(f->Edit1);
        f->Edit1->setText(cardNumber);
        showLockerControls(f);
        f->ComboBox7->setFocus();
        w->Actdiplay1Execute();
        w->setWindowTitle(Tform_dorv_sk::ModifyManageMode);
    });
}

Tform_dorv_sk *openCardDetail(Tform_dorv_rl &list)
{
    return openWindow(list.services(), registerList(list), [](Tform_dorv_sk *w, Ui::Tform_dorv_sk *f) {
        f->BitBtn1->hide();
        w->ActdisplayExecute();
        w->setWindowTitle(Tform_dorv_sk::DetailMode);
        showBrowseButtons(f);
        w->lockMainWindow();
    });
}

Tform_dorv_sk *openCardDetail(core::Services &services, std::unique_ptr<CardList> list)
{
    // Without a list or a current card, only the notice is shown and no window opens.
    if (!list || list->currentCardNumber().isEmpty()) {
        platform::dialogs().information(QStringLiteral("暂时没有磁卡记录可以浏览！"), kTip);
        return nullptr;
    }
    return openWindow(services, std::move(list), [](Tform_dorv_sk *w, Ui::Tform_dorv_sk *f) {
        f->BitBtn1->hide();
        w->ActdisplayExecute();
        w->lockBox(f->Edit1);
        w->lockBox(f->Edit2);
        w->setWindowTitle(Tform_dorv_sk::DetailMode);
        showBrowseButtons(f);
    });
}

// Gives the register its sale, modify and detail commands. The register's other command buttons
// stay disabled until their own handlers are set.
void registerCardSaleWindow(core::Services &services)
{
    using Command = Tform_dorv_rl::Command;
    Tform_dorv_rl::setHandler(services, Command::Sale, [](Tform_dorv_rl &list) { openCardSale(list); });
    Tform_dorv_rl::setHandler(services, Command::Modify, [](Tform_dorv_rl &list) { openCardModify(list); });
    Tform_dorv_rl::setHandler(services, Command::Detail, [](Tform_dorv_rl &list) { openCardDetail(list); });
}

} // namespace cards
