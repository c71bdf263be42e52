#include "cards/form_dorv_plsk.h"
#include "ui_form_dorv_plsk.h"
#include "ui_form_dorv_sk.h"

#include "cards/form_dorv_rl.h"
#include "cards/ledger.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/look.h"
#include "platform/values/money.h"
#include "platform/values/password.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QSet>

namespace cards {

const QString Tform_dorv_plsk::BatchMode = QStringLiteral("批量售卡");
const QString Tform_dorv_plsk::BatchManageMode = QStringLiteral("批量售卡管理");

namespace {

const QString kTip = QStringLiteral("提示");
constexpr qint64 kHighest = 2147483647;

// Drops every typed character but the digits (Backspace included); editing
// and navigation keys pass.
class DigitsOnly : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Backspace)
                return true;
            const QString text = key->text();
            if (!text.isEmpty() && text.at(0).isPrint()) {
                for (const QChar c : text)
                    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                        return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Drops every typed key: the prefix is always one of the items.
class NoTyping : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent *>(event)->text();
        return !text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\b'));
    }
};

// A range number: digits only, 0 to 2147483647; anything else stops Save
// with the conversion notice before anything is written.
qint64 rangeNumber(const QString &text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw platform::ConversionError(QStringLiteral("【%1】不是有效的数字！").arg(text).toStdString());
    bool ok = false;
    const qint64 value = text.size() <= 18 ? text.toLongLong(&ok) : 0;
    if (!ok || value > kHighest) {
        // Leading zeros do not make a number too large.
        QString digits = text;
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        const qint64 stripped = digits.size() <= 18 ? digits.toLongLong(&ok) : 0;
        if (!ok || stripped > kHighest)
            throw platform::ConversionError(QStringLiteral("【%1】超出允许范围！").arg(text).toStdString());
        return stripped;
    }
    return value;
}

platform::db::Connection &connection()
{
    return core::dataModule().conn;
}

// How many numbers of the range one look-up of the numbers sold asks for.
constexpr qint64 kSoldLookupBlock = 2048;

// How long the work of a long batch goes on between two looks at its
// progress dialog's events: a 取消 or Esc is seen this soon after it is made,
// plus the one card under way.
constexpr qint64 kLookEveryMs = 50;

// The card numbers among `numbers` that a `card` row has already, matched as
// the card number column compares (without regard to case). The numbers
// travel as one bound JSON array.
QSet<QString> soldNumbers(platform::db::Connection &conn, const QStringList &numbers)
{
    const QStringList found = platform::db::columnTexts(
        conn,
        QStringLiteral("select n.value from json_each(:khs) n where exists (select 1 from card where kh = n.value)"),
        {{QStringLiteral(":khs"),
          QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(numbers)).toJson(QJsonDocument::Compact))}});
    return QSet<QString>(found.cbegin(), found.cend());
}

} // namespace

Tform_dorv_plsk::Tform_dorv_plsk(core::Services &services, QWidget *parent)
    : Tform_dorv_sk(services, parent)
    , range(std::make_unique<Ui::Tform_dorv_plsk>())
{
    setObjectName(QStringLiteral("form_dorv_plsk"));
    Ui::Tform_dorv_sk *f = form();
    auto *boxes = new QWidget(f->GroupBox1);
    range->setupUi(boxes);
    range->GroupBox9->setFlat(true);
    // The card number box stays hidden: Save writes each number into it in
    // turn, and every row, receipt and print of that card reads it there.
    f->Label1->hide();
    f->Edit1->hide();
    // The range takes a row of its own across the top of the group, so the
    // columns below keep their widths and the window fits a 1024-wide screen.
    if (auto *grid = qobject_cast<QGridLayout *>(f->GroupBox1->layout())) {
        struct Placed {
            QLayoutItem *item;
            int row, column, rows, columns;
        };
        QList<Placed> items;
        while (grid->count() > 0) {
            Placed p{};
            grid->getItemPosition(0, &p.row, &p.column, &p.rows, &p.columns);
            p.item = grid->takeAt(0);
            items << p;
        }
        const int columns = grid->columnCount();
        for (const Placed &p : items)
            grid->addItem(p.item, p.row + 1, p.column, p.rows, p.columns);
        grid->addWidget(boxes, 0, 0, 1, columns);
    }
    f->Label26->hide();
    f->Label29->hide();

    range->Edit21->installEventFilter(new DigitsOnly(range->Edit21));
    range->Edit20->installEventFilter(new DigitsOnly(range->Edit20));
    range->ComboBox9->installEventFilter(new NoTyping(range->ComboBox9));
    range->ComboBox9->setCurrentIndex(0);
    enterChain()->link(range->Edit21, range->Edit20);
    enterChain()->link(range->Edit20, f->Edit16);
}

