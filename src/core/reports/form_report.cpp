/*
 * Runs the report print manager, a fixed-size dialog listing the report catalogue (the report
 * table) through the ADOreport_setup lazy model in DBGrid1, filtered by the category in ComboBox1.
 * Each toolbar action first checks its right code from N001 to N007. Print, preview and design
 * then load the selected row's template, confined to the program's report folder, into
 * dataModule().AcReport1. Save-as, edit and import open the owned entry and import dialogs modally
 * while the manager is disabled. A single shared instance comes from form_report(), and
 * OpenReportManager stores the operator and report parameters, fixes the category, applies rights
 * and shows the manager modally.
 */
#include "core/reports/form_report.h"
#include "core/windowkit.h"
#include "ui_form_report.h"

#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "core/reports/form_report_new.h"
#include "ui_form_report_new.h"
#include "ui_form_bbyj.h"
#include "core/reports/reportdata.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/files/files.h"
#include "platform/ui/guard.h"
#include "platform/files/paths.h"
#include "platform/print/print.h"
#include "platform/ui/bordericons.h"
#include "platform/ui/look.h"

#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QWindow>

namespace core {

using platform::db::DbError;

namespace {

// The one manager instance: created lazily by form_report(), replaced by setForm_report, and
// cleared by the destructor only when it is still this window.
Tform_report *g_report = nullptr;

const QString kAllReports = QStringLiteral("全部报表");
const QString kSuperOperator = QStringLiteral("超级管理员");
const QString kHint = QStringLiteral("查看预览报表时，如果第一次无法显示，请多点击一次即可。");

// Keeps a window above its owner: the window system stacks a window over the
// one it is transient for. The report windows have no parent widget (the
// manager lives apart from the main window, and its dialogs stay enabled
// while it is disabled), so they name their owner themselves; without one a
// dialog would be transient for a hidden window and fall behind the rest.
void stackOver(QWidget &window, QWidget *owner)
{
    if (!owner)
        return;
    // winId() forces native windows for both widgets, so windowHandle() is non-null when the
    // transient parent is set.
    window.winId();
    owner->window()->winId();
    if (QWindow *handle = window.windowHandle())
        handle->setTransientParent(owner->window()->windowHandle());
}

// Why a print or preview did not happen: the operator's own cancel is told,
// anything else is an error.
void showReportFailure(const platform::report::Report &report)
{
    // A cancelled job is reported as information; any other failure is shown as an error box.
    if (report.wasCancelled())
        platform::dialogs().information(report.errorString());
    else
        platform::dialogs().errorBox(report.errorString());
}

} // namespace

Tform_report *form_report()
{
    if (!g_report)
        g_report = new Tform_report; // lives until the program ends
    return g_report;
}

void setForm_report(Tform_report *window) { g_report = window; }

Tform_report::Tform_report(QWidget *parent)
    : QDialog(parent, platform::look::borderFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint,
                                                  platform::look::BorderIcon::SystemMenu))
    , ui(std::make_unique<Ui::Tform_report>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("form_report"));
    setWindowTitle(QStringLiteral("报表打印管理器"));
    setFixedSize(448, 290);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(188, 202, 228)); // 14994108
    setPalette(pal);
    setAutoFillBackground(true);
    ui->StatusPanel1->setText(kHint);
    ui->DBGrid1->verticalHeader()->hide();
    ui->DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    // Both sub-dialogs are made once and kept for the manager's lifetime, so their settings
    // persist between openings.
    m_entry = std::make_unique<Tform_report_new>(this);
    m_import = std::make_unique<TForm_bbyj>(this);

    // Wraps each handler so it runs inside platform::guarded instead of being called directly from
    // the signal.
    auto guard = [](void (Tform_report::*handler)(), Tform_report *self) {
        return [handler, self] { platform::guarded([&] { (self->*handler)(); }); };
    };
    connect(ui->ToolButton6, &QToolButton::clicked, this, guard(&Tform_report::ToolButton6Click, this));
    connect(ui->ToolButton10, &QToolButton::clicked, this, guard(&Tform_report::ToolButton10Click, this));
    connect(ui->ToolButton1, &QToolButton::clicked, this, guard(&Tform_report::ToolButton1Click, this));
    connect(ui->ToolButton3, &QToolButton::clicked, this, guard(&Tform_report::ToolButton3Click, this));
    connect(ui->ToolButton8, &QToolButton::clicked, this, guard(&Tform_report::ToolButton8Click, this));
    connect(ui->ToolButton2, &QToolButton::clicked, this, guard(&Tform_report::ToolButton2Click, this));
    connect(ui->ToolButton5, &QToolButton::clicked, this, guard(&Tform_report::ToolButton5Click, this));
    connect(ui->ToolButton11, &QToolButton::clicked, this, guard(&Tform_report::ToolButton11Click, this));
    // Choosing an item and typing into the edit both re-filter the list.
    connect(ui->ComboBox1, &QComboBox::textActivated, this, guard(&Tform_report::ComboBox1Change, this));
    connect(ui->ComboBox1->lineEdit(), &QLineEdit::textEdited, this,
            guard(&Tform_report::ComboBox1Change, this));

    platform::guarded([this] { FormCreate(); });
}

