#pragma once
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace Ui { class Tform_report; }

namespace core {

class Tform_report_new;
class TForm_bbyj;

// The report print manager: the templates of one report category from the
// catalogue (table report of report.mdb), to print, preview or design; a
// report that is not a sample can be deleted. Which buttons an operator sees
// follows the report rights N001..N007; every button checks its right again
// when it runs. One instance lives from its creation to the end of the
// program; it is shown only through OpenReportManager.
class Tform_report : public QDialog {
    Q_OBJECT
public:
    explicit Tform_report(QWidget *parent = nullptr);
    ~Tform_report() override;

    // Creation: the category box offers "全部报表" and the catalogue's
    // distinct categories.
    void FormCreate();
    // Every showing: the buttons the current operator's report rights allow.
    void FormShow();
    // The close step ("退出&X" and the close box).
    void FormClose();

    // Re-reads the list: every catalogue row for "全部报表", otherwise the
    // rows of the category in the box (without surrounding blanks).
    void ComboBox1Change();
    void ToolButton7Click() { ComboBox1Change(); }

    void ToolButton6Click();  // 打印&P  (N001)
    void ToolButton10Click(); // 预览&V  (N002)
    void ToolButton1Click();  // 编辑&F  (N003)
    void ToolButton3Click();  // 另存为&C (N004)
    void ToolButton8Click();  // 修改&E  (N005)
    void ToolButton2Click();  // 引进&J  (N006)
    void ToolButton5Click();  // 删除&D  (N007)
    void ToolButton11Click(); // 退出&X

    // Whether the current operator holds a report right ("N001".."N007"):
    // "超级管理员" holds them all; anyone else through a yhqxb row with that
    // code and pd exactly "true". Database failures throw.
    static bool hasReportRight(const QString &code);

    // The template file of a catalogue row: program folder + bclj + bclj01,
    // where bclj names the report folder ("report\", a backslash being a
    // folder separator) or a folder inside it and bclj01 is a file name.
    // Any other path is refused: empty result, the reason in *error.
    static QString templatePath(const QString &bclj, const QString &bclj01, QString *error);

    // The list's current row (-1 when the list is empty) and its fields.
    int currentRow() const;
    void setCurrentRow(int row);
    // Makes the listed report with this id current; false when the list
    // does not hold it.
    bool selectReport(const QVariant &id);
    QVariant currentValue(const QString &column) const;
    // The folder of the current row's template, where new templates go; the
    // report folder when the list is empty.
    QString currentFolder() const;

    // The report entry and import dialogs, created with the manager.
    Tform_report_new &entryDialog() const { return *m_entry; }
    TForm_bbyj &importDialog() const { return *m_import; }

    Ui::Tform_report *form() const { return ui.get(); }

public slots:
    void done(int result) override;

private:
    bool requireRight(const QString &code);
    bool loadCurrentTemplate();
    void showRowCount();

    std::unique_ptr<Ui::Tform_report> ui;
    std::unique_ptr<Tform_report_new> m_entry;
    std::unique_ptr<TForm_bbyj> m_import;
};

// The one report manager of the program, created on first use unless one was
// set (setForm_report(nullptr) lets the next use create a new one).
Tform_report *form_report();
void setForm_report(Tform_report *window);

// The print sequence of every designed print:
//   1. the current operator is stored for the report (storePrintOperator);
//   2. `prepare` runs, the caller's own preparation: writeReportDateRanges
//      for a list window, writeReportBuffer / writeReportRows for a window
//      that prints a buffer, nothing for one that prints its dataset as it
//      stands;
//   3.-5. the manager's category box takes `category` and is disabled, and
//      the list is filtered to that category;
//   6. the manager is shown modally; this returns when it closes.
// A failure in steps 1 and 2 throws (the caller's handler guard shows it) and
// the manager does not open.
void OpenReportManager(const QString &category, const std::function<void()> &prepare = {});

} // namespace core
