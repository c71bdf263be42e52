/*
 * Searches by one chosen field, a match operator and a typed value. openGoods fills in the six
 * goods fields and drops any caller search, so a goods search fills the data module's ADOhp
 * dataset and runs found on a hit. openSearch gives its own fields and a search callback instead.
 * Both show the dialog through showOver, which disables the opener until closeEvent re-enables it.
 */
#include "consumption/goods/form_gyscx.h"
#include "ui_form_gyscx.h"

#include "consumption/goods/goods.h"
#include "core/captionmode.h"
#include "core/form_data.h"
#include "core/windowkit.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/bordericons.h"

#include <QCloseEvent>

namespace consumption {

using platform::dialogs;

const QString Tform_gyscx::kGoodsSearch = QStringLiteral("商品查询");
const QString Tform_gyscx::kExchangeDetailSearch = QStringLiteral("积分兑换-出库信息详细查询");

Tform_gyscx::Tform_gyscx(core::Services &services, QWidget *parent)
    : QWidget(parent, platform::look::borderFlags(Qt::Window, platform::look::BorderIcon::SystemMenu))
    , m_services(services)
    , ui(std::make_unique<Ui::Tform_gyscx>())
{
    ui->setupUi(this);
    core::kit::prepareOperationWindow(this, {{}, {}, {ui->Edit1, ui->BitBtn1}, true});
    core::kit::connectButtons<Tform_gyscx>(this, {
        {ui->BitBtn1, &Tform_gyscx::BitBtn1Click},
        {ui->BitBtn2, &Tform_gyscx::BitBtn2Click},
    });
}

Tform_gyscx::~Tform_gyscx() = default;

void Tform_gyscx::openGoods(QWidget &opener, std::function<void()> found)
{
    ui->ComboBox1->clear();
    ui->ComboBox1->addItems({QStringLiteral("商品简名"), QStringLiteral("商品编码"), QStringLiteral("简名首字拼音"),
                             QStringLiteral("型号"), QStringLiteral("规格"), QStringLiteral("单位")});
    ui->ComboBox1->setCurrentIndex(0);
    // Clearing these sends BitBtn1Click down the goods path.
    m_fields.clear();
    m_search = {};
    m_found = std::move(found);
    showOver(opener, kGoodsSearch);
}

void Tform_gyscx::openSearch(QWidget &opener, const QString &caption, const QList<Field> &fields, Search search)
{
    ui->ComboBox1->clear();
    for (const Field &field : fields)
        ui->ComboBox1->addItem(field.caption);
    ui->ComboBox1->setCurrentIndex(0);
    m_fields = fields;
    m_search = std::move(search);
    m_found = {};
    showOver(opener, caption);
}

void Tform_gyscx::showOver(QWidget &opener, const QString &caption)
{
    core::CaptionMode::set(this, caption);
    m_opener = &opener;
    ui->Edit1->clear();
    core::kit::showCentred(this, &opener);
    raise();
    activateWindow();
    ui->Edit1->setFocus();
    opener.setEnabled(false);
}

void Tform_gyscx::BitBtn1Click()
{
    const QString value = ui->Edit1->text();
    if (value.isEmpty()) {
        dialogs().beep();
        dialogs().information(QStringLiteral("请录入要查找的内容！"));
        ui->Edit1->setFocus();
        return;
    }
    if (m_search) {
        const int chosen = ui->ComboBox1->currentIndex();
        // Guards against an empty field list, or no selection, where currentIndex is -1.
        if (chosen < 0 || chosen >= m_fields.size())
            return; // no field chosen
        // The second box decides the match: "=" passes true, and any other choice passes false.
        m_search(m_fields.at(chosen).column, ui->ComboBox2->currentText() == QStringLiteral("="), value);
        close();
        return;
    }
    // goods::searchColumn turns the chosen caption into a column name. Only the value is bound;
    // the column goes into the query text.
    const QString column = goods::searchColumn(ui->ComboBox1->currentText());
    if (column.isEmpty())
        return; // no goods field chosen
    QVariantMap binds;
    QString condition;
    // Only "like" gives a contains match, with the pattern from platform::db::likePattern read
    // with backslash as the escape. Any other choice means equality.
    if (ui->ComboBox2->currentText() == QStringLiteral("like")) {
        condition = column + QStringLiteral(" like :value escape '\\'");
        binds.insert(QStringLiteral(":value"), platform::db::likePattern(value));
    } else {
        condition = column + QStringLiteral(" = :value");
        binds.insert(QStringLiteral(":value"), value);
    }
    platform::db::LazyTableModel &list = core::dataModule().ADOhp;
    // Replaces the rows of the shared ADOhp dataset, so whatever reads it sees only the goods
    // found.
    list.setQuery(QStringLiteral("*"), goods::kTable + QStringLiteral(" where ") + condition, binds);
    if (list.rowCount() > 0) {
        // The opener is enabled and this dialog closed before found runs, so the callback runs
        // with the opener usable.
        if (m_opener)
            m_opener->setEnabled(true);
        close();
        if (m_found)
            m_found();
        return;
    }
    // With no rows, ADOhp keeps the empty result and the dialog stays open for another value.
    dialogs().beep();
    dialogs().information(QStringLiteral("没有你要查找的记录内容！"));
    ui->Edit1->setFocus();
}

void Tform_gyscx::BitBtn2Click()
{
    close();
}

void Tform_gyscx::closeEvent(QCloseEvent *event)
{
    if (m_opener)
        m_opener->setEnabled(true);
    QWidget::closeEvent(event);
}

} // namespace consumption
