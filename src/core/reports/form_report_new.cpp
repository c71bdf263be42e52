/*
 * Two dialogs over the report manager, the entry dialog (save-as or modify) and the import dialog,
 * share one way of filing a template. Each new template path goes through
 * Tform_report::templatePath. fileNewReport then appends the catalogue row and copies the file
 * inside one reportConn transaction. Neither dialog is the manager's child, and each one's done
 * re-enables the manager that its opener disabled. After a successful change the manager's list is
 * re-read with ComboBox1Change, so the new or changed row appears at once.
 */
#include "core/reports/form_report_new.h"
#include "ui_form_bbyj.h"
#include "core/windowkit.h"
#include "ui_form_report_new.h"
#include "ui_form_report.h"

#include "core/form_data.h"
#include "core/reports/form_report.h"
#include "platform/system/clock.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/files/files.h"
#include "platform/ui/copyprogress.h"
#include "platform/ui/guard.h"
#include "platform/ui/bordericons.h"

#include <QFileInfo>
#include <QKeyEvent>

#include <climits>
#include <stdexcept>

namespace core {

namespace {

// Turns a refusal into a std::runtime_error carrying the text, so the click handler stops at that
// point and the guard wrapped around it receives the reason.
[[noreturn]] void refuse(const QString &why) { throw std::runtime_error(why.toStdString()); }

// The file of a new template in `folder` (a catalogue folder text), inside
// the report folder; throws when the name would leave it.
QString newTemplatePath(const QString &folder, const QString &file)
{
    QString error;
    // An empty path is templatePath's only sign of refusal, and error then holds the reason to
    // pass on.
    const QString path = Tform_report::templatePath(folder, file, &error);
    if (path.isEmpty())
        refuse(error);
    return path;
}

// Appends the catalogue row of a new template and copies its file, as one
// step: a row that the catalogue refuses (a name too long, ...) leaves no
// file behind, and a failed copy leaves no row.
void fileNewReport(QProgressBar &bar, const QString &source, const QString &destination, const QVariantMap &row)
{
    TForm_data &data = dataModule();
    platform::db::transaction(data.reportConn, [&] {
        // The row is inserted before the file is copied, so a row the catalogue rejects throws
        // before any file is written.
        platform::db::insertRow(data.reportConn, QStringLiteral("report"), row);
        copyReportFile(bar, source, destination);
    });
}

QVariantMap catalogueRow(const QString &name, const QString &category, const QString &folder, const QString &file)
{
    // Name and category are trimmed; folder and file stay exactly as the path was built from them,
    // so the row names the file that was actually written.
    return {{QStringLiteral("bbmc"), name.trimmed()},
            {QStringLiteral("bblb"), category.trimmed()},
            {QStringLiteral("bclj"), folder},
            {QStringLiteral("bclj01"), file},
            {QStringLiteral("jlrq"), platform::Clock::today()},
            {QStringLiteral("sfyb"), 0}};
}

} // namespace

void copyReportFile(QProgressBar &bar, const QString &source, const QString &destination)
{
    // The bar is shown before the existence check, so a refused copy also leaves it visible.
    bar.setVisible(true);
    // The check comes before the copy, so an existing template of another row is refused and never
    // overwritten.
    if (QFileInfo::exists(destination))
        refuse(QStringLiteral("报表文件【%1】已经存在，请换一个报表名称。").arg(QFileInfo(destination).fileName()));
    // The dialog's own bar (ProgressBar1) moves with the bytes.
    platform::ui::copy(bar.window(), source, destination);
}

// --- the report entry dialog --------------------------------------------------

// Not a child of the manager: the manager is disabled while the dialog is
// open, and a child window would be disabled with it.
Tform_report_new::Tform_report_new(Tform_report *manager)
    : QDialog(nullptr, platform::look::borderFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint,
                                                   platform::look::BorderIcon::SystemMenu))
    , ui(std::make_unique<Ui::Tform_report_new>())
    , m_manager(manager)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_report_new"));
    setFixedSize(306, 162);
    // Lets eventFilter swallow typing in the category box.
    ui->ComboBox1->installEventFilter(this);
    // Each button runs through platform::guarded, so an exception thrown by refuse or the database
    // is caught there instead of leaving the Qt slot.
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { platform::guarded([this] { BitBtn1Click(); }); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { platform::guarded([this] { BitBtn2Click(); }); });
}

