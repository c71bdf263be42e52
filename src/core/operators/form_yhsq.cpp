/*
 * Edits the rights of one operator at a time. A name counts as chosen only when it is picked from
 * the list, and m_chosen holds it; typing clears it, disables 授权 and 删除 and empties every box. A
 * pick fills the boxes from operators::heldCodes, or ticks all of them for
 * operators::SuperOperator, whose rights cannot be granted or deleted here. Granting writes the
 * state of every code in codes() at once. Deleting asks a question first, then shows a password
 * group whose confirm removes the operator and reloads the window through FormShow.
 */
#include "core/operators/form_yhsq.h"
#include "ui_form_yhsq.h"

#include "core/form_data.h"
#include "core/operators/operators.h"
#include "core/ownerwindowlock.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/look.h"
#include "platform/ui/bordericons.h"

#include <QCheckBox>
#include <QLineEdit>

namespace core {

namespace {

const QString kGrantHint = QStringLiteral("授权提示");

} // namespace

Tform_yhsq::Tform_yhsq(Services &services)
    : QDialog(nullptr, platform::look::borderFlags(Qt::Dialog, platform::look::BorderIcon::SystemMenu))
    , ui(std::make_unique<Ui::Tform_yhsq>())
    , m_services(services)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_yhsq"));
    platform::look::applyBackground(this);
    ui->Edit1->setEchoMode(QLineEdit::Password);
    ui->Edit1->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    operators::applyNumberRule(ui->Edit1);
    kit::connectButtons(this, {{ui->BitBtn1, &Tform_yhsq::BitBtn1Click},
                               {ui->BitBtn2, &Tform_yhsq::BitBtn2Click},
                               {ui->BitBtn3, &Tform_yhsq::BitBtn3Click},
                               {ui->BitBtn4, &Tform_yhsq::BitBtn4Click},
                               {ui->BitBtn5, &Tform_yhsq::BitBtn5Click},
                               {ui->BitBtn6, &Tform_yhsq::BitBtn6Click}});
    const QList<QPushButton *> tabButtons{ui->Button1, ui->Button2, ui->Button3, ui->Button4,
                                          ui->Button5, ui->Button6, ui->Button7, ui->Button8};
    for (int i = 0; i < tabButtons.size(); ++i)
        kit::connectButtons(this, {{tabButtons[i], [this, i] { selectTab(i / 2, i % 2 == 0); }}});
    // Only a name picked from the list chooses an operator; typing chooses none.
    // Return in the name box neither adds the typed text to the list nor
    // chooses it: only a name of the list is chosen.
    ui->ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    connect(ui->ComboBox1, &QComboBox::activated, this, [this] { platform::guarded([this] { ComboBox1Change(); }); });
    // textEdited fires only for the user's typing, not for setEditText, so the resets in FormShow
    // and BitBtn2Click do not run this.
    connect(ui->ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this] {
        m_chosen.clear();
        ui->BitBtn1->setEnabled(false);
        ui->BitBtn3->setEnabled(false);
        ui->GroupBox2->hide();
        clearBoxes();
    });
    FormShow();
}

Tform_yhsq::~Tform_yhsq() = default;

