#pragma once
// (Tests include "ui_form_ckywcl.h" themselves, so that it is generated for
// them.) The counter as the consumption tests need it: a program folder, the main
// window with an operator and a clock, the data module, the consumption window
// shown once, the dialogs scripted and the voice prompts recorded.
#include "consumption/counter/form_ckywcl.h"
#include "core/form_data.h"
#include "core/mainwindow/form_main.h"
#include "platform/system/clock.h"
#include "platform/db/db.h"
#include "platform/ini/ini.h"
#include "platform/media/media.h"
#include "support/fixture.h"
#include "support/program.h"
#include "support/scripted_dialogs.h"
#include "ui_form_ckywcl.h"

#include <QLabel>
#include <QtTest>
#include <memory>

namespace testsupport {

class Counter : public Program {
public:
    // The time that the clock and the main window's clock panel show.
    static QDateTime defaultNow() { return QDateTime(QDate(2026, 12, 13), QTime(22, 15, 30)); }

    // `ini` entries (section, key, value) are written into card_cssz.ini
    // before the window first shows.
    explicit Counter(const QString &op = QStringLiteral("营业员"),
                     const QList<QStringList> &ini = {})
        : Program(op)
    {
        for (const QStringList &e : ini)
            platform::IniFile(folder.file("card_cssz.ini")).writeString(e[0], e[1], e[2]);
        m_previousRecorder = platform::SoundPlayer::setRecorder([this](const QString &path) { sounds << path; });
        setNow(defaultNow());
        main->statusPanel(3)->setText(QStringLiteral("2026-12-13 22:15:30"));
        main->services().setReportManager({}); // tests give one where they need it
        window = std::make_unique<consumption::TForm_ckywcl>(main->services());
        window->show();
    }
    ~Counter()
    {
        window.reset();
        platform::Clock::reset();
        platform::SoundPlayer::setRecorder(std::move(m_previousRecorder));
    }

    Ui::TForm_ckywcl *ui() const { return window->form(); }
    platform::db::Connection &conn() { return data->conn; }

    void setNow(const QDateTime &t) { platform::Clock::setFixed(t); }

    // A usable card, without a password, with the values given on top.
    void addCard(const QString &kh, const QVariantMap &values = {})
    {
        QVariantMap row{
            {"kh", kh}, {"zt", "正常"}, {"je", 200.0}, {"zk", 0.0}, {"ckr", "张三"},
            {"sfjc_zkk", "计次卡"}, {"cslx", "不限次"}, {"xfcs", "不限次"}, {"yxfcs", 0},
            {"xqxf", "否"}, {"sfsdck", "否"}, {"pz2", "否"}, {"pz3", "否"}, {"ynjfxf", "否"},
            {"skrq", "2026-01-05 00:00:00"},
        };
        for (auto it = values.begin(); it != values.end(); ++it)
            row.insert(it.key(), it.value());
        platform::db::insertRow(conn(), "card", row);
    }


    // The first value of the first row of a select.
    QVariant value(const QString &sql, const QVariantMap &binds = {})
    {
        const QVariantList row = platform::db::aggregate(conn(), sql, binds);
        return row.isEmpty() ? QVariant() : row.first();
    }
    qint64 count(const QString &table) { return value("select count(*) from " + table).toLongLong(); }

    // A row of a select as column -> value.
    QVariantMap row(const QString &sql, const QVariantMap &binds = {})
    {
        return platform::db::firstRow(conn(), sql, binds);
    }

    // What the posting writes: rows of the journal, the log and the timings.
    QList<qint64> writtenRows() { return {count("card_xf"), count("card_xgjr"), count("card_js"), count("card_ssjs")}; }

    // The card reader: the number followed by Enter in the card box.
    void swipe(const QString &kh)
    {
        ui()->Edit1->setText(kh);
        QTest::keyClick(ui()->Edit1, Qt::Key_Return);
    }

    QString summary() const { return main->statusPanel(4)->text(); }

    QStringList sounds;
    std::unique_ptr<consumption::TForm_ckywcl> window;

private:
    platform::SoundPlayer::Recorder m_previousRecorder;
};

} // namespace testsupport
