/*
 * Keeps a tree of at most three levels in one table and changes it inside transactions. Each
 * reading method starts from the whole table as read by rows() and works on that list in memory:
 * tree() groups rows by parent name and level, while levelUnder and subtree derive a node's level
 * and its descendants. add, modify and remove check that list before they write, and names are
 * compared case-insensitively in memory but matched through SQL equality in the statements. modify
 * writes the node, then its descendants' levels, then the parent column of its children and every
 * reference column, all in one transaction.
 */
#include "consumption/tree/treetable.h"

#include <QSet>
#include <stdexcept>

namespace consumption {

using platform::db::Query;
using platform::db::quoteName;

namespace {

// The case-folded form serves as the key of subtree's seen set, so names that differ only in case
// count as one node there.
QString key(const QString &name) { return name.toCaseFolded(); }

// Makes "Abc" and "aBC" the same node, so add refuses the second with NameTaken.
bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// An empty parent is stored as SQL NULL rather than as an empty string.
QVariant textOrNull(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

} // namespace

TreeTable::TreeTable(platform::db::Connection &connection, TreeTableLayout layout)
    : m_conn(connection)
    , m_layout(std::move(layout))
{
}

// Reads every row in rowid order, so all derived lists keep the stored order; only the level text
// is trimmed, so " 2" compares equal to "2".
QList<TreeTable::Row> TreeTable::rows() const
{
    Query q(m_conn);
    // The rowid is kept as rid so that later updates and deletes can hit one row even when two
    // rows share a name.
    q.setSql(QStringLiteral("select rowid as rid, hplb, csy, bs from %1 order by rowid").arg(quoteName(m_layout.table)));
    q.open();
    QList<Row> out;
    for (q.first(); !q.eof(); q.next())
        out.append({q.asInt(QStringLiteral("rid")), q.asString(QStringLiteral("hplb")), q.asString(QStringLiteral("csy")),
                    q.asString(QStringLiteral("bs")).trimmed()});
    return out;
}

QList<TreeTable::Node> TreeTable::tree() const
{
    const QList<Row> all = rows();
    // Takes only rows whose level text is exactly the wanted level under a matching parent; a row
    // stored as level "3" directly under a level-1 node matches no call and is not shown.
    auto childrenOf = [&all](const QString &parent, int level) {
        QList<Node> nodes;
        const QString wanted = QString::number(level);
        for (const Row &r : all) {
            if (r.level == wanted && sameName(r.parent, parent))
                nodes.append({r.name, level, {}});
        }
        return nodes;
    };
    QList<Node> top;
    for (const Row &r : all) {
        if (r.level != QLatin1String("1"))
            continue;
        // With rows A(1), B(2, parent A) and C(3, parent B) the result is A, then B, then C; a row
        // of level 2 whose parent is C is never asked for and stays hidden.
        Node one{r.name, 1, childrenOf(r.name, 2)};
        for (Node &two : one.children)
            two.children = childrenOf(two.name, 3);
        top.append(one);
    }
    return top;
}

// The name is matched by SQL equality, not by sameName, and an empty result gives no map.
std::optional<QVariantMap> TreeTable::row(const QString &name) const
{
    Query q(m_conn);
    q.setSql(QStringLiteral("select * from %1 where hplb = :name order by rowid").arg(quoteName(m_layout.table)));
    q.bind(QStringLiteral(":name"), name);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    QVariantMap out;
    for (const QString &field : q.fieldNames())
        out.insert(field, q.value(field));
    return out;
}

// The checks run in this order, so an empty name with an empty parent gives SameAsParent, not
// EmptyName. The parent test is case-sensitive. The length counts code points through toUcs4, so a
// character outside the BMP counts as one; with a limit of 50, a name of 51 characters is refused.
std::optional<TreeTable::Outcome> TreeTable::nameFault(const QString &name, const QString &parent) const
{
    if (name == parent)
        return Outcome::SameAsParent;
    if (name.isEmpty())
        return Outcome::EmptyName;
    if (name.toUcs4().size() > m_layout.maxNameLength)
        return Outcome::NameTooLong;
    return std::nullopt;
}

// The first row that matches case-insensitively decides: level "1" gives 2, "2" gives 3, and "3"
// or any other text gives 0. The root's name is compared exactly.
int TreeTable::levelUnder(const QList<Row> &all, const QString &parent) const
{
    if (parent.isEmpty() || parent == m_layout.rootName)
        return 1;
    for (const Row &r : all) {
        if (sameName(r.name, parent))
            return (r.level == QLatin1String("1") || r.level == QLatin1String("2")) ? r.level.toInt() + 1 : 0;
    }
    return 0;
}

void TreeTable::checkValueColumns(const QVariantMap &values) const
{
    // Only the columns the window was built with: never a name from input.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Refused with an exception, not an Outcome, because the keys become column names in the
        // SQL that setValues builds.
        if (!m_layout.valueColumns.contains(it.key()))
            throw std::logic_error("tree table: unknown value column");
    }
}

// Walks breadth-first by parent names. seen starts with the node itself, so each row is taken once
// and the loop ends even when parent names form a cycle. For A→B→C, subtree(A) gives (B,1) and
// (C,2), with height 2. Each round scans every row.
QList<QPair<TreeTable::Row, int>> TreeTable::subtree(const QList<Row> &all, const QString &name, int *height) const
{
    QList<QPair<Row, int>> out;
    QSet<QString> seen{key(name)};
    QList<QPair<QString, int>> queue{{name, 0}};
    int deepest = 0;
    while (!queue.isEmpty()) {
        const auto [parent, depth] = queue.takeFirst();
        for (const Row &r : all) {
            if (!sameName(r.parent, parent) || seen.contains(key(r.name)))
                continue;
            seen.insert(key(r.name));
            out.append({r, depth + 1});
            deepest = std::max(deepest, depth + 1);
            queue.append({r.name, depth + 1});
        }
    }
    if (height)
        *height = deepest;
    return out;
}

// Bind names are numbered from the current size of binds; modify arrives with four binds, so the
// first value becomes ":v_4" and cannot clash with the fixed ones.
void TreeTable::setValues(QStringList &assignments, QVariantMap &binds, const QVariantMap &values) const
{
    checkValueColumns(values);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString bind = QStringLiteral(":v_") + QString::number(binds.size());
        assignments << quoteName(it.key()) + QStringLiteral(" = ") + bind;
        binds.insert(bind, it.value());
    }
}