// Each code is looked up through box(), so it must match the object name of a check box in this
// window. The list fixes which rights heldCodes is asked about and which rights grant writes.
QStringList Tform_yhsq::codes()
{
    return {QStringLiteral("n25"), QStringLiteral("n4"),   QStringLiteral("n33"),  QStringLiteral("n35"),
            QStringLiteral("n34"), QStringLiteral("n36"),  QStringLiteral("n37"),  QStringLiteral("n42"),
            QStringLiteral("n3"),  QStringLiteral("n38"),  QStringLiteral("n39"),  QStringLiteral("n47"),
            QStringLiteral("n50"), QStringLiteral("n53"),  QStringLiteral("n54"),  QStringLiteral("n5"),
            QStringLiteral("n7"),  QStringLiteral("n8"),   QStringLiteral("n9"),   QStringLiteral("n52"),
            QStringLiteral("n43"), QStringLiteral("n13"),  QStringLiteral("n49"),  QStringLiteral("n55"),
            QStringLiteral("n56"), QStringLiteral("n15"),  QStringLiteral("n16"),  QStringLiteral("n17"),
            QStringLiteral("n44"), QStringLiteral("n20"),  QStringLiteral("n46"),  QStringLiteral("n23"),
            QStringLiteral("n26"), QStringLiteral("n21"),  QStringLiteral("n31"),  QStringLiteral("n24"),
            QStringLiteral("n48"), QStringLiteral("n57"),  QStringLiteral("n58"),  QStringLiteral("n60"),
            QStringLiteral("n66"), QStringLiteral("n008"), QStringLiteral("n001"), QStringLiteral("n002"),
            QStringLiteral("n003"), QStringLiteral("n004"), QStringLiteral("n005"), QStringLiteral("n006"),
            QStringLiteral("n007")};
}

