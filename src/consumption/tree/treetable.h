#pragma once
#include "platform/db/db.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace consumption {

// A tree of at most three levels kept in one table: each row names itself
// (`hplb`), its parent by name (`csy`, empty at the top) and its level (`bs`,
// the text "1" to "3"). The rooms and tables and the goods categories are such
// trees; each window gives its table, the rows that refer to a node by name,
// and its own texts.
//
// Every change is one transaction and keeps the tree whole: a node's level is
// its parent's plus one, no level is above 3 and no node is its own ancestor.
struct TreeTableLayout {
    QString table;                            // "房台号表"
    QString rootName;                         // the tree's root, also taken as a typed "no parent"
    int maxNameLength = 50;                   // characters
    QList<QPair<QString, QString>> references; // (table, column) holding node names, renamed with them
    QStringList valueColumns;                 // further columns the window writes ("dj")
};

class TreeTable {
public:
    // What an add or a modification came to. Only the first two of each
    // wrote anything.
    enum class Outcome {
        AddedTop,
        AddedChild,
        ModifiedTop,
        ModifiedChild,
        SameAsParent,  // the name equals the parent
        EmptyName,
        NameTooLong,
        NameTaken,     // another node has the name
        ParentUnknown, // no such node, or one on the third level
        ParentInvalid, // the move would make a loop or push nodes below the third level
        NoSuchNode,    // the node to modify has no row (the root)
    };

    struct Node {
        QString name;
        int level = 0;
        QList<Node> children;
    };

    TreeTable(platform::db::Connection &connection, TreeTableLayout layout);

    const TreeTableLayout &layout() const { return m_layout; }
    platform::db::Connection &connection() const { return m_conn; }

    // The shown tree under the root: level-1 rows in stored order, their
    // level-2 children, and theirs on level 3. Rows whose level does not fit
    // their parent's are not shown.
    QList<Node> tree() const;

    // The row of a node (column -> value), none for an unknown name.
    std::optional<QVariantMap> row(const QString &name) const;

    // Adds a node under `parent` (empty or the root's name: the top level).
    // `values` are the further columns.
    Outcome add(const QString &name, const QString &parent, const QVariantMap &values);

    // Renames and moves the node `oldName`; its subtree's levels follow, its
    // children name it by the new name, and so do the references. The typed
    // parent text is stored as typed for the top level.
    Outcome modify(const QString &oldName, const QString &name, const QString &parent,
                   const QVariantMap &values);

    // Deletes the node and every node below it. The references keep the name.
    void remove(const QString &name);

    // Gives every row with a level other than 1 to 3 (an empty level
    // included, a missing one not) the level of its parent plus one, where
    // the parent exists and the result stays within three levels. Returns the
    // number of rows visited.
    int repair();

private:
    struct Row {
        qint64 rowid = 0;
        QString name;
        QString parent;
        QString level;
    };
    QList<Row> rows() const;
    // The rows below `name` by parent names, each with its depth (1 for a
    // child); `height` receives the deepest depth.
    QList<QPair<Row, int>> subtree(const QList<Row> &all, const QString &name, int *height) const;
    // What is wrong with a node's name before any row is read: the same as
    // its parent's, empty or too long; none when it may be used.
    std::optional<Outcome> nameFault(const QString &name, const QString &parent) const;
    // The level a node takes under `parent`: 1 at the top (no parent or the
    // root's name), the parent's plus one under a row of level 1 or 2, 0
    // under a parent that is unknown or may take no children.
    int levelUnder(const QList<Row> &all, const QString &parent) const;
    // Throws for a further column the layout does not name.
    void checkValueColumns(const QVariantMap &values) const;
    void setValues(QStringList &assignments, QVariantMap &binds, const QVariantMap &values) const;

    platform::db::Connection &m_conn;
    TreeTableLayout m_layout;
};

} // namespace consumption