// The name checks need no read, so they run before the transaction; the duplicate check and the
// insert then see the same reread table.
TreeTable::Outcome TreeTable::add(const QString &name, const QString &parent, const QVariantMap &values)
{
    if (const auto fault = nameFault(name, parent))
        return *fault;
    return platform::db::transaction(m_conn, [&] {
        const QList<Row> all = rows();
        for (const Row &r : all) {
            if (sameName(r.name, name))
                return Outcome::NameTaken;
        }
        const int level = levelUnder(all, parent);
        if (level == 0)
            return Outcome::ParentUnknown;
        checkValueColumns(values);
        QVariantMap row = values;
        row.insert(QStringLiteral("hplb"), name);
        // A top-level node gets a null parent even when the root's name was typed, unlike in
        // modify.
        row.insert(QStringLiteral("csy"), level == 1 ? QVariant() : QVariant(parent));
        row.insert(QStringLiteral("bs"), QString::number(level));
        platform::db::insertRow(m_conn, m_layout.table, row);
        return level == 1 ? Outcome::AddedTop : Outcome::AddedChild;
    });
}

// Refusals come in order: a name taken, a missing node, an unusable parent, and then a loop or
// excess depth. For example, a node with children (height 1) put under a level-2 parent would
// reach level 3+1=4, which gives ParentInvalid.
TreeTable::Outcome TreeTable::modify(const QString &oldName, const QString &name, const QString &parent,
                                     const QVariantMap &values)
{
    if (const auto fault = nameFault(name, parent))
        return *fault;
    return platform::db::transaction(m_conn, [&] {
        const QList<Row> all = rows();
        bool found = false;
        for (const Row &r : all) {
            // A row carrying oldName itself is exempt, so "abc" may be renamed "ABC".
            if (sameName(r.name, name) && !sameName(r.name, oldName))
                return Outcome::NameTaken;
            found = found || sameName(r.name, oldName);
        }
        if (!found)
            return Outcome::NoSuchNode;
        const int level = levelUnder(all, parent);
        if (level == 0)
            return Outcome::ParentUnknown;
        const bool top = level == 1;
        int height = 0;
        const QList<QPair<Row, int>> below = subtree(all, oldName, &height);
        bool loops = false;
        // Only a move under a real parent can close a loop: that happens when the parent is the
        // node itself or lies in its subtree.
        if (!top) {
            loops = sameName(parent, oldName);
            for (const auto &[r, depth] : below)
                loops = loops || sameName(r.name, parent);
        }
        if (loops || level + height > 3)
            return Outcome::ParentInvalid;

        // The node: name, parent, level and the further columns.
        QStringList assignments{QStringLiteral("hplb = :new"), QStringLiteral("csy = :parent"),
                                QStringLiteral("bs = :level")};
        // :old also serves the WHERE clause, which matches every row stored with exactly that
        // name.
        QVariantMap binds{{QStringLiteral(":new"), name},
                          {QStringLiteral(":parent"), textOrNull(parent)},
                          {QStringLiteral(":level"), QString::number(level)},
                          {QStringLiteral(":old"), oldName}};
        setValues(assignments, binds, values);
        Query q(m_conn);
        q.setSql(QStringLiteral("update %1 set %2 where hplb = :old")
                     .arg(quoteName(m_layout.table), assignments.join(QStringLiteral(", "))));
        for (auto it = binds.cbegin(); it != binds.cend(); ++it)
            q.bind(it.key(), it.value());
        q.execSql();

        // The levels below follow the node's. A node that becomes or stays
        // top-level turns only its level-3 children into level 2: a child
        // of another level (an empty one included) keeps it.
        for (const auto &[r, depth] : below) {
            // Under a parent, each descendant takes the new level plus its depth; for example, a
            // node moved to level 2 makes its child level 3, and the height check has already kept
            // this at 3 or below.
            QString childLevel = QString::number(level + depth);
            if (top) {
                // Grandchildren are never rewritten here, so a grandchild stays "3" even when its
                // parent drops from "3" to "2".
                if (depth != 1 || r.level.trimmed() != QLatin1String("3"))
                    continue;
                childLevel = QStringLiteral("2");
            }
            q.setSql(QStringLiteral("update %1 set bs = :level where rowid = :rid").arg(quoteName(m_layout.table)));
            q.bind(QStringLiteral(":level"), childLevel);
            q.bind(QStringLiteral(":rid"), r.rowid);
            q.execSql();
        }
        // The children and the references name it by its new name.
        q.setSql(QStringLiteral("update %1 set csy = :new where csy = :old").arg(quoteName(m_layout.table)));
        q.bind(QStringLiteral(":new"), name);
        q.bind(QStringLiteral(":old"), oldName);
        q.execSql();
        // Each reference pair gets its own update, and the table and column come only from the
        // layout.
        for (const auto &[table, column] : m_layout.references) {
            q.setSql(QStringLiteral("update %1 set %2 = :new where %2 = :old").arg(quoteName(table), quoteName(column)));
            q.bind(QStringLiteral(":new"), name);
            q.bind(QStringLiteral(":old"), oldName);
            q.execSql();
        }
        return top ? Outcome::ModifiedTop : Outcome::ModifiedChild;
    });
}

