#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <memory>

class QTableWidgetItem;

namespace Ui { class Tform_jbzl; }

namespace core {

class Services;

// The basic lists window: the six pick lists of table jbzl, one tab each,
// edited in place in the grid (code, the list's value, remark).
class Tform_jbzl : public QDialog {
    Q_OBJECT
public:
    // One list: its tab's title (also the column title and the name in the
    // refusal of a value too long), its column of jbzl, and the most
    // characters a value may have: the width of the card column that takes
    // the value where there is one, else the width in jbzl.
    struct List {
        QString title;
        QString column;
        int width;
    };
    static const QList<List> &lists();

    explicit Tform_jbzl(Services &services);
    ~Tform_jbzl() override;

    // The first tab and its rows.
    void FormShow();
    // A new tab: the row being edited is dropped, the tab's rows are read.
    void TabControl1Change();
    void BitBtn1Click(); // 保存&S
    void BitBtn2Click(); // 退出&X
    void BitBtn3Click(); // 添加&A
    void BitBtn4Click(); // 插入&I
    void BitBtn5Click(); // 删除&D

    // The row being edited (-1 when none).
    int editRow() const;

    Ui::Tform_jbzl *form() const { return ui.get(); }

private:
    const List &currentList() const;
    void load();
    // Writes the row being edited; false (after the message) when it was
    // refused or failed, and the row stays for correction.
    bool post();
    void addRow(int at);
    void currentCellChanged(int row, int previousRow);
    void dropBlankRow(QTableWidgetItem *first, int generation);

    std::unique_ptr<Ui::Tform_jbzl> ui;
    Services &m_services;
    QTableWidgetItem *m_edit = nullptr; // column 0 of the row being edited
    bool m_loading = false;
    int m_generation = 0;
};

} // namespace core