Tform_report::~Tform_report()
{
    if (g_report == this)
        g_report = nullptr;
}

void Tform_report::FormCreate()
{
    // Adding the first item makes it current and fills the edit text, so the text is cleared here
    // and again after the categories are added, leaving no category shown.
    ui->ComboBox1->clear();
    ui->ComboBox1->addItem(kAllReports);
    ui->ComboBox1->setEditText(QString());
    TForm_data &data = dataModule();
    data.ADOreport.setSql(QStringLiteral("select distinct bblb From report where bblb<>''"));
    data.ADOreport.open();
    for (data.ADOreport.first(); !data.ADOreport.eof(); data.ADOreport.next())
        ui->ComboBox1->addItem(data.ADOreport.asString(QStringLiteral("bblb")));
    ui->ComboBox1->setEditText(QString());
}

void Tform_report::FormShow()
{
    struct Right {
        const char *code;
        QWidget *button;
    };
    const Right rights[] = {
        {"N001", ui->ToolButton6}, {"N002", ui->ToolButton10}, {"N003", ui->ToolButton1},
        {"N004", ui->ToolButton3}, {"N005", ui->ToolButton8},  {"N006", ui->ToolButton2},
        {"N007", ui->ToolButton5},
    };
    // Everything is made visible first, so buttons hidden for an earlier operator do not stay
    // hidden for the next one.
    for (const Right &r : rights)
        r.button->setVisible(true);
    ui->ToolButton4->setVisible(true);
    ui->ToolButton9->setVisible(true);
    ui->ToolButton11->setVisible(true);

    if (currentOperatorName() != kSuperOperator)
        for (const Right &r : rights)
            if (!hasReportRight(QString::fromLatin1(r.code)))
                r.button->setVisible(false);

    // Uses isHidden, which reflects explicit hiding, rather than isVisible: before the dialog is
    // shown every button would count as invisible.
    auto hidden = [](std::initializer_list<QWidget *> buttons) {
        for (QWidget *b : buttons)
            if (!b->isHidden())
                return false;
        return true;
    };
    // ToolButton4 goes when all of the first group (N001 to N003) is hidden, and ToolButton9 goes
    // when all of the second group (N004 to N007) is hidden.
    if (hidden({ui->ToolButton6, ui->ToolButton10, ui->ToolButton1}))
        ui->ToolButton4->setVisible(false);
    if (hidden({ui->ToolButton3, ui->ToolButton8, ui->ToolButton2, ui->ToolButton5}))
        ui->ToolButton9->setVisible(false);
}

// Undoes what OpenReportManager and FormShow changed, such as re-enabling ComboBox1 and restoring
// the hint and title.
void Tform_report::FormClose()
{
    ui->ToolButton6->setVisible(true);
    ui->ToolButton10->setVisible(true);
    ui->StatusPanel1->setText(kHint);
    setWindowTitle(platform::applicationTitle() + QStringLiteral("【报表打印】"));
    ui->ComboBox1->setEnabled(true);
}

void Tform_report::done(int result)
{
    // Every close path goes through done, so FormClose runs however the dialog ends.
    FormClose();
    QDialog::done(result);
}

void Tform_report::ToolButton11Click() { done(QDialog::Rejected); }

bool Tform_report::hasReportRight(const QString &code)
{
    const QString op = currentOperatorName();
    if (op == kSuperOperator)
        return true;
    return operatorHoldsRight(op, code);
}

bool Tform_report::requireRight(const QString &code)
{
    return kit::requireRight(code, kit::RightRule::SuperOperatorExempt);
}

