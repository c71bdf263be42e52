/*
 * Edits the single row of 系统信息表 through four line boxes and one memo. FormShow empties the boxes,
 * limits each one to its column's width, then fills it from the stored row if that row exists.
 * Saving writes only the boxes that hold text, posts the row, confirms, and refreshes ADOksmc.
 */
#include "core/settings/form_xtxx.h"
#include "ui_form_xtxx.h"

#include "core/form_data.h"
#include "core/windowkit.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/look.h"

#include <QPlainTextEdit>

namespace core {

namespace {
const QString kTable = QStringLiteral("系统信息表");
}

Tform_xtxx::Tform_xtxx(Services &services)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::Tform_xtxx>())
    , m_services(services)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_xtxx"));
    resize(QSize(445, 289).expandedTo(sizeHint()));
    kit::OperationWindow boxes;
    boxes.enterChain = {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Memo1};
    kit::prepareOperationWindow(this, boxes);
    kit::connectButtons(this, {{ui->BitBtn1, &Tform_xtxx::BitBtn1Click}, {ui->BitBtn2, &Tform_xtxx::BitBtn2Click}});
}

Tform_xtxx::~Tform_xtxx() = default;

void Tform_xtxx::FormShow()
{
    for (QLineEdit *box : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4})
        box->clear();
    ui->Memo1->clear();
    kit::limitToColumns(dataModule().conn, kTable,
                        {{ui->Edit1, QStringLiteral("ksmc")},
                         {ui->Edit2, QStringLiteral("tel")},
                         {ui->Edit3, QStringLiteral("fax")},
                         {ui->Edit4, QStringLiteral("dz")},
                         {ui->Memo1, QStringLiteral("bz")}});
    platform::db::RowBuffer row(dataModule().conn, kTable);
    // With no stored row yet, the boxes stay empty.
    if (row.isNew())
        return;
    // A generic lambda: the memo needs setPlainText and the line boxes need setText; an empty
    // column leaves its box cleared.
    const auto take = [&row](const QString &column, auto *box) {
        const QString text = row.asString(column);
        if (!text.isEmpty()) {
            if constexpr (std::is_same_v<std::remove_pointer_t<decltype(box)>, QPlainTextEdit>)
                box->setPlainText(text);
            else
                box->setText(text);
        }
    };
    take(QStringLiteral("ksmc"), ui->Edit1);
    take(QStringLiteral("tel"), ui->Edit2);
    take(QStringLiteral("fax"), ui->Edit3);
    take(QStringLiteral("dz"), ui->Edit4);
    take(QStringLiteral("bz"), ui->Memo1);
}

void Tform_xtxx::BitBtn1Click()
{
    TForm_data &data = dataModule();
    platform::db::RowBuffer row(data.conn, kTable);
    const QList<std::pair<QString, QString>> values{
        {QStringLiteral("ksmc"), ui->Edit1->text()}, {QStringLiteral("tel"), ui->Edit2->text()},
        {QStringLiteral("fax"), ui->Edit3->text()},  {QStringLiteral("dz"), ui->Edit4->text()},
        {QStringLiteral("bz"), ui->Memo1->toPlainText()},
    };
    // An emptied box leaves its stored value.
    for (const auto &[column, text] : values)
        if (!text.isEmpty())
            row.setValue(column, text);
    row.post();
    // Shown once post() has returned.
    platform::dialogs().information(QStringLiteral("系统信息已成功保存！"));
    // The reports print the row as it is now.
    data.ADOksmc.refresh();
}

void Tform_xtxx::BitBtn2Click()
{
    close();
}

} // namespace core
