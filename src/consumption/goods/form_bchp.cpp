/*
 * Edits one row of 货品信息表 in a dialog whose caption is its mode. open() remembers the goods list,
 * empties the boxes, ties each box to its column through limitToColumns, loads the row for bm
 * unless adding, reloads the category names and disables the list until closeEvent re-enables it.
 * Saving reads the mode back from the caption, checks the required boxes and the lengths, converts
 * prices and points, then adds or modifies through goods and runs saved.
 */
#include "consumption/goods/form_bchp.h"
#include "ui_form_bchp.h"

#include "consumption/goods/form_hplb_lb.h"
#include "consumption/goods/goods.h"
#include "core/captionmode.h"
#include "core/form_data.h"
#include "core/windowkit.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/look.h"
#include "platform/values/money.h"
#include "platform/ui/bordericons.h"

#include <QCloseEvent>

namespace consumption {

using platform::dialogs;
using platform::Money;

const QString Tform_bchp::kAdd = QStringLiteral("添加商品资料");
const QString Tform_bchp::kModify = QStringLiteral("修改商品资料");
const QString Tform_bchp::kDetails = QStringLiteral("详细资料");

namespace {

// A price as the record shows it: two decimals, no zero before the point
// (".50", "12.00").
QString priceText(const QVariant &value)
{
    // A null price gives an empty box. For example "0.50" becomes ".50", "-0.50" becomes "-.50",
    // and "12.00" stays as it is.
    if (value.isNull())
        return {};
    QString text = Money::fromDatabase(value).toText2();
    if (text.startsWith(QStringLiteral("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QStringLiteral("-0.")))
        text.remove(1, 1);
    return text;
}

// A box's number, converted (the standard conversion notice for a text
// that is not one); null for an empty box.
QVariant price(const QLineEdit *box)
{
    // Spaces around the number are dropped first, so a box holding only spaces also gives null.
    const QString text = box->text().trimmed();
    return text.isEmpty() ? QVariant() : Money::fromText(text).toDatabase();
}

} // namespace

Tform_bchp::Tform_bchp(core::Services &services, QWidget *parent)
    : QWidget(parent, platform::look::borderFlags(Qt::Window, platform::look::BorderIcon::SystemMenu))
    , m_services(services)
    , ui(std::make_unique<Ui::Tform_bchp>())
{
    ui->setupUi(this);
    core::kit::prepareOperationWindow(
        this, {{ui->Edit6, ui->Edit7, ui->Edit8},
               {},
               {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit9, ui->Edit6, ui->Edit7,
                ui->ComboBox3, ui->Edit8, ui->Edit10, ui->BitBtn1},
               true});
    core::kit::connectButtons<Tform_bchp>(this, {
        {ui->BitBtn1, &Tform_bchp::BitBtn1Click},
        {ui->BitBtn2, &Tform_bchp::BitBtn2Click},
        {ui->SpeedButton2, &Tform_bchp::SpeedButton2Click},
    });
    // Both price boxes are checked on every change, inside platform::guarded, so a text that is
    // not a number is caught while it is typed.
    for (QLineEdit *box : {ui->Edit6, ui->Edit7})
        connect(box, &QLineEdit::textChanged, this, [this, box] { platform::guarded([this, box] { priceChanged(box); }); });
    // Choosing a category moves on to the points.
    connect(ui->ComboBox3, &QComboBox::activated, this, [this] { ui->Edit8->setFocus(); });
}

Tform_bchp::~Tform_bchp() = default;

void Tform_bchp::emptyBoxes()
{
    for (QLineEdit *box : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit9, ui->Edit6, ui->Edit7,
                           ui->Edit8, ui->Edit10})
        box->clear();
    ui->ComboBox3->setEditText(QString());
}

void Tform_bchp::fillCategories()
{
    // clear() would also drop the edit text, so the typed or loaded category is saved and put back
    // after the names are reloaded.
    const QString typed = ui->ComboBox3->currentText();
    ui->ComboBox3->clear();
    ui->ComboBox3->addItems(goods::categoryNames(core::dataModule().conn));
    ui->ComboBox3->setEditText(typed);
}

void Tform_bchp::open(QWidget &list, const QString &mode, const QString &bm, const QString &category)
{
    // Held in a QPointer, so closeEvent re-enables the list only while it still exists.
    m_list = &list;
    emptyBoxes();
    core::kit::limitToColumns(core::dataModule().conn, QStringLiteral("货品信息表"),
                              {{ui->Edit1, QStringLiteral("bm")},
                               {ui->Edit2, QStringLiteral("jm")},
                               {ui->Edit3, QStringLiteral("qm")},
                               {ui->Edit4, QStringLiteral("xh")},
                               {ui->Edit5, QStringLiteral("gg")},
                               {ui->Edit9, QStringLiteral("dw")},
                               {ui->ComboBox3, QStringLiteral("sslb")},
                               {ui->Edit10, QStringLiteral("bz")}});
    core::CaptionMode::set(this, mode);
    // Save is hidden only in details mode, and the code box is editable only when adding;
    // closeEvent restores both for the next opening.
    ui->BitBtn1->setVisible(mode != kDetails);
    ui->Edit1->setEnabled(mode == kAdd);
    if (mode == kAdd) {
        ui->ComboBox3->setEditText(category);
    } else {
        // Modify and details read the stored row with code bm, and fill every box from its column,
        // the prices through priceText and a null dhjf as an empty box.
        const QVariantMap row = platform::db::firstRow(core::dataModule().conn,
                                                       QStringLiteral("select * from 货品信息表 where bm = :bm"),
                                                       {{QStringLiteral(":bm"), bm}});
        auto text = [&row](const char *column) { return platform::db::textOf(row.value(QString::fromLatin1(column))); };
        ui->Edit1->setText(text("bm"));
        ui->Edit2->setText(text("jm"));
        ui->Edit3->setText(text("qm"));
        ui->Edit4->setText(text("xh"));
        ui->Edit5->setText(text("gg"));
        ui->Edit9->setText(text("dw"));
        ui->Edit6->setText(priceText(row.value(QStringLiteral("dj"))));
        ui->Edit7->setText(priceText(row.value(QStringLiteral("rbdj"))));
        const QVariant points = row.value(QStringLiteral("dhjf"));
        ui->Edit8->setText(points.isNull() ? QString() : platform::plainNumberText(points.toDouble()));
        ui->Edit10->setText(text("bz"));
        ui->ComboBox3->setEditText(text("sslb"));
    }
    // Runs after the boxes are filled, so the loaded or given category text survives the refill.
    fillCategories();
    core::kit::showCentred(this, &list);
    raise();
    activateWindow();
    // The list is disabled only once this dialog is shown. Focus then goes to the code box when
    // adding, and otherwise to the short name, because the code box is disabled.
    list.setEnabled(false);
    (mode == kAdd ? ui->Edit1 : ui->Edit2)->setFocus();
}

void Tform_bchp::priceChanged(QLineEdit *box)
{
    const QString text = box->text();
    // An empty box is allowed. This also keeps the clear() below, which fires another change, from
    // repeating the notice.
    if (text.isEmpty())
        return;
    bool ok = false;
    text.toDouble(&ok);
    if (ok)
        return;
    dialogs().beep();
    dialogs().information(QStringLiteral("价格为非法数字！"));
    box->clear();
    box->setFocus();
}

void Tform_bchp::BitBtn1Click()
{
    const bool adding = core::CaptionMode::is(this, kAdd);
    if (!adding && !core::CaptionMode::is(this, kModify))
        return; // the details save nothing
    // The lambda returns nothing, so each check can return through it. The first empty required
    // box, checked in the order code, short name, points, gets the notice and the focus.
    auto refuse = [](const QString &text, QWidget *box) {
        dialogs().beep();
        dialogs().information(text);
        box->setFocus();
    };
    if (ui->Edit1->text().isEmpty())
        return refuse(QStringLiteral("商品编码不可为空！"), ui->Edit1);
    if (ui->Edit2->text().isEmpty())
        return refuse(QStringLiteral("商品简名不可为空！"), ui->Edit2);
    if (ui->Edit8->text().isEmpty())
        return refuse(QStringLiteral("兑换积分不可为空！"), ui->Edit8);

    goods::Record r;
    r.bm = ui->Edit1->text();
    r.jm = ui->Edit2->text();
    r.qm = ui->Edit3->text();
    r.xh = ui->Edit4->text();
    r.gg = ui->Edit5->text();
    r.dw = ui->Edit9->text();
    r.sslb = ui->ComboBox3->currentText();
    r.bz = ui->Edit10->text();
    // Lengths are checked before anything is converted or written. A non-empty text from
    // goods::tooLong is the notice shown.
    const QString tooLong = goods::tooLong(r);
    if (!tooLong.isEmpty()) {
        dialogs().beep();
        dialogs().information(tooLong);
        return;
    }
    // Converted before anything is written: a text that is not a number
    // stops here with the conversion notice.
    r.dj = price(ui->Edit6);
    r.rbdj = price(ui->Edit7);
    r.dhjf = platform::parseNumber(ui->Edit8->text().trimmed());

    platform::db::Connection &conn = core::dataModule().conn;
    if (adding) {
        // When goods::add returns false, the boxes keep what was typed, so the code or short name
        // can be changed and saved again.
        if (!goods::add(conn, r)) {
            dialogs().beep();
            dialogs().information(
                QStringLiteral("商品编码相同的商品记录已经存在，或者商品简名相同的商品记录已经存在！"));
            return;
        }
        dialogs().information(QStringLiteral("商品资料添加成功！"));
        if (saved)
            saved();
        // When adding, the dialog stays open with empty boxes for the next item, and the category
        // text is emptied too.
        emptyBoxes();
        ui->Edit1->setFocus();
        return;
    }
    // Modifying closes the dialog after the notice and saved, and closing re-enables the list
    // through closeEvent.
    goods::modify(conn, r);
    dialogs().information(QStringLiteral("商品资料修改成功！"));
    if (saved)
        saved();
    close();
}

void Tform_bchp::BitBtn2Click()
{
    close();
}

void Tform_bchp::SpeedButton2Click()
{
    // The category window of this pick goes when it closes.
    auto *categories = new Tform_hplb_lb(m_services);
    categories->setAttribute(Qt::WA_DeleteOnClose, true);
    // The category window is the context object of this connection, so the connection is dropped
    // if that window closes and deletes itself first. It is never deleted twice.
    connect(this, &QObject::destroyed, categories, [categories] { delete categories; });
    m_categories = categories;
    // The pick writes the chosen category into the box and re-enables this dialog.
    categories->openPick(*this, [this](const QString &category) {
        ui->ComboBox3->setEditText(category);
        setEnabled(true);
    });
}

void Tform_bchp::closeEvent(QCloseEvent *event)
{
    ui->BitBtn1->setVisible(true);
    ui->Edit1->setEnabled(true);
    if (m_list)
        m_list->setEnabled(true);
    QWidget::closeEvent(event);
}

} // namespace consumption
