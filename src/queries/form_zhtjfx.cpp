/*
 * Builds the "综合统计分析" window in code as two tab pages made by one builder: one charts the daily
 * row count of the journal card_xf, optionally for one card number, the other the daily count of
 * card sales from card, optionally by card name and type. Each page's 统计 button builds a grouped
 * statement with bound dates and hands it to run, which reads the rows through the data module's
 * shared query ADOty and adds one point per ticked series. 打印 grabs the window as an image with
 * the button panel hidden and prints it with m_pageLayout, which 设置 edits and both pages share.
 * FormShow fills the card-name list and sets the default dates.
 */
#include "queries/form_zhtjfx.h"

#include "core/form_data.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/chart/chart.h"
#include "platform/print/imageprint.h"
#include "platform/system/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/look.h"
#include "platform/values/datetext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace queries {

namespace {

// A dropdown calendar with the ISO day format, used for all four date bounds.
QDateEdit *datePicker(QWidget *parent, const char *name)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return edit;
}

QCheckBox *tick(QWidget *parent, const char *name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Fixes the size at 100 by 30; buildPage then moves the buttons or pins the last one.
    b->setGeometry(15, 0, 100, 30);
    return b;
}

} // namespace

// Until the page setup is accepted, printing uses A4 portrait with 25 mm margins.
TForm_zhtjfx::TForm_zhtjfx(core::Services &services, QWidget *parent)
    : core::TabbedChildWindow(parent), m_services(services),
      m_pageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(25, 25, 25, 25),
                   QPageLayout::Millimeter)
{
    setObjectName(QStringLiteral("Form_zhtjfx"));
    setWindowTitle(QStringLiteral("综合统计分析"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);
    // buildPage stores the widgets in the members, so both pages are built before connectButtons
    // reads BitBtn1 to BitBtn8.
    TabSheet1 = buildPage(true);
    TabSheet2 = buildPage(false);
    PageControl1->addTab(TabSheet1, QStringLiteral("客流量分析"));
    PageControl1->addTab(TabSheet2, QStringLiteral("售卡情况分析"));
    PageControl1->setCurrentIndex(0);
    platform::look::applyBackground(this);

    core::kit::connectButtons<TForm_zhtjfx>(
        this, {{BitBtn1, &TForm_zhtjfx::BitBtn1Click}, {BitBtn2, &TForm_zhtjfx::BitBtn2Click},
               {BitBtn3, &TForm_zhtjfx::BitBtn3Click}, {BitBtn4, &TForm_zhtjfx::BitBtn4Click},
               {BitBtn5, &TForm_zhtjfx::BitBtn5Click}, {BitBtn6, &TForm_zhtjfx::BitBtn6Click},
               {BitBtn7, &TForm_zhtjfx::BitBtn7Click}, {BitBtn8, &TForm_zhtjfx::BitBtn8Click}});
}

// flow true builds the visitor page with a card-number box, false the sales page with name and
// type boxes; the rest is the same set of controls under the page's own object names, stored in
// that page's members at the end.
QWidget *TForm_zhtjfx::buildPage(bool flow)
{
    auto *page = new QWidget;
    page->setObjectName(flow ? QStringLiteral("TabSheet1") : QStringLiteral("TabSheet2"));
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(2, 2, 2, 2);
    auto *left = new QVBoxLayout;
    outer->addLayout(left, 1);
    auto *bar = new QHBoxLayout;
    left->addLayout(bar);

    if (flow) {
        bar->addWidget(new QLabel(QStringLiteral("卡    号："), page));
        Edit1 = new QLineEdit(page);
        Edit1->setObjectName(QStringLiteral("Edit1"));
        Edit1->setMaximumWidth(140);
        platform::look::acceptNumberKeys(Edit1);
        bar->addWidget(Edit1);
    } else {
        bar->addWidget(new QLabel(QStringLiteral("卡名称："), page));
        ComboBox3 = new QComboBox(page);
        ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
        ComboBox3->setEditable(true);
        ComboBox3->setMinimumWidth(110);
        bar->addWidget(ComboBox3);
        bar->addWidget(new QLabel(QStringLiteral("卡类型："), page));
        ComboBox2 = new QComboBox(page);
        ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
        ComboBox2->setEditable(true);
        // A fixed list of card types; the box stays editable, so other text can be typed and is
        // matched as it stands.
        ComboBox2->addItems({QStringLiteral("月卡"), QStringLiteral("季卡"), QStringLiteral("半年卡"),
                             QStringLiteral("年卡"), QStringLiteral("终身卡"), QStringLiteral("其它")});
        ComboBox2->setMinimumWidth(90);
        bar->addWidget(ComboBox2);
    }
    bar->addWidget(new QLabel(QStringLiteral("日期从："), page));
    QDateEdit *from = datePicker(page, flow ? "DateTimePicker1" : "DateTimePicker3");
    bar->addWidget(from);
    bar->addWidget(new QLabel(QStringLiteral("到"), page));
    QDateEdit *to = datePicker(page, flow ? "DateTimePicker2" : "DateTimePicker4");
    bar->addWidget(to);
    QCheckBox *line = tick(page, flow ? "CheckBox2" : "CheckBox6", QStringLiteral("线形图"));
    QCheckBox *bars = tick(page, flow ? "CheckBox1" : "CheckBox5", QStringLiteral("柱形图"));
    QCheckBox *points = tick(page, flow ? "CheckBox3" : "CheckBox7", QStringLiteral("点阵图"));
    QCheckBox *threeD = tick(page, flow ? "CheckBox4" : "CheckBox8", QStringLiteral("3D模式"));
    // Only the line chart is ticked by default; the bar and point series stay empty until ticked.
    line->setChecked(true);
    for (QCheckBox *b : {line, bars, points, threeD})
        bar->addWidget(b);
    bar->addStretch(1);

    auto *chart = new platform::chart::Chart(page);
    chart->setObjectName(flow ? QStringLiteral("Chart1") : QStringLiteral("Chart2"));
    chart->setTitle(flow ? QStringLiteral("磁卡消费客流量分析图") : QStringLiteral("磁卡销售情况分析图"));
    // Line, bar and point series, in the order of the index enum; only the
    // bars show their values.
    chart->addSeries(platform::chart::SeriesKind::Line, flow ? QStringLiteral("Series2") : QStringLiteral("LineSeries1"));
    // The third argument is passed for the bars only, the series that show their values.
    chart->addSeries(platform::chart::SeriesKind::Bar, flow ? QStringLiteral("Series1") : QStringLiteral("BarSeries1"),
                     true);
    chart->addSeries(platform::chart::SeriesKind::Point,
                     flow ? QStringLiteral("Series3") : QStringLiteral("PointSeries1"));
    left->addWidget(chart, 1);

    auto *panel = new QWidget(page);
    panel->setObjectName(flow ? QStringLiteral("Panel1") : QStringLiteral("Panel2"));
    panel->setFixedWidth(131);
    outer->addWidget(panel);
    QPushButton *run = button(panel, flow ? "BitBtn1" : "BitBtn5", QStringLiteral("统计&T"));
    QPushButton *print = button(panel, flow ? "BitBtn2" : "BitBtn6", QStringLiteral("打印&P"));
    QPushButton *setup = button(panel, flow ? "BitBtn3" : "BitBtn7", QStringLiteral("设置&S"));
    QPushButton *exit = button(panel, flow ? "BitBtn4" : "BitBtn8", QStringLiteral("退出&X"));
    // The first three buttons stand 40 pixels apart from the top; the exit button keeps to the
    // bottom.
    run->move(15, 20);
    print->move(15, 60);
    setup->move(15, 100);
    platform::look::pinToPanelBottom(exit, 40);

    if (flow) {
        DateTimePicker1 = from;
        DateTimePicker2 = to;
        CheckBox2 = line;
        CheckBox1 = bars;
        CheckBox3 = points;
        CheckBox4 = threeD;
        Chart1 = chart;
        Panel1 = panel;
        BitBtn1 = run;
        BitBtn2 = print;
        BitBtn3 = setup;
        BitBtn4 = exit;
    } else {
        DateTimePicker3 = from;
        DateTimePicker4 = to;
        CheckBox6 = line;
        CheckBox5 = bars;
        CheckBox7 = points;
        CheckBox8 = threeD;
        Chart2 = chart;
        Panel2 = panel;
        BitBtn5 = run;
        BitBtn6 = print;
        BitBtn7 = setup;
        BitBtn8 = exit;
    }
    return page;
}

// ADOty is shared through the data module, so it is closed before its statement is replaced and
// again after use.
void TForm_zhtjfx::FormShow()
{
    Edit1->clear();
    ComboBox3->setCurrentText(QString());
    ComboBox2->setCurrentText(QString());

    platform::db::Query &q = core::Form_data()->ADOty;
    q.close();
    q.setSql(QStringLiteral("select*from jbzl where kmc<>''"));
    q.open();
    ComboBox3->clear();
    // One item per row with a nonempty name, so a name on several rows appears several times.
    for (q.first(); !q.eof(); q.next())
        ComboBox3->addItem(q.asString(QStringLiteral("kmc")));
    ComboBox3->setCurrentText(QString());
    q.close();

    const QDate today = platform::Clock::today();
    // Both pages default to the last 30 days through today.
    for (QDateEdit *from : {DateTimePicker1, DateTimePicker3})
        from->setDate(today.addDays(-30));
    for (QDateEdit *to : {DateTimePicker2, DateTimePicker4})
        to->setDate(today);
    Chart1->clearSeries();
    Chart2->clearSeries();
}

// The 3D view is set and the series cleared before the read, so each run replaces the previous
// chart; a run with no rows leaves it empty.
void TForm_zhtjfx::run(platform::chart::Chart *chart, QCheckBox *threeD, QCheckBox *line, QCheckBox *bar,
                       QCheckBox *point, const QString &sql, const QVariantMap &binds)
{
    chart->setView3D(threeD->isChecked());
    chart->clearSeries();
    platform::db::Query &q = core::Form_data()->ADOty;
    q.close();
    q.setSql(sql);
    // The values are bound after setSql, on the statement they belong to.
    for (auto it = binds.begin(); it != binds.end(); ++it)
        q.bind(it.key(), it.value());
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        // The stored form begins with yyyy-MM-dd; any other goes through the
        // general date reading.
        const QVariant value = q.valueAt(q.recNo(), 0);
        // Column 0 is the day, column 1 the count; a value that is no readable date gets an empty
        // label but still adds its points.
        QDate day = QDate::fromString(platform::db::textOf(value).left(10), Qt::ISODate);
        if (!day.isValid())
            day = platform::datetext::fromDatabase(value).date();
        const QString label = day.isValid() ? platform::datetext::dateText(day) : QString();
        const double count = platform::db::doubleOf(q.valueAt(q.recNo(), 1));
        // Each ticked series gets the same point; with nothing ticked the rows are read but
        // nothing is drawn.
        if (line->isChecked())
            chart->addPoint(Line, count, label, Qt::red);
        if (bar->isChecked())
            chart->addPoint(Bar, count, label, Qt::green);
        if (point->isChecked())
            chart->addPoint(Point, count, label, Qt::blue);
    }
    q.close();
}