QCheckBox *Tform_yhsq::box(const QString &code) const
{
    // The search covers every check box of the window, whatever its tab, and ignores case. It
    // gives null when no name matches.
    for (QCheckBox *b : findChildren<QCheckBox *>())
        if (b->objectName().compare(code, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

QList<QCheckBox *> Tform_yhsq::tabBoxes(int tab) const
{
    QWidget *page = ui->PageControl1->widget(tab);
    // A tab with no page gives an empty list, so selectTab then changes nothing.
    return page ? page->findChildren<QCheckBox *>() : QList<QCheckBox *>{};
}

void Tform_yhsq::clearBoxes()
{
    for (QCheckBox *b : findChildren<QCheckBox *>())
        b->setChecked(false);
}

void Tform_yhsq::selectTab(int tab, bool ticked)
{
    for (QCheckBox *b : tabBoxes(tab))
        b->setChecked(ticked);
}

void Tform_yhsq::FormShow()
{
    setWindowTitle(QStringLiteral("用户授权"));
    try {
        const QStringList names = operators::names(dataModule().conn);
        // No signal of the list fires while it is refilled and emptied, so none of this counts as
        // a pick.
        const QSignalBlocker blocker(ui->ComboBox1);
        ui->ComboBox1->clear();
        ui->ComboBox1->addItems(names);
        ui->ComboBox1->setCurrentIndex(-1);
        ui->ComboBox1->setEditText(QString());
        clearBoxes();
        m_chosen.clear();
        ui->BitBtn1->setEnabled(false);
        ui->BitBtn3->setEnabled(false);
        ui->GroupBox2->hide();
    } catch (...) {
        platform::dialogs().beep();
        platform::dialogs().error(QStringLiteral("系统无法预知的错误！！"), QStringLiteral("错误"));
        OwnerWindowLock::release(this);
    }
}

void Tform_yhsq::ComboBox1Change()
{
    const int index = ui->ComboBox1->currentIndex();
    // A name is chosen only when the edit text equals the item at the current index. Example:
    // picking the third item "abc" gives index 2 and text "abc", so m_chosen = "abc". A text that
    // differs from that item chooses nothing.
    m_chosen = index >= 0 && ui->ComboBox1->itemText(index) == ui->ComboBox1->currentText()
                   ? ui->ComboBox1->currentText()
                   : QString();
    ui->GroupBox2->hide();
    clearBoxes();
    if (m_chosen.isEmpty()) {
        ui->BitBtn1->setEnabled(false);
        ui->BitBtn3->setEnabled(false);
        return;
    }
    // The super operator's boxes are all ticked for display only, while 授权 and 删除 stay disabled.
    if (m_chosen == operators::SuperOperator) {
        ui->BitBtn1->setEnabled(false);
        ui->BitBtn3->setEnabled(false);
        for (QCheckBox *b : findChildren<QCheckBox *>())
            b->setChecked(true);
        return;
    }
    ui->BitBtn1->setEnabled(true);
    ui->BitBtn3->setEnabled(true);
    try {
        // The boxes were cleared above, so only the codes that heldCodes returns end up ticked. A
        // failure partway leaves a partial display, followed by a warning.
        for (const QString &code : operators::heldCodes(dataModule().conn, m_chosen, codes()))
            box(code)->setChecked(true);
    } catch (...) {
        platform::dialogs().beep();
        platform::dialogs().warning(QStringLiteral("用户权限显示错误。"));
    }
}

void Tform_yhsq::BitBtn1Click()
{
    // This is checked again even though the button is disabled in these cases, because the public
    // method can also be called without the button.
    if (m_chosen.isEmpty() || m_chosen == operators::SuperOperator) {
        platform::dialogs().beep();
        platform::dialogs().information(QStringLiteral("请选择要授权的客户名称"), kGrantHint);
        ui->ComboBox1->setFocus();
        return;
    }
    QHash<QString, bool> rights;
    // Every code gets an entry, ticked or not, so grant receives all 49 rights rather than only
    // the changes.
    for (const QString &code : codes())
        rights.insert(code, box(code)->isChecked());
    try {
        operators::grant(dataModule().conn, m_chosen, rights);
    } catch (...) {
        platform::dialogs().beep();
        platform::dialogs().error(QStringLiteral("给用户授权出错，请重新授权"), kGrantHint);
        ui->ComboBox1->setFocus();
        return;
    }
    platform::dialogs().beep();
    platform::dialogs().information(QStringLiteral("此用户已成功被授权!"), kGrantHint);
}

void Tform_yhsq::BitBtn2Click()
{
    ui->BitBtn1->setEnabled(false);
    ui->BitBtn3->setEnabled(false);
    ui->GroupBox2->hide();
    // With signals blocked, clearing the selection does not run ComboBox1Change.
    const QSignalBlocker blocker(ui->ComboBox1);
    ui->ComboBox1->setCurrentIndex(-1);
    ui->ComboBox1->setEditText(QString());
    m_chosen.clear();
    clearBoxes();
}

void Tform_yhsq::BitBtn3Click()
{
    if (m_chosen.isEmpty() || m_chosen == operators::SuperOperator)
        return;
    // The password box is emptied before the question, so an earlier entry cannot carry over.
    // Answering No leaves the group hidden.
    ui->Edit1->clear();
    platform::dialogs().beep();
    if (!platform::dialogs().question(QStringLiteral("你确定要删除此用户信息吗?"), QStringLiteral("询问")))
        return;
    ui->PageControl1->setCurrentIndex(0);
    ui->GroupBox2->show();
    ui->Edit1->setFocus();
}

void Tform_yhsq::BitBtn4Click()
{
    close();
}

void Tform_yhsq::BitBtn5Click()
{
    if (m_chosen.isEmpty() || m_chosen == operators::SuperOperator)
        return;
    auto &conn = dataModule().conn;
    try {
        // The password checked is that of the operator being deleted, not that of the operator
        // logged in.
        if (!operators::passwordMatches(conn, m_chosen, ui->Edit1->text())) {
            platform::dialogs().beep();
            platform::dialogs().error(QStringLiteral("用户口令错误，无法删除。"), QStringLiteral("警告"));
            ui->Edit1->setFocus();
            return;
        }
        operators::remove(conn, m_chosen);
    } catch (...) {
        platform::dialogs().beep();
        platform::dialogs().error(QStringLiteral("删除用户出错"), QStringLiteral("提示"));
        return;
    }
    ui->Edit1->clear();
    m_chosen.clear();
    clearBoxes();
    platform::dialogs().information(QStringLiteral("删除用户成功"));
    // FormShow reloads the names, so the deleted operator leaves the list. It also disables the
    // buttons and hides the password group.
    FormShow();
}

void Tform_yhsq::BitBtn6Click()
{
    ui->GroupBox2->hide();
}

} // namespace core
