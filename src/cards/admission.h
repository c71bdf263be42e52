#pragma once
#include "platform/db/db.h"

#include <QString>

// The rules that admit a card to a consumption (and to the windows that
// charge a card the same way): a locked card and a count card whose uses are
// spent are refused; otherwise a card in the state "正常", and not past its
// expiry day when it has one, is admitted.
namespace cards {

struct Admission {
    enum class Outcome { Admitted, Refused, NotFound };
    Outcome outcome = Outcome::NotFound;
    QString refusal;         // the notice of a refused card
    bool hasLockers = false; // the card has lockers (`cwg` rows); not set for a refused card
};

// Applies the rules to the card `kh`, in this order: (1) locked
// (`sfsdck` "是") -> refused "卡号为：【kh】的卡锁定中，无法继续消费！"; (2) a
// count card ("计次卡") whose uses `yxfcs` reached its allowed uses `xfcs`
// (unless "不限次") -> refused "卡号为：【kh】的卡已经超出消费次数，无法继续消费！";
// (3) whether it has lockers; (4)-(5) state "正常" and, when `xqxf` is "是",
// expiry `dqrq` on or after today -> admitted, else not found. The admitted
// card row (every column) is left in `admitted`, a query on `conn`.
Admission admitCard(platform::db::Connection &conn, const QString &kh, platform::db::Query &admitted);

} // namespace cards
