/*
 * Drives a category tree of up to three levels. The QTreeWidget is rebuilt from TreeTable's nodes
 * under one root item, and the name and parent boxes with the buttons edit it. The buttons switch
 * between a browsing state, with add, remove and modify on, and an edit state, with save and
 * cancel on. m_mode decides whether save calls TreeTable::add or modify, and refuse turns each
 * refusing outcome into a message. In edit state a click on a node picks it as the parent; a
 * double click loads its row into the boxes.
 */
#include "consumption/tree/treeeditor.h"

#include "core/windowkit.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace consumption {

using platform::dialogs;
using Outcome = TreeTable::Outcome;

namespace {
// The same words in every tree window.
const char *const kParentUnknown = "此父类别不存，请在左边树形目录中选择父类别，或者添加父类别！";
const char *const kParentInvalid = "此父类别会使目录超过三级或形成循环，请重新选择！";
const char *const kLevel3Parent = "只支持三级目录，此级无法当作父类别，请重新选择！";
const char *const kDeleteParent = "此类别为父类别，如果删除，它的子类别将全部被删除,确定要删除？";
const char *const kDeleteLeaf = "你确定要删除此类别信息吗？";
} // namespace

TreeEditor::TreeEditor(TreeTable table, TreeEditorWidgets widgets, TreeEditorTexts texts, QObject *parent)
    : QObject(parent)
    , m_table(std::move(table))
    , m_w(widgets)
    , m_texts(std::move(texts))
{
    QTreeWidget *tree = m_w.tree;
    tree->setHeaderHidden(true);
    // Names are edited only through the boxes, never in place.
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setMouseTracking(true); // hot tracking
    // Click handlers run inside platform::guarded, as Enter in the boxes does.
    connect(tree, &QTreeWidget::itemClicked, this, [this] { platform::guarded([this] { click(); }); });
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { platform::guarded([this] { doubleClick(); }); });
    // The boxes are watched for Enter, and the pick button for being enabled or disabled.
    m_w.name->installEventFilter(this);
    m_w.parent->installEventFilter(this);
    for (QWidget *box : m_w.moreBoxes)
        box->installEventFilter(this);
    if (m_w.pick) {
        m_w.pick->installEventFilter(this);
        givePickItsLetter();
    }
}

void TreeEditor::givePickItsLetter()
{
    // Two buttons with one letter share its shortcut, and a shared shortcut
    // only moves the focus between them; so one of them holds it at a time.
    const QKeySequence letter = QKeySequence::mnemonic(m_w.add->text());
    // If add has no mnemonic, or pick's letter differs, add keeps whatever shortcut it already
    // has.
    if (letter.isEmpty() || letter != QKeySequence::mnemonic(m_w.pick->text()))
        return;
    // add holds the letter only while pick is disabled; while pick is enabled, the letter reaches
    // pick through its mnemonic.
    m_w.add->setShortcut(m_w.pick->isEnabled() ? QKeySequence() : letter);
}

