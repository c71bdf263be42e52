#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui { class Tform_hpck_jf; }
namespace core { class Services; }

namespace consumption {

struct ExchangeBill;
class Tform_hpzl;

// The points-exchange bill: up to twelve lines of goods, each valued in
// points, exchanged for the points of a card. Its caption is its mode: a new
// bill ("积分兑换单", from the menu) or a stored bill shown read-only for the
// exchange query ("积分兑换-出库单查询详细"). Every opening makes a new window
// that goes when it closes; the newest one is the one the goods picker and
// the cell copy serve.
class Tform_hpck_jf : public QWidget {
    Q_OBJECT
public:
    static const QString kNewBill; // "积分兑换单"
    static const QString kView;    // "积分兑换-出库单查询详细"

    // Grid columns.
    enum Column { ColName = 0, ColCode, ColModel, ColGauge, ColUnit, ColQuantity, ColPoints, ColLinePoints,
                  ColLocation, ColRemark, ColPass, ColumnCount };
    static constexpr int LineCount = 12;

    explicit Tform_hpck_jf(core::Services &services, QWidget *parent = nullptr);
    ~Tform_hpck_jf() override;

    // The menu command: a new bill over the disabled main window.
    static Tform_hpck_jf *openNewBill(core::Services &services);
    // A stored bill, read-only, over `queryWindow` (disabled until it closes).
    static Tform_hpck_jf *openView(core::Services &services, const QString &djbh, QWidget *queryWindow);
    // The newest open bill window, or null.
    static Tform_hpck_jf *newest();

    Ui::Tform_hpck_jf *form() const { return ui.get(); }
    // The goods list opened as this bill's picker, while it is open.
    Tform_hpzl *picker() const;

    // Cell text of grid line `line` (1 to 12) and column.
    QString cell(int line, int column) const;
    void setCell(int line, int column, const QString &text);
    // The current line (1 to 12) and column of the grid.
    int currentLine() const;
    int currentColumn() const;
    void setCurrent(int line, int column);

    void FormShow();
    void ToolButton1Click();  // 新单&A
    void ToolButton2Click();  // 保存&S
    void ToolButton3Click();  // 取消&C
    void ToolButton10Click(); // 打印&P
    void ToolButton11Click(); // 退出&X
    void SButtonClick();      // the goods list as picker
    void combobox1Enter();    // card lookup
    // A key pressed in the grid: records the current line; Enter moves on
    // (and checks the lines at the remark column).
    void StringGrid1KeyDown(int key);
    void CopyGridCellToSearch();
    void Edit6Change();
    void DBGrid1Pick();
    void ActpdcfExecute();   // the duplicate check
    void ActdisplayExecute(); // loading the bill of the number box

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearBill();
    void setEditing(bool editing);
    void writeTitles();
    bool lineCheck();
    bool lineComplete(int line) const;
    void recomputeTotals();
    void searchGoods(const QString &prefix);
    void fillLine(int line, const QString &jm, const QString &bm, const QString &xh, const QString &gg,
                  const QString &dw, const QVariant &dhjf, const QString &cshw);
    bool cardUsable(const QString &kh, QString *points);

    core::Services &m_services;
    std::unique_ptr<Ui::Tform_hpck_jf> ui;
    qint64 m_bh = 0;
    int m_recordedLine = 1;
    QPointer<QWidget> m_queryWindow;
    QPointer<QWidget> m_picker;
};

} // namespace consumption
