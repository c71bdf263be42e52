#pragma once
#include "platform/db/db.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace consumption::goods {

// The goods table and its category tree.
inline const QString kTable = QStringLiteral("货品信息表");
inline const QString kCategoryTable = QStringLiteral("hplbb");
inline const QString kCategoryRoot = QStringLiteral("商品类别");

// The column a sort text of the goods list names: the sort box's items
// ("商品简称", "商品编码", "型号", "规格", "单价") and the typed alert limits
// ("警戒上限", "警戒下限"); any other text keeps `current`.
QString sortColumn(const QString &text, const QString &current);

// The condition selecting the goods of a category (bound values into
// `binds`): filed directly under it, or with `withChildren` also under its
// children and grandchildren by the tree; a name with no category row (the
// root) selects every item then.
QString categoryCondition(platform::db::Connection &conn, const QString &category, bool withChildren,
                          QVariantMap &binds);

// The column of a search field of the search dialog ("商品简名", "商品编码",
// "简名首字拼音", "型号", "规格", "单位"); empty for any other text.
QString searchColumn(const QString &field);

// A goods record as the record dialog hands it over: the texts of its boxes
// (an empty text leaves the stored column as it is on a modification) and
// the numbers already converted (null: left as it is).
struct Record {
    QString bm, jm, qm, xh, gg, dw, sslb, bz;
    QVariant dj, rbdj, dhjf;
};

// The first box of a record longer than its column, as the refusal names
// it: "商品编码不可以超过10个字！"; empty when every box fits.
QString tooLong(const Record &record);

// Adds a record in one transaction, its initials built from the short name;
// false (nothing written) when an item with the same code or the same short
// name exists.
bool add(platform::db::Connection &conn, const Record &record);

// Writes the non-empty boxes of a record over the item with its code (the
// code itself never changes); the initials follow the short name.
void modify(platform::db::Connection &conn, const Record &record);

// Deletes the item with a code.
void remove(platform::db::Connection &conn, const QString &bm);

// Every category name, in stored order.
QStringList categoryNames(platform::db::Connection &conn);

} // namespace consumption::goods