Tform_report_new::~Tform_report_new() = default;

bool Tform_report_new::eventFilter(QObject *watched, QEvent *event)
{
    // The category is picked from the list only: keys change nothing, except
    // Esc, which leaves the dialog.
    if (watched == ui->ComboBox1 && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
        return true;
    return QDialog::eventFilter(watched, event);
}

void Tform_report_new::FormShow()
{
    TForm_data &data = dataModule();
    // Binds Edit1 to the report table's bbmc column through kit::limitToColumns.
    kit::limitToColumns(data.reportConn, QStringLiteral("report"), {{ui->Edit1, QStringLiteral("bbmc")}});
    ui->ComboBox1->clear();
    ui->Edit1->clear();
    // This code prefixes the file name on save-as: the name "月报" gives "001月报.apt".
    ui->Label_bm->setText(QStringLiteral("001"));
    ui->ProgressBar1->hide();
    ui->Edit1->setFocus();
    ui->ComboBox1->addItem(QStringLiteral("全部报表"));
    // ADOreport is shared with the modify branch and the manager, so each use sets its own SQL
    // first.
    data.ADOreport.setSql(QStringLiteral("select distinct bblb From report where bblb<>''"));
    data.ADOreport.open();
    for (data.ADOreport.first(); !data.ADOreport.eof(); data.ADOreport.next())
        ui->ComboBox1->addItem(data.ADOreport.asString(QStringLiteral("bblb")));
    // No category is picked, so OK reports "请选择报表类型！" until the opener calls setCategory or the
    // operator picks one.
    ui->ComboBox1->setCurrentIndex(-1);
}

void Tform_report_new::setCategory(const QString &category)
{
    // Only an exact text match counts; a category missing from the list is appended and selected.
    int index = ui->ComboBox1->findText(category, Qt::MatchExactly);
    if (index < 0) {
        ui->ComboBox1->addItem(category);
        index = ui->ComboBox1->count() - 1;
    }
    ui->ComboBox1->setCurrentIndex(index);
}

void Tform_report_new::BitBtn1Click()
{
    const QString category = ui->ComboBox1->currentText();
    const QString name = ui->Edit1->text();
    if (category.isEmpty()) {
        platform::dialogs().information(QStringLiteral("请选择报表类型！"));
        ui->ComboBox1->setFocus();
        return;
    }
    if (name.isEmpty()) {
        platform::dialogs().information(QStringLiteral("请录入报表名称！"));
        ui->Edit1->setFocus();
        return;
    }
    // Both modes work on the manager's current row, so an empty list is refused before anything is
    // written.
    if (m_manager->currentRow() < 0)
        refuse(QStringLiteral("报表列表中没有选中的报表。"));

    QVariant modified; // the report a modify changed, current again after the refill
    // The caption alone picks the mode; any caption other than "另存报表" takes the modify branch.
    if (windowTitle() == QStringLiteral("另存报表")) {
        // The copy goes into the folder of the template it copies.
        const QString folder = m_manager->currentFolder();
        QString error;
        const QString source = Tform_report::templatePath(
            folder, platform::db::textOf(m_manager->currentValue(QStringLiteral("bclj01"))), &error);
        if (source.isEmpty())
            refuse(error);
        // The file keeps the name as typed; the catalogue row gets it trimmed.
        const QString file = ui->Label_bm->text() + name + QStringLiteral(".apt");
        fileNewReport(*ui->ProgressBar1, source, newTemplatePath(folder, file),
                      catalogueRow(name, category, folder, file));
        ui->ProgressBar1->hide();
        // A disabled box means the manager is locked to one category, so its text is left alone;
        // otherwise it switches to the new category so the refill lists the new report.
        if (m_manager->form()->ComboBox1->isEnabled())
            m_manager->form()->ComboBox1->setEditText(category.trimmed());
        m_manager->ComboBox1Change();
        platform::dialogs().information(QStringLiteral("另存报表成功！"));
    } else {
        TForm_data &data = dataModule();
        data.ADOreport.setSql(QStringLiteral("update report set bbmc = :bbmc, bblb = :bblb where id = :id"));
        data.ADOreport.bind(QStringLiteral(":bbmc"), name);
        data.ADOreport.bind(QStringLiteral(":bblb"), category);
        data.ADOreport.bind(QStringLiteral(":id"), m_manager->currentValue(QStringLiteral("id")));
        data.ADOreport.execSql();
        // The id is read before the refill at the end, because the refill moves the current row.
        modified = m_manager->currentValue(QStringLiteral("id"));
        platform::dialogs().information(QStringLiteral("报表修改成功！"));
    }
    m_manager->ComboBox1Change();
    // Only a modify sets the id. selectReport returns false when the changed category takes the
    // row out of the filtered list, and the current row is then left as the refill set it.
    if (modified.isValid())
        m_manager->selectReport(modified);
    done(QDialog::Accepted);
}

void Tform_report_new::BitBtn2Click() { done(QDialog::Rejected); }

void Tform_report_new::done(int result)
{
    // Undoes what an opener may have disabled, on OK and Cancel alike.
    ui->ComboBox1->setEnabled(true);
    m_manager->setEnabled(true);
    QDialog::done(result);
}

// --- the report import dialog -------------------------------------------------

TForm_bbyj::TForm_bbyj(Tform_report *manager)
    : QDialog(nullptr, platform::look::borderFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint,
                                                   platform::look::BorderIcon::SystemMenu))
    , ui(std::make_unique<Ui::TForm_bbyj>())
    , m_manager(manager)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form_bbyj"));
    setFixedSize(346, 123);
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { platform::guarded([this] { BitBtn1Click(); }); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { platform::guarded([this] { BitBtn2Click(); }); });
}