void TForm_zhtjfx::BitBtn1Click()
{
    // One grouped statement over the journal's date index (with the card,
    // its (kh, xfrqrq) index).
    QString sql = QStringLiteral("select xfrqrq,count(*) from card_xf where xfrqrq>=:d1 and xfrqrq<:d2");
    // The end bound is the day after the last date with a strict less-than, so rows later on the
    // last day still count: ending day D binds D+1.
    QVariantMap binds{{QStringLiteral(":d1"), platform::datetext::toDatabase(DateTimePicker1->date())},
                      {QStringLiteral(":d2"), platform::datetext::toDatabase(DateTimePicker2->date().addDays(1))}};
    // An empty card-number box means every card.
    if (!Edit1->text().isEmpty()) {
        sql += QStringLiteral(" and kh=:kh");
        binds.insert(QStringLiteral(":kh"), Edit1->text());
    }
    sql += QStringLiteral(" group by xfrqrq order by xfrqrq");
    run(Chart1, CheckBox4, CheckBox2, CheckBox1, CheckBox3, sql, binds);
}

void TForm_zhtjfx::BitBtn5Click()
{
    // A sale date may carry a time of day (rows from an older database): the
    // day is its date part, and the last day counts to its end.
    QString sql = QStringLiteral("select substr(skrq,1,10),count(*) from card where skrq>=:d1 and skrq<:d2");
    QVariantMap binds{{QStringLiteral(":d1"), platform::datetext::toDatabase(DateTimePicker3->date())},
                      {QStringLiteral(":d2"), platform::datetext::toDatabase(DateTimePicker4->date().addDays(1))}};
    // Each filter is added only when its box has text, so empty boxes mean every name and every
    // type.
    if (!ComboBox3->currentText().isEmpty()) {
        sql += QStringLiteral(" and kmc=:kmc");
        binds.insert(QStringLiteral(":kmc"), ComboBox3->currentText());
    }
    if (!ComboBox2->currentText().isEmpty()) {
        sql += QStringLiteral(" and jcklx=:jcklx");
        binds.insert(QStringLiteral(":jcklx"), ComboBox2->currentText());
    }
    // order by 1 sorts by the first selected column, the date part, as the grouping does.
    sql += QStringLiteral(" group by substr(skrq,1,10) order by 1");
    run(Chart2, CheckBox8, CheckBox6, CheckBox5, CheckBox7, sql, binds);
}

