#pragma once
#include "platform/db/db.h"
#include "platform/values/money.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

#include <stdexcept>

// The lockers (`cwg`): adding, changing, renting, releasing and deleting one
// locker. Renting and releasing also keep the renting card's locker flag and
// count in step, through the card ledger, in the same transaction; each
// operation reads the locker again inside its transaction, so a window that
// shows an older state never rents a locker twice or frees one twice. A
// refusal throws LockerRefused before anything is written.
namespace consumption::lockers {

using platform::Money;
using platform::db::Connection;

// An operation refused; the text is the notice for the operator, the
// information box captioned 提示 unless `plain` (the plain message box).
class LockerRefused : public std::runtime_error {
public:
    explicit LockerRefused(const QString &notice, bool plain = false)
        : std::runtime_error(notice.toStdString()), m_notice(notice), m_plain(plain) {}
    QString notice() const { return m_notice; }
    bool plain() const { return m_plain; }

private:
    QString m_notice;
    bool m_plain;
};

extern const QString kRented; // "是"
extern const QString kFree;   // "否"

// "编码为：" + code + "的储物柜已租出！"
QString alreadyRentedNotice(const QString &code);
// "编码为：" + code + "的储物柜还没出租，无需解租！"
QString notRentedNotice(const QString &code);

// A locker as stored; `id` 0 when there is none.
struct Locker {
    qint64 id = 0;
    QString bm, mc, bz, kh;
    Money zjje;
    bool rented = false;
};
Locker readLocker(Connection &conn, qint64 id);

// A new free locker. Refused: a locker with the same code, compared without
// regard to case ("编号为：" + code + "储物柜已经存在！", plain box).
void addLocker(Connection &conn, const QString &code, const QString &name, Money amount, const QString &remark);

// Name, amount and remark of a locker; its code and its rental stay.
void modifyLocker(Connection &conn, qint64 id, const QString &name, Money amount, const QString &remark);

// Rents the locker to the card `kh` on `date`: the locker rented with the card
// and the date, the card's flag and count through the ledger. Refused: the
// locker rented already, the card not found in the state "正常".
void rentLocker(Connection &conn, qint64 id, const QString &kh, const QDate &date);

// Frees the locker and takes it off its renting card's count (a card
// without a row, or with no count, is left alone). Refused: the locker free
// already.
void releaseLocker(Connection &conn, qint64 id);

// Deletes a free locker. Refused: the locker rented (code +
// "储物柜正在租用中,请先解租后删除！").
void deleteLocker(Connection &conn, qint64 id);

} // namespace consumption::lockers