TForm_bbyj::~TForm_bbyj() = default;

void TForm_bbyj::BitBtn1Click()
{
    // The chosen source path is trimmed; the typed name is not trimmed for the file name, only in
    // the catalogue row.
    const QString source = ui->Edit2->text().trimmed();
    if (source.isEmpty()) {
        platform::dialogs().information(QStringLiteral("请先选择要引进的报表名称"));
        // Without a source the dialog closes instead of waiting for one.
        done(QDialog::Rejected);
        return;
    }
    const QString name = ui->Edit1->text();
    if (name.trimmed().isEmpty()) {
        platform::dialogs().information(QStringLiteral("请录入报表名称!"));
        ui->Edit1->setFocus();
        return;
    }
    // Failures are shown here with the exception text, not by the guard, and the dialog then
    // closes as accepted all the same.
    try {
        const QString folder = m_manager->currentFolder();
        const QString file = name + QStringLiteral(".apt");
        fileNewReport(*ui->ProgressBar1, source, newTemplatePath(folder, file),
                      catalogueRow(name, m_manager->form()->ComboBox1->currentText(), folder, file));
        ui->ProgressBar1->hide();
        m_manager->ComboBox1Change();
        platform::dialogs().information(QStringLiteral("报表引进成功！"));
    } catch (...) {
        platform::dialogs().information(QStringLiteral("报表引进失败！") + platform::currentExceptionText());
    }
    done(QDialog::Accepted);
}

void TForm_bbyj::BitBtn2Click() { done(QDialog::Rejected); }

void TForm_bbyj::done(int result)
{
    // Re-enables the manager whether the import succeeded, failed or was cancelled.
    m_manager->setEnabled(true);
    QDialog::done(result);
}

} // namespace core