bool TreeEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_w.pick) {
        if (event->type() == QEvent::EnabledChange)
            givePickItsLetter();
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter starts adding only in the browsing state; in edit state it is swallowed and
            // does nothing.
            if (m_w.add->isEnabled())
                platform::guarded([this] { addPressed(); });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TreeEditor::opening()
{
    // A name goes into the tree's table and into every column that refers to
    // it; 从属于 is such a name, stored as the parent.
    const TreeTableLayout &layout = m_table.layout();
    platform::db::Connection &conn = m_table.connection();
    core::kit::limitToColumns(conn, layout.table,
                              {{m_w.name, QStringLiteral("hplb")}, {m_w.parent, QStringLiteral("hplb")},
                               {m_w.parent, QStringLiteral("csy")}});
    for (const auto &[table, column] : layout.references)
        core::kit::limitToColumns(conn, table, {{m_w.name, column}, {m_w.parent, column}});
    // Opens with empty boxes, a freshly built tree and adding mode; the buttons are left as they
    // were.
    m_w.name->clear();
    m_w.parent->clear();
    if (showValues)
        showValues(std::nullopt);
    rebuild();
    m_mode = Mode::Adding;
}

void TreeEditor::rebuild()
{
    QTreeWidget *tree = m_w.tree;
    tree->clear();
    auto *root = new QTreeWidgetItem(tree, QStringList{m_table.layout().rootName});
    // Level 0 marks the root; nodes carry their TreeTable level, 3 being the deepest.
    root->setData(0, LevelRole, 0);
    // The std::function lets the lambda call itself for each node's children.
    std::function<void(QTreeWidgetItem *, const QList<TreeTable::Node> &)> addChildren =
        [&addChildren](QTreeWidgetItem *under, const QList<TreeTable::Node> &nodes) {
            for (const TreeTable::Node &n : nodes) {
                auto *item = new QTreeWidgetItem(under, QStringList{n.name});
                item->setData(0, LevelRole, n.level);
                addChildren(item, n.children);
            }
        };
    addChildren(root, m_table.tree());
    root->setExpanded(true);
    // After a rebuild no node is current or selected, so selectedNode returns null until the user
    // picks one.
    tree->setCurrentItem(nullptr);
    tree->clearSelection();
}

bool TreeEditor::selectNode(const QString &name)
{
    QTreeWidgetItem *node = nullptr;
    for (QTreeWidgetItemIterator it(m_w.tree); *it && !node; ++it)
        if ((*it)->data(0, LevelRole).toInt() != 0 && (*it)->text(0) == name)
            node = *it;
    if (!node)
        return false;
    for (QTreeWidgetItem *above = node->parent(); above; above = above->parent())
        above->setExpanded(true);
    m_w.tree->setCurrentItem(node);
    node->setSelected(true);
    m_w.tree->scrollToItem(node);
    m_current = name;
    return true;
}

QTreeWidgetItem *TreeEditor::selectedNode() const
{
    QTreeWidgetItem *item = m_w.tree->currentItem();
    // A current item that is not selected does not count.
    return item && item->isSelected() ? item : nullptr;
}

QTreeWidgetItem *TreeEditor::item(const QString &name) const
{
    const QList<QTreeWidgetItem *> found =
        m_w.tree->findItems(name, Qt::MatchFixedString | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void TreeEditor::click()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node)
        return;
    m_current = node->text(0);
    if (m_w.add->isEnabled())
        return; // browsing: the click only chooses the node
    // In edit state a click picks the parent; a level-3 node is refused, since a child under it
    // would make a fourth level.
    if (node->data(0, LevelRole).toInt() == 3) {
        dialogs().beep();
        dialogs().information(QString::fromUtf8(kLevel3Parent));
        return;
    }
    const std::optional<QVariantMap> row =
        node->data(0, LevelRole).toInt() == 0 ? std::nullopt : m_table.row(node->text(0));
    m_w.parent->setText(row ? row->value(QStringLiteral("hplb")).toString() : QString());
    m_w.name->setFocus();
}

void TreeEditor::loadRow(const QString &name)
{
    const std::optional<QVariantMap> row = m_table.row(name);
    // A name with no row empties both boxes.
    m_w.name->setText(row ? row->value(QStringLiteral("hplb")).toString() : QString());
    m_w.parent->setText(row ? row->value(QStringLiteral("csy")).toString() : QString());
    if (showValues)
        showValues(row);
    m_w.name->setFocus();
}

void TreeEditor::doubleClick()
{
    QTreeWidgetItem *node = selectedNode();
    if (!node)
        return;
    // Loads the row without switching to edit state; modifyPressed does that.
    loadRow(node->text(0));
    m_current = node->text(0);
}

void TreeEditor::browseState()
{
    m_w.add->setEnabled(true);
    m_w.remove->setEnabled(true);
    m_w.modify->setEnabled(true);
    m_w.save->setEnabled(false);
    m_w.cancel->setEnabled(false);
}

void TreeEditor::editState()
{
    m_w.add->setEnabled(false);
    m_w.remove->setEnabled(false);
    m_w.modify->setEnabled(false);
    m_w.save->setEnabled(true);
    m_w.cancel->setEnabled(true);
}

void TreeEditor::addPressed()
{
    // Each action that changes the tree first asks allowed.
    if (!allowed())
        return;
    m_w.name->clear();
    m_w.name->setFocus();
    editState();
    m_mode = Mode::Adding;
}

void TreeEditor::modifyPressed()
{
    if (!allowed())
        return;
    QTreeWidgetItem *node = selectedNode();
    if (m_current.isEmpty() || !node) {
        dialogs().information(m_texts.selectFirst);
        return;
    }
    // The node shown in the boxes is the one modified (the selection may have
    // moved by keyboard since the last click).
    m_current = node->text(0);
    // The old name is kept because the name box may change before saving, and modify has to find
    // the old row.
    m_underModification = m_current;
    loadRow(m_current);
    editState();
    m_mode = Mode::Modifying;
}

void TreeEditor::cancelPressed()
{
    // Back to browsing with empty boxes; the tree and its selection stay as they are.
    browseState();
    m_w.name->clear();
    m_w.parent->clear();
    if (showValues)
        showValues(std::nullopt);
    m_w.name->setFocus();
}

// Shows a refusal; false when the outcome is none.
bool TreeEditor::refuse(Outcome outcome)
{
    QString text;
    switch (outcome) {
    // Shown without a beep, unlike the refusals that break out of the switch.
    case Outcome::SameAsParent:
        dialogs().information(m_texts.sameAsParent);
        return true;
    case Outcome::EmptyName: text = m_texts.emptyName; break;
    case Outcome::NameTooLong: text = m_texts.nameTooLong; break;
    case Outcome::NameTaken: text = m_texts.nameTaken; break;
    case Outcome::ParentUnknown: text = QString::fromUtf8(kParentUnknown); break;
    case Outcome::ParentInvalid: text = QString::fromUtf8(kParentInvalid); break;
    case Outcome::NoSuchNode:
        dialogs().information(m_texts.selectFirst);
        return true;
    default:
        // Success outcomes such as AddedTop land here and are not refusals.
        return false;
    }
    dialogs().beep();
    dialogs().information(text);
    return true;
}

void TreeEditor::savePressed()
{
    if (!allowed())
        return;
    const QString name = m_w.name->text();
    const QString parent = m_w.parent->text();
    // The checks that need no row come before the further boxes.
    if (name == parent)
        return void(refuse(Outcome::SameAsParent));
    // Tested after SameAsParent, so two empty boxes are reported as a name equal to its parent.
    if (name.isEmpty())
        return void(refuse(Outcome::EmptyName));
    // Counted in code points: a character outside the Basic Multilingual Plane counts once, not as
    // two UTF-16 units.
    if (name.toUcs4().size() > m_table.layout().maxNameLength)
        return void(refuse(Outcome::NameTooLong));
    QVariantMap values;
    if (readValues) {
        const std::optional<QVariantMap> read = readValues();
        // When readValues returns nothing, the save ends with no message from here.
        if (!read)
            return;
        values = *read;
    }

    if (m_mode == Mode::Modifying) {
        const Outcome outcome = m_table.modify(m_underModification, name, parent, values);
        if (refuse(outcome))
            return;
        dialogs().information(outcome == Outcome::ModifiedTop ? m_texts.modifiedTop : m_texts.modifiedChild);
        // cancelPressed returns to browsing and clears the boxes; the rebuild then drops the
        // selection, which selectNode restores under the new name.
        cancelPressed();
        rebuild();
        // The node just changed stays selected under its new name.
        selectNode(name);
        m_mode = Mode::Adding;
        return;
    }

    const Outcome outcome = m_table.add(name, parent, values);
    if (refuse(outcome))
        return;
    dialogs().information(outcome == Outcome::AddedTop ? m_texts.addedTop : m_texts.addedChild);
    // Adding again under the same parent, with the same further values.
    m_w.name->clear();
    m_w.name->setFocus();
    // The parent box keeps its text and the state stays editing, so the next name can be typed at
    // once.
    editState();
    m_mode = Mode::Adding;
    rebuild();
}

void TreeEditor::deletePressed()
{
    if (!allowed())
        return;
    QTreeWidgetItem *node = selectedNode();
    if (!node)
        return;
    const QString name = node->text(0);
    // Any node not on level 3 gets the warning about its subcategories, with a beep, whether or
    // not it has children.
    if (node->data(0, LevelRole).toInt() != 3) {
        dialogs().beep();
        if (!dialogs().confirm(QString::fromUtf8(kDeleteParent)))
            return;
    } else if (!dialogs().confirm(QString::fromUtf8(kDeleteLeaf))) {
        return;
    }
    // Rebuilt after removal, so the tree shows the table as it now is, with nothing selected.
    m_table.remove(name);
    rebuild();
    dialogs().information(m_texts.deleted);
}

} // namespace consumption
