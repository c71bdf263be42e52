/*
 * Two operator dialogs share one refusal helper. Tform_xzyh adds an operator after checking, in
 * order, that the name is present, no longer than operators::NameWidth, confirmed by two equal
 * passwords and not already used. Tform_yhkl changes the current operator's password after
 * checking that the record exists, the old password matches and the two new entries agree. Both
 * hand the database work to the operators module over the data module's connection.
 */
#include "core/operators/form_xzyh.h"
#include "ui_form_xzyh.h"
#include "ui_form_yhkl.h"

#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/operators/operators.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/look.h"
#include "platform/ui/bordericons.h"

namespace core {

namespace {

const QString kHint = QStringLiteral("提示");

// It beeps, shows the text under the kHint caption, then puts the focus on the box to correct.
// Callers return its void result to stop at the first failed check.
void refuse(const QString &text, QWidget *focus)
{
    platform::dialogs().beep();
    platform::dialogs().information(text, kHint);
    focus->setFocus();
}

Qt::WindowFlags dialogFlags()
{
    return platform::look::borderFlags(Qt::Dialog, platform::look::BorderIcon::SystemMenu);
}

} // namespace

// --- Tform_xzyh -------------------------------------------------------------------

Tform_xzyh::Tform_xzyh(Services &services)
    : QDialog(nullptr, dialogFlags()), ui(std::make_unique<Ui::Tform_xzyh>()), m_services(services)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_xzyh"));
    // Return moves through name, password and confirmation, then to the OK button.
    kit::prepareOperationWindow(this, {.numberBoxes = {},
                                       .passwordBoxes = {},
                                       .enterChain = {ui->Edit1, ui->Edit2, ui->Edit3, ui->BitBtn1}});
    for (QLineEdit *box : {ui->Edit2, ui->Edit3}) {
        box->setEchoMode(QLineEdit::Password);
        // Each password character is drawn as '*' (code 42).
        box->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
        operators::applyNumberRule(box);
    }
    // The name takes its column's width; the narrower rights table is
    // guarded by the refusal of a name too long.
    kit::limitToColumns(dataModule().conn, QStringLiteral("yhzl"), {{ui->Edit1, QStringLiteral("yhmc")}});
    kit::connectButtons(this, {{ui->BitBtn1, &Tform_xzyh::BitBtn1Click}, {ui->BitBtn2, &Tform_xzyh::BitBtn2Click}});
}

Tform_xzyh::~Tform_xzyh() = default;

void Tform_xzyh::BitBtn1Click()
{
    const QString name = ui->Edit1->text();
    if (name.isEmpty())
        return refuse(QStringLiteral("用户名称不可为空"), ui->Edit1);
    if (name.size() > operators::NameWidth)
        return refuse(QStringLiteral("用户名称不可超过20个字"), ui->Edit1);
    if (ui->Edit2->text() != ui->Edit3->text())
        return refuse(QStringLiteral("口令校验错误，两次口令不一样"), ui->Edit2);
    // The database is queried for a duplicate name only after all the local checks have passed.
    auto &conn = dataModule().conn;
    if (operators::exists(conn, name))
        return refuse(QStringLiteral("此用户名已经存在，请录入另一个名称"), ui->Edit1);
    // Any exception from the insert is reported as a failed add. The boxes keep their text, so the
    // entry can be retried.
    try {
        operators::add(conn, name, ui->Edit2->text());
    } catch (...) {
        platform::dialogs().beep();
        platform::dialogs().error(QStringLiteral("新用户添加失败"), QStringLiteral("警告"));
        return;
    }
    platform::dialogs().information(QStringLiteral("新用户添加成功!"), kHint);
    // After a success the boxes are emptied and the window stays open for the next operator.
    ui->Edit1->clear();
    ui->Edit2->clear();
    ui->Edit3->clear();
    ui->Edit1->setFocus();
}

void Tform_xzyh::BitBtn2Click()
{
    close();
}

// --- Tform_yhkl -------------------------------------------------------------------

Tform_yhkl::Tform_yhkl(Services &services)
    : QDialog(nullptr, dialogFlags()), ui(std::make_unique<Ui::Tform_yhkl>()), m_services(services)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_yhkl"));
    kit::prepareOperationWindow(this, {.numberBoxes = {},
                                       .passwordBoxes = {ui->Edit1, ui->Edit2, ui->Edit3},
                                       .enterChain = {ui->Edit1, ui->Edit2, ui->Edit3, ui->BitBtn1}});
    for (QLineEdit *box : {ui->Edit1, ui->Edit2, ui->Edit3})
        operators::applyNumberRule(box);
    kit::connectButtons(this, {{ui->BitBtn1, &Tform_yhkl::BitBtn1Click}, {ui->BitBtn2, &Tform_yhkl::BitBtn2Click}});
    // The constructor calls FormShow, so the three boxes start empty.
    FormShow();
}

Tform_yhkl::~Tform_yhkl() = default;

void Tform_yhkl::FormShow()
{
    ui->Edit1->clear();
    ui->Edit2->clear();
    ui->Edit3->clear();
}

void Tform_yhkl::BitBtn1Click()
{
    auto &conn = dataModule().conn;
    // The name is the logged-in operator's. A missing record is refused before any password check.
    const QString name = currentOperatorName();
    if (!operators::exists(conn, name)) {
        platform::dialogs().beep();
        platform::dialogs().information(QStringLiteral("当前操作员记录不存在，无法修改口令！"), kHint);
        return;
    }
    if (!operators::passwordMatches(conn, name, ui->Edit1->text()))
        return refuse(QStringLiteral("录入旧口令错误"), ui->Edit1);
    if (ui->Edit2->text() != ui->Edit3->text())
        return refuse(QStringLiteral("口令校验错误，两次录入口令不一样!"), ui->Edit2);
    // A false result shows the same message as a missing record at the start.
    if (!operators::changePassword(conn, name, ui->Edit2->text())) {
        platform::dialogs().beep();
        platform::dialogs().information(QStringLiteral("当前操作员记录不存在，无法修改口令！"), kHint);
        return;
    }
    platform::dialogs().beep();
    platform::dialogs().information(QStringLiteral("用户口令修改成功，请记住当前的口令!"), kHint);
    // This window closes on success, unlike the add window, which stays open.
    close();
}

void Tform_yhkl::BitBtn2Click()
{
    close();
}

} // namespace core