Tform_dorv_plsk::~Tform_dorv_plsk() = default;

void Tform_dorv_plsk::FormShow()
{
    Tform_dorv_sk::FormShow();
    range->Edit21->clear();
    range->Edit20->clear();
}

QString Tform_dorv_plsk::receiptTitle() const
{
    return QStringLiteral("批量售卡记录");
}

QString Tform_dorv_plsk::cardNumber(qint64 number) const
{
    const QString prefix = range->ComboBox9->currentText();
    return (prefix == QStringLiteral("空") ? QString() : prefix) + QString::number(number);
}

void Tform_dorv_plsk::BitBtn1Click()
{
    auto refuse = [](QWidget *box, const QString &message) {
        box->setFocus();
        platform::dialogs().information(message, kTip);
    };
    const QString startText = range->Edit21->text();
    const QString endText = range->Edit20->text();
    if (startText.isEmpty())
        return refuse(range->Edit21, QStringLiteral("初始卡号不可以为空！"));
    if (endText.isEmpty())
        return refuse(range->Edit20, QStringLiteral("终止卡号不可以为空！"));
    const qint64 start = rangeNumber(startText);
    const qint64 end = rangeNumber(endText);
    if (end < start)
        return refuse(range->Edit20, QStringLiteral("开始卡号不可以大于终止卡号！"));
    const std::optional<SaleValues> values = readSaleValues();
    if (!values)
        return;
    const qint64 count = end - start + 1;
    if (!platform::dialogs().confirm(QStringLiteral("你确定要售出卡号从【%1】到【%2】的共【%3】张磁卡吗？")
                                         .arg(startText, endText, QString::number(count))))
        return;

    platform::db::Connection &conn = connection();
    const bool longBatch = count >= ProgressFrom;
    std::unique_ptr<QProgressDialog> progress;
    if (longBatch) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("正在销售磁卡..."), QStringLiteral("取消"), 0,
                                                     int(std::min<qint64>(count, kHighest)), this);
        progress->setWindowTitle(mode());
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
    }
    // The dialog's events (its 取消, Esc, paints) are looked at by the time
    // gone since the last look, not by a count of cards: a card may cost a
    // password hash or nothing at all. Asking the clock is cheap; a look at
    // the events is not, so it is made at most every kLookEveryMs.
    QElapsedTimer sinceLook;
    auto look = [&](qint64 done) {
        if (progress->value() != int(done))
            progress->setValue(int(done)); // a window-modal dialog processes the events here
        else
            QCoreApplication::processEvents();
        sinceLook.start(); // the work has its time however long the look took
    };
    auto goOn = [&](qint64 done) {
        if (!progress)
            return true;
        if (!sinceLook.isValid() || sinceLook.elapsed() >= kLookEveryMs)
            look(done);
        return !progress->wasCanceled();
    };

    // The numbers sold already are found before anything is written, each
    // with its notice, in order; they are looked up a block at a time.
    QSet<qint64> sold;
    QStringList block;
    QSet<QString> taken;
    for (qint64 i = 0; i < count; ++i) {
        if (!goOn(i))
            return;
        if (i % kSoldLookupBlock == 0) {
            block.clear();
            for (qint64 n = i; n < std::min(count, i + kSoldLookupBlock); ++n)
                block << cardNumber(start + n);
            taken = soldNumbers(conn, block);
        }
        const QString &kh = block.at(qsizetype(i % kSoldLookupBlock));
        if (taken.contains(kh)) {
            sold.insert(start + i);
            platform::dialogs().appMessage(
                QStringLiteral("注意：卡号【%1】的磁卡已被售出.系统将销售其它磁卡！").arg(kh));
        }
    }

    // The other numbers in order, each its own row with its own salted hash.
    QList<qint64> numbers;
    if (count - sold.size() > 0) {
        numbers.reserve(qsizetype(count - sold.size()));
        for (qint64 i = 0; i < count; ++i)
            if (!sold.contains(start + i))
                numbers.append(start + i);
    }
    // The salted hashes of a protected batch are made before the transaction
    // opens: they take their time with the progress dialog shown, and 取消
    // then leaves nothing written. The transaction itself runs no event loop,
    // so no timer's or window's write can join it and be undone with it.
    const QString password = form()->Edit6->text().trimmed();
    const bool hashEach = values->row.value(QStringLiteral("pz2")).toString() == QStringLiteral("是");
    if (progress) {
        progress->setMaximum(int(std::min<qint64>(numbers.size(), kHighest)));
        progress->setValue(0);
    }
    QStringList hashes;
    if (hashEach)
        hashes.reserve(numbers.size());
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (!goOn(i))
            return;
        if (hashEach)
            hashes.append(platform::password::hash(password));
    }
    // A 取消 made since the last look ends the batch all the same.
    if (progress) {
        QCoreApplication::processEvents();
        if (progress->wasCanceled())
            return;
    }
    progress.reset();
    auto cardAt = [&](qint64 i) {
        QVariantMap row = values->row;
        const QString kh = cardNumber(numbers.at(qsizetype(i)));
        row.insert(QStringLiteral("kh"), kh);
        row.insert(QStringLiteral("pic"), kh + QStringLiteral(".jpg"));
        row.insert(QStringLiteral("skje"), values->skje.toDatabase());
        row.insert(QStringLiteral("je"), values->je.toDatabase());
        if (hashEach)
            row.insert(QStringLiteral("mm"), hashes.at(qsizetype(i)));
        return row;
    };
    try {
        writeBatchSale(conn, numbers.size(), cardAt, form()->Edit2->text(), core::currentOperatorName());
    } catch (const CardRefused &refused) {
        platform::dialogs().information(refused.notice(), kTip);
        return;
    }

    // The cards are stored: photos and prints follow, card by card. A step
    // that fails says that the cards are saved and what was not done; the
    // photo that cannot be stored for one card is not tried for the next.
    // Without a photo chosen and without a print there is nothing to do for
    // each card: the number box only ends on the last card sold.
    bool photos = photoChosen();
    if (photos || form()->CheckBox4->isChecked()) {
        for (const qint64 number : numbers) {
            const QString kh = cardNumber(number);
            form()->Edit1->setText(kh);
            if (photos)
                photos = platform::guardedAfterSaving([&] { storePhoto(kh); }, kPhotoNotStored);
            printAfterSaving();
        }
    } else if (!numbers.isEmpty()) {
        form()->Edit1->setText(cardNumber(numbers.last()));
    }
    if (cardList())
        platform::guardedAfterSaving([this] { cardList()->refresh(); }, kListNotRefreshed);
    platform::dialogs().appMessage(QStringLiteral("此次总共销售出【%1】张磁卡！").arg(numbers.size()));
}