// Example: bclj "report\\sales\\" and bclj01 "a.apt" give parts [report, sales], then [sales,
// a.apt]. That resolves as "sales/a.apt" under the program's report folder. Rows are refused when
// the folder starts with '/', when bclj01 is not a bare name, when the first part is not "report"
// (any case), or when safeRelativePath returns empty.
QString Tform_report::templatePath(const QString &bclj, const QString &bclj01, QString *error)
{
    auto refuse = [&] {
        if (error)
            *error = QStringLiteral("报表文件不在报表文件夹中，不能使用：") + bclj + bclj01;
        return QString();
    };
    QString folder = bclj;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.startsWith(QLatin1Char('/')) || !platform::files::isBareName(bclj01))
        return refuse();
    QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The catalogue names the report folder as Windows does, in any case.
    if (parts.isEmpty() || parts.first().compare(QLatin1String("report"), Qt::CaseInsensitive) != 0)
        return refuse();
    parts.removeFirst();
    parts << bclj01;
    const QString path =
        platform::files::safeRelativePath(platform::Paths::inProgram(QStringLiteral("report")), parts.join('/'));
    return path.isEmpty() ? refuse() : path;
}

// Returns -1 when there is no model, the model is empty, or no cell is current; callers use -1 to
// mean nothing is selected.
int Tform_report::currentRow() const
{
    const QAbstractItemModel *model = ui->DBGrid1->model();
    if (!model || model->rowCount() == 0)
        return -1;
    const QModelIndex index = ui->DBGrid1->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void Tform_report::setCurrentRow(int row)
{
    QAbstractItemModel *model = ui->DBGrid1->model();
    if (!model || row < 0 || row >= model->rowCount())
        return;
    // The current index is put on the bbmc column, one of the two left visible, falling back to
    // column 0 when that field is missing.
    const int column = dataModule().ADOreport_setup.fieldIndex(QStringLiteral("bbmc"));
    ui->DBGrid1->setCurrentIndex(model->index(row, column < 0 ? 0 : column));
}

bool Tform_report::selectReport(const QVariant &id)
{
    const platform::db::LazyTableModel &list = dataModule().ADOreport_setup;
    // Looks the id up only when the grid is showing the catalogue model; otherwise the result is
    // false.
    const int row = ui->DBGrid1->model() == &list ? list.rowOf(QStringLiteral("id"), id) : -1;
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

QVariant Tform_report::currentValue(const QString &column) const
{
    const int row = currentRow();
    return row < 0 ? QVariant() : dataModule().ADOreport_setup.value(row, column);
}

QString Tform_report::currentFolder() const
{
    // With no selected row the default folder "report\\" is returned.
    return currentRow() < 0 ? QStringLiteral("report\\")
                            : platform::db::textOf(currentValue(QStringLiteral("bclj")));
}

void Tform_report::showRowCount()
{
    const QAbstractItemModel *model = ui->DBGrid1->model();
    ui->DBGrid1Footer->setText(QString::number(model ? model->rowCount() : 0));
}

void Tform_report::ComboBox1Change()
{
    TForm_data &data = dataModule();
    platform::db::LazyTableModel &list = data.ADOreport_setup;
    const QString category = ui->ComboBox1->currentText();
    // "全部报表" lists every catalogue row. Any other text is trimmed and bound as the bblb filter, so
    // an unknown category gives an empty list.
    if (category == kAllReports)
        list.setQuery(QStringLiteral("*"), QStringLiteral("report"));
    else
        list.setQuery(QStringLiteral("*"), QStringLiteral("report where bblb = :bblb"),
                      {{QStringLiteral(":bblb"), category.trimmed()}});
    // The model is set only once; later calls re-query the same model in place.
    if (ui->DBGrid1->model() != &list)
        ui->DBGrid1->setModel(&list);
    const int name = list.fieldIndex(QStringLiteral("bbmc"));
    const int kind = list.fieldIndex(QStringLiteral("bblb"));
    for (int c = 0; c < list.columnCount(); ++c)
        ui->DBGrid1->setColumnHidden(c, c != name && c != kind);
    if (name >= 0)
        list.setColumnTitle(name, QStringLiteral("报表名称"));
    if (kind >= 0)
        list.setColumnTitle(kind, QStringLiteral("报表类型"));
    // The names are shown whole: each column at least 200 pixels, wider
    // where a name needs it (the list holds a few dozen rows).
    for (int column : {name, kind}) {
        if (column < 0)
            continue;
        ui->DBGrid1->resizeColumnToContents(column);
        if (ui->DBGrid1->columnWidth(column) < 200)
            ui->DBGrid1->setColumnWidth(column, 200);
    }
    // Selects the first row, or does nothing when the list is empty, and the footer then shows the
    // row count.
    setCurrentRow(0);
    showRowCount();
}

bool Tform_report::loadCurrentTemplate()
{
    TForm_data &data = dataModule();
    const int row = currentRow();
    if (row < 0) {
        platform::dialogs().errorBox(QStringLiteral("列表中没有可以打开的报表。"));
        return false;
    }
    const platform::db::LazyTableModel &list = data.ADOreport_setup;
    QString error;
    const QString path = templatePath(platform::db::textOf(list.value(row, QStringLiteral("bclj"))),
                                      platform::db::textOf(list.value(row, QStringLiteral("bclj01"))), &error);
    if (path.isEmpty()) {
        platform::dialogs().errorBox(error);
        return false;
    }
    // Load failures are shown here, so callers only need to stop on false.
    if (!data.AcReport1.loadFromFile(path)) {
        platform::dialogs().errorBox(data.AcReport1.errorString());
        return false;
    }
    return true;
}

void Tform_report::ToolButton6Click()
{
    // The right is checked before the template is loaded, and the printer check comes after, so a
    // missing printer is reported only for an allowed, loadable report.
    if (!requireRight(QStringLiteral("N001")) || !loadCurrentTemplate())
        return;
    if (!platform::hasDefaultPrinter()) {
        platform::dialogs().warning(QStringLiteral("没有安装打印机，无法打印！"));
        return;
    }
    TForm_data &data = dataModule();
    if (!data.AcReport1.print())
        showReportFailure(data.AcReport1);
}

void Tform_report::ToolButton10Click()
{
    if (!requireRight(QStringLiteral("N002")) || !loadCurrentTemplate())
        return;
    TForm_data &data = dataModule();
    if (!data.AcReport1.preview(this))
        showReportFailure(data.AcReport1);
}

void Tform_report::ToolButton1Click()
{
    if (!requireRight(QStringLiteral("N003")) || !loadCurrentTemplate())
        return;
    TForm_data &data = dataModule();
    if (!data.AcReport1.design(this))
        platform::dialogs().errorBox(data.AcReport1.errorString());
}

void Tform_report::ToolButton3Click()
{
    if (!requireRight(QStringLiteral("N004")))
        return;
    Tform_report_new &entry = entryDialog();
    entry.FormShow();
    entry.setWindowTitle(QStringLiteral("另存报表"));
    const QVariantList largest =
        platform::db::aggregate(dataModule().reportConn, QStringLiteral("select max(id) from report"));
    // The proposed id is max(id) + 1, for example 41 gives 42. An empty table gives a NULL max, so
    // the proposal is 1.
    const qint64 code = largest.isEmpty() || largest.first().isNull() ? 1 : largest.first().toLongLong() + 1;
    entry.form()->Label_bm->setText(QString::number(code));
    // The category is filled in only when a specific category is being listed.
    if (ui->ComboBox1->currentText() != kAllReports)
        entry.setCategory(ui->ComboBox1->currentText());
    entry.form()->ComboBox1->setEnabled(true);
    stackOver(entry, this);
    // The manager is disabled while the entry dialog runs and enabled again after it returns;
    // stackOver keeps the entry above it.
    setEnabled(false);
    platform::dialogs().execModal(entry);
    setEnabled(true);
}

void Tform_report::ToolButton8Click()
{
    if (!requireRight(QStringLiteral("N005")))
        return;
    Tform_report_new &entry = entryDialog();
    entry.FormShow();
    entry.setWindowTitle(QStringLiteral("修改报表"));
    if (currentRow() >= 0) {
        // A sample report (sfyb non-zero) cannot change category. With no selected row the fields
        // stay as FormShow left them.
        entry.form()->ComboBox1->setEnabled(platform::db::intOf(currentValue(QStringLiteral("sfyb"))) == 0);
        entry.form()->Label_bm->setText(platform::db::textOf(currentValue(QStringLiteral("id"))));
        entry.form()->Edit1->setText(platform::db::textOf(currentValue(QStringLiteral("bbmc"))));
        entry.setCategory(platform::db::textOf(currentValue(QStringLiteral("bblb"))));
    }
    stackOver(entry, this);
    setEnabled(false);
    platform::dialogs().execModal(entry);
    setEnabled(true);
}

void Tform_report::ToolButton2Click()
{
    if (!requireRight(QStringLiteral("N006")))
        return;
    QFileDialog chooser(this, QStringLiteral("选择报表文件..."), QString(), QStringLiteral("*.apt"));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    platform::look::showChineseFileTypes(chooser);
    chooser.setFileMode(QFileDialog::ExistingFile);
    // A cancelled chooser, or one with no file, ends the import before the import dialog is
    // touched.
    if (platform::dialogs().execModal(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    TForm_bbyj &import = importDialog();
    // Ties Edit1's input to the report table's bbmc column through kit::limitToColumns before the
    // name field is cleared.
    kit::limitToColumns(dataModule().reportConn, QStringLiteral("report"), {{import.form()->Edit1, QStringLiteral("bbmc")}});
    import.form()->Edit1->clear();
    import.form()->Edit2->setText(chooser.selectedFiles().first());
    stackOver(import, this);
    setEnabled(false);
    platform::dialogs().execModal(import);
    setEnabled(true);
}

void Tform_report::ToolButton5Click()
{
    if (!requireRight(QStringLiteral("N007")))
        return;
    TForm_data &data = dataModule();
    const int row = currentRow();
    if (row < 0)
        return;
    const platform::db::LazyTableModel &list = data.ADOreport_setup;
    const QVariant id = list.value(row, QStringLiteral("id"));
    const QString name = platform::db::textOf(list.value(row, QStringLiteral("bbmc")));
    // Sample reports cannot be deleted, and the check comes before any path or confirmation step.
    if (platform::db::intOf(list.value(row, QStringLiteral("sfyb"))) != 0) {
        platform::dialogs().information(QStringLiteral("此报表为样本报表，不可以删除！"));
        return;
    }
    QString error;
    // The template path is checked before asking, so a row whose file lies outside the report
    // folder is refused and nothing is deleted.
    const QString path = templatePath(platform::db::textOf(list.value(row, QStringLiteral("bclj"))),
                                      platform::db::textOf(list.value(row, QStringLiteral("bclj01"))), &error);
    if (path.isEmpty()) {
        platform::dialogs().errorBox(error);
        return;
    }
    if (!platform::dialogs().confirm(QStringLiteral("报表删除后不可恢复。你确定要删除报表名称为【") + name
                                     + QStringLiteral("】的报表吗？")))
        return;

    data.ADOreport.setSql(QStringLiteral("delete from report where id = :id"));
    data.ADOreport.bind(QStringLiteral(":id"), id);
    data.ADOreport.execSql();

    // The file goes only when no other catalogue row prints from it.
    data.ADOreport.setSql(QStringLiteral("select bclj, bclj01 from report"));
    data.ADOreport.open();
    bool shared = false;
    for (data.ADOreport.first(); !data.ADOreport.eof() && !shared; data.ADOreport.next())
        shared = templatePath(data.ADOreport.asString(QStringLiteral("bclj")),
                              data.ADOreport.asString(QStringLiteral("bclj01")), nullptr)
                 == path;
    if (!shared)
        QFile::remove(path); // a file that is already gone is no error

    platform::dialogs().information(QStringLiteral("此报表已被成功删除！"));
    // Re-queries the list so the deleted row disappears and the first row becomes current.
    ComboBox1Change();
}

void OpenReportManager(const QString &category, const std::function<void()> &prepare)
{
    // The order matters. storePrintOperator writes the operator into report_sys, then prepare may
    // write print buffers or dates, and reopening the parameters makes those writes visible. Only
    // after that are the category fixed, the list filtered, rights applied and the manager shown
    // modally over the main window.
    storePrintOperator();
    if (prepare)
        prepare();
    openReportParameters(); // also what a caller wrote into report_sys itself
    Tform_report *manager = form_report();
    manager->form()->ComboBox1->setEditText(category);
    manager->form()->ComboBox1->setEnabled(false);
    manager->ComboBox1Change();
    manager->FormShow();
    stackOver(*manager, form_main());
    platform::dialogs().execModal(*manager);
}

} // namespace core
