#pragma once
#include "core/tabbedchildwindow.h"

#include <QPageLayout>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
namespace core { class Services; }
namespace platform::chart { class Chart; }

namespace queries {

// The analysis charts "综合统计分析": the customer flow (journal rows per
// day, all cards or one) and the card sales (cards per sale day, all or one
// card name and one period type) drawn as line, bar and point series, flat or
// in 3D, and printed as an image of the page.
class TForm_zhtjfx : public core::TabbedChildWindow {
    Q_OBJECT
public:
    explicit TForm_zhtjfx(core::Services &services, QWidget *parent = nullptr);

    // The opening step: empty boxes, the card names, the last 30 days, no
    // points.
    void FormShow();

    void BitBtn1Click(); // 统计&T, customer flow
    void BitBtn2Click(); // 打印&P
    void BitBtn3Click(); // 设置&S
    void BitBtn4Click(); // 退出&X
    void BitBtn5Click(); // 统计&T, card sales
    void BitBtn6Click(); // 打印&P
    void BitBtn7Click(); // 设置&S
    void BitBtn8Click(); // 退出&X

    // The series indexes of both charts.
    enum { Line = 0, Bar = 1, Point = 2 };

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr;
    QWidget *Panel1 = nullptr, *Panel2 = nullptr; // the button panels
    QLineEdit *Edit1 = nullptr;
    QComboBox *ComboBox3 = nullptr, *ComboBox2 = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QDateEdit *DateTimePicker3 = nullptr, *DateTimePicker4 = nullptr;
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr;
    QCheckBox *CheckBox5 = nullptr, *CheckBox6 = nullptr, *CheckBox7 = nullptr, *CheckBox8 = nullptr;
    platform::chart::Chart *Chart1 = nullptr, *Chart2 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr;
    QPushButton *BitBtn5 = nullptr, *BitBtn6 = nullptr, *BitBtn7 = nullptr, *BitBtn8 = nullptr;

    // The page layout of the next print (A4, 25 mm margins to begin with).
    QPageLayout pageLayout() const { return m_pageLayout; }

private:
    QWidget *buildPage(bool flow);
    void run(platform::chart::Chart *chart, QCheckBox *threeD, QCheckBox *line, QCheckBox *bar,
             QCheckBox *point, const QString &sql, const QVariantMap &binds);
    void print(QWidget *page, QWidget *panel);
    void pageSetup();

    core::Services &m_services;
    QPageLayout m_pageLayout;
};





} // namespace queries