// --- openers ----------------------------------------------------------------

namespace {

Tform_dorv_plsk *openBatch(core::Services &services, std::unique_ptr<CardList> list, const QString &mode)
{
    auto *window = new Tform_dorv_plsk(services);
    window->setCardList(std::move(list));
    try {
        core::kit::showCentred(window);
        window->FormShow();
        window->rangeForm()->Edit21->setFocus();
        window->setWindowTitle(mode);
        window->lockMainWindow();
    } catch (...) {
        window->close();
        throw;
    }
    return window;
}

} // namespace

Tform_dorv_plsk *Tform_dorv_plsk::open(core::Services &services)
{
    return openBatch(services, nullptr, BatchManageMode);
}

Tform_dorv_plsk *Tform_dorv_plsk::open(Tform_dorv_rl &cardRegister)
{
    return openBatch(cardRegister.services(), registerList(cardRegister), BatchMode);
}

void Tform_dorv_plsk::installRegisterCommand(core::Services &services)
{
    Tform_dorv_rl::setHandler(services, Tform_dorv_rl::Command::BatchSale,
                              [](Tform_dorv_rl &r) { open(r); });
    if (core::Tform_main *m = services.mainWindow()) {
        core::Services *s = &services;
        m->registerCommand(QStringLiteral("N39"), [m, s] {
            Tform_dorv_plsk *window = open(*s);
            m->recordUse(QStringLiteral("N39"));
            window->activateWindow();
        });
    }
}

} // namespace cards
