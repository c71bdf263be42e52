#pragma once
#include "consumption/counter/consumption_posting.h"
#include "platform/values/money.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

namespace Ui { class TForm_ssjs_js; }
namespace core { class Services; }

namespace consumption {

class TForm_ckywcl;

// The hours of a real-time timing in hundredths: whole seconds, rounded once
// half away from zero (27 s is 0.01 h); a span that runs backwards (the clock
// set back) is 0.
qint64 realTimeHundredths(const QDateTime &start, const QDateTime &end);
// The charge: the hours as rounded times the hourly price, to the cent.
platform::Money realTimeCharge(qint64 hundredths, platform::Money price);

// "Now" of the timings: the main window's clock panel read back, to the
// second (the clock while the panel is empty).
QDateTime timingNow(const core::Services &services);

// The end of a real-time timing: finds the running timing of the swiped card,
// measures hours and charge and hands card, room and charge over to the
// consumption window, whose posting closes the timing. One instance lives
// from start-up to exit, shown modeless over the disabled consumption window.
class TForm_ssjs_js : public QWidget {
    Q_OBJECT
public:
    explicit TForm_ssjs_js(core::Services &services, QWidget *parent = nullptr);
    ~TForm_ssjs_js() override;

    Ui::TForm_ssjs_js *form() const { return ui.get(); }

    // 计时结束 of the consumption window.
    void openFrom(TForm_ckywcl &window);

    void FormShow();
    void ActionclearExecute();
    // The lookup of the card box (Enter): true when a running timing was
    // found and measured.
    bool Edit1KeyPress();
    void BitBtn1Click(); // 确定&A: the hand-over
    void BitBtn2Click(); // 取消&X

    // The timing the last lookup measured, for the card it was found for.
    const std::optional<RealTimeEnd> &measured() const { return m_measured; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    core::Services &m_services;
    std::unique_ptr<Ui::TForm_ssjs_js> ui;
    QPointer<TForm_ckywcl> m_window;
    std::optional<RealTimeEnd> m_measured;
    QString m_measuredCard;
    platform::Money m_charge;
};

} // namespace consumption
