#pragma once
#include "core/tabbedchildwindow.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
namespace Ui { class Tform_tsck; }
namespace core { class Services; }
namespace platform { class DataGrid; }

namespace queries {

// The expiry reminder "磁卡限期消费提醒": the cards with an expiry date that
// has passed or falls within the configured number of days, listed on the
// shared card dataset, with their count and balance total, and the history
// of the current card.
class Tform_tsck : public core::TabbedChildWindow {
    Q_OBJECT
public:
    explicit Tform_tsck(core::Services &services, QWidget *parent = nullptr);
    ~Tform_tsck() override;

    // The listing step, run when the window is created and shown.
    void FormShow() { BitBtn1Click(); }

    // "查看限期消费到期提醒": reads the look-ahead days again and lists the
    // expiry cards whose expiry date is at most that many days from today.
    // Never reports a failure: a database failure leaves the list and the
    // totals line empty.
    void BitBtn1Click();
    void BitBtn13Click(); // 第一条
    void BitBtn14Click(); // 最后条
    void BitBtn9Click();  // 消费历史
    void BitBtn11Click(); // 退出

    // The last date listed (today plus the look-ahead).
    QDate limitDate() const { return m_limit; }

    platform::DataGrid *grid() const;
    QString totalsText() const;

    Ui::Tform_tsck *form() const { return ui.get(); }

private:
    core::Services &m_services;
    std::unique_ptr<Ui::Tform_tsck> ui;
    QLabel *m_totals = nullptr;
    QDate m_limit;
};

// What a successful login opens when the reminder is switched on: the open
// reminder brought forward, or a new one created with its caption and tab
// page, listing once.
Tform_tsck *openExpiryReminder(core::Services &services, QWidget *parent = nullptr);

} // namespace queries