// The panel is hidden so the buttons are not in the image, and shown again on both paths; grab
// takes the whole window, not the page passed in.
void TForm_zhtjfx::print(QWidget *page, QWidget *panel)
{
    panel->hide();
    try {
        const QImage image = grab().toImage();
        panel->show();
        platform::printImage(image, m_pageLayout, QStringLiteral("Korvanta zhtjfx"));
    } catch (...) {
        panel->show();
        // Any exception from grabbing or printing ends in this one message.
        platform::dialogs().message(QStringLiteral("打印出错！"), QStringLiteral("提示"), platform::DialogIcon::Error,
                                    platform::DialogButtons::Ok);
    }
    Q_UNUSED(page);
}

void TForm_zhtjfx::BitBtn2Click() { print(TabSheet1, Panel1); }
void TForm_zhtjfx::BitBtn6Click() { print(TabSheet2, Panel2); }

// The dialog edits a high-resolution printer preloaded with the current layout; only an accepted
// dialog changes m_pageLayout, which both pages' print use.
void TForm_zhtjfx::pageSetup()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_pageLayout);
    QPageSetupDialog dialog(&printer, this);
    if (platform::dialogs().execModal(dialog) == QDialog::Accepted)
        m_pageLayout = printer.pageLayout();
}

void TForm_zhtjfx::BitBtn3Click() { pageSetup(); }
void TForm_zhtjfx::BitBtn7Click() { pageSetup(); }
// Both exit buttons close the whole window, not their page.
void TForm_zhtjfx::BitBtn4Click() { closeWindow(); }
void TForm_zhtjfx::BitBtn8Click() { closeWindow(); }

} // namespace queries