// For A→B→C, the rows of C and B are deleted by rowid from the in-memory walk, and then every row
// stored as A is deleted.
void TreeTable::remove(const QString &name)
{
    platform::db::transaction(m_conn, [&] {
        const QList<Row> all = rows();
        Query q(m_conn);
        for (const auto &[r, depth] : subtree(all, name, nullptr)) {
            q.setSql(QStringLiteral("delete from %1 where rowid = :rid").arg(quoteName(m_layout.table)));
            q.bind(QStringLiteral(":rid"), r.rowid);
            q.execSql();
        }
        q.setSql(QStringLiteral("delete from %1 where hplb = :name").arg(quoteName(m_layout.table)));
        q.bind(QStringLiteral(":name"), name);
        q.execSql();
    });
}

// Rows whose bs text is not exactly '1', '2' or '3' are selected, so " 2" is re-derived as well.
// They are collected first, and the updates then run through a second query.
int TreeTable::repair()
{
    return platform::db::transaction(m_conn, [&] {
        Query q(m_conn);
        q.setSql(QStringLiteral("select rowid as rid, csy from %1 where bs <> '1' and bs <> '2' and bs <> '3' "
                                "order by rowid")
                     .arg(quoteName(m_layout.table)));
        q.open();
        QList<QPair<qint64, QString>> broken;
        for (q.first(); !q.eof(); q.next())
            broken.append({q.asInt(QStringLiteral("rid")), q.asString(QStringLiteral("csy"))});

        Query look(m_conn);
        for (const auto &[rid, parent] : broken) {
            // The parent is looked up in the database each time, so a parent repaired earlier in
            // rowid order already shows its new level, while a child that comes before its broken
            // parent sees the old level and is skipped.
            look.setSql(QStringLiteral("select bs from %1 where hplb = :parent order by rowid").arg(quoteName(m_layout.table)));
            look.bind(QStringLiteral(":parent"), parent);
            look.open();
            if (look.isEmpty())
                continue;
            bool ok = false;
            const int level = look.asString(QStringLiteral("bs")).trimmed().toInt(&ok) + 1;
            // A parent of level "2" gives 3 and is written; a parent of level "3" gives 4 and is
            // left alone, though the row still counts in the returned total.
            if (!ok || level < 2 || level > 3)
                continue; // never a level the tree cannot hold
            look.setSql(QStringLiteral("update %1 set bs = :level where rowid = :rid").arg(quoteName(m_layout.table)));
            look.bind(QStringLiteral(":level"), QString::number(level));
            look.bind(QStringLiteral(":rid"), rid);
            look.execSql();
        }
        return int(broken.size());
    });
}

} // namespace consumption
