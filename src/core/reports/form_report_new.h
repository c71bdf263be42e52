#pragma once
#include <QDialog>
#include <QString>

#include <memory>

class QProgressBar;

namespace Ui { class Tform_report_new; class TForm_bbyj; }

namespace core {

class Tform_report;

// Copies a template file with the window's progress bar (made visible and
// left visible; the caller hides it). The destination must not exist yet: a
// template of another catalogue row is never replaced. Throws on failure.
void copyReportFile(QProgressBar &bar, const QString &source, const QString &destination);

// The report entry dialog over the report manager, in the mode its caption
// names: "另存报表" saves the current template as a new report, "修改报表"
// renames the current catalogue row and changes its category. The manager is
// disabled while it is open.
class Tform_report_new : public QDialog {
    Q_OBJECT
public:
    explicit Tform_report_new(Tform_report *manager);
    ~Tform_report_new() override;

    // Every showing, before the opener fills it: empty boxes, code "001",
    // the categories of the catalogue.
    void FormShow();
    // Picks a category of the list (added when the list lacks it).
    void setCategory(const QString &category);

    void BitBtn1Click(); // 确定&S
    void BitBtn2Click(); // 取消&C

    Ui::Tform_report_new *form() const { return ui.get(); }

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::Tform_report_new> ui;
    Tform_report *m_manager;
};

// The report import dialog: files a template chosen by the operator under a
// name in the manager's category.
class TForm_bbyj : public QDialog {
    Q_OBJECT
public:
    explicit TForm_bbyj(Tform_report *manager);
    ~TForm_bbyj() override;

    void BitBtn1Click(); // 确定&S
    void BitBtn2Click(); // 取消&X

    Ui::TForm_bbyj *form() const { return ui.get(); }

public slots:
    void done(int result) override;

private:
    std::unique_ptr<Ui::TForm_bbyj> ui;
    Tform_report *m_manager;
};

} // namespace core
