#pragma once
#include "consumption/tree/treetable.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace consumption {

// The texts a tree window shows; each window has its own nouns.
struct TreeEditorTexts {
    QString sameAsParent;  // "房台号和从属于不可以相同！"
    QString emptyName;     // "请录入房台号！"
    QString nameTaken;     // "录入房台号已经存在！"
    QString nameTooLong;   // "房台号不可以超过30个字！"
    QString addedTop;      // "房台号父类别增加成功！"
    QString addedChild;    // "房台号子类别增加成功！"
    QString modifiedTop;   // "房台号父类别修改成功！"
    QString modifiedChild; // "房台号修改成功！"
    QString selectFirst;   // "请选择房台号！"
    QString deleted;       // "房台号已经被删除！"
};

// The widgets of a tree window that the editor drives.
struct TreeEditorWidgets {
    QTreeWidget *tree = nullptr;
    QLineEdit *name = nullptr;   // the node's name
    QLineEdit *parent = nullptr; // 从属于
    QAbstractButton *add = nullptr;
    QAbstractButton *save = nullptr;
    QAbstractButton *cancel = nullptr;
    QAbstractButton *remove = nullptr;
    QAbstractButton *modify = nullptr;
    // 选中, which the window enables while it is opened to pick a node.
    QAbstractButton *pick = nullptr;
    // The window's further boxes (a price): Enter there presses 添加 too.
    QList<QWidget *> moreBoxes = {};
};

// The widgets of a tree window's form, which names them alike in every tree
// window.
template <class Form>
TreeEditorWidgets treeEditorWidgets(Form *ui, QList<QWidget *> moreBoxes = {})
{
    return {ui->TreeView1, ui->Edit1, ui->combobox1, ui->BitBtn1, ui->BitBtn2,
            ui->BitBtn3,   ui->BitBtn4, ui->BitBtn5, ui->BitBtn7,   std::move(moreBoxes)};
}

// The editing of a three-level tree window: the tree under its root, the
// click and double click, and 添加, 修改, 保存, 取消 and 删除 with their
// button states, checks and messages; 添加 is the default button: Enter in
// the name, 从属于 or a further box presses it while it is enabled. When 选中
// and 添加 underline the same letter, Alt+letter presses 选中 while it is
// enabled (the window was opened to pick) and 添加 otherwise. The window keeps its own further boxes
// (a price) through readValues/showValues and its right through mayEdit.
class TreeEditor : public QObject {
    Q_OBJECT
public:
    enum class Mode { Adding, Modifying };
    // The tree's items carry their level in this role (0 for the root).
    static constexpr int LevelRole = Qt::UserRole + 1;

    TreeEditor(TreeTable table, TreeEditorWidgets widgets, TreeEditorTexts texts, QObject *parent = nullptr);

    // The further columns from the window's boxes, converted before anything
    // is written; none when the window refused them (it said why).
    std::function<std::optional<QVariantMap>()> readValues;
    // Shows a row's further columns in the window's boxes; none empties them.
    std::function<void(const std::optional<QVariantMap> &row)> showValues;
    // Whether the operator may change the tree (checked by every change;
    // the refusal is the check's own).
    std::function<bool()> mayEdit;

    TreeTable &table() { return m_table; }
    const TreeEditorWidgets &widgets() const { return m_w; }

    // The window's opening: boxes emptied, tree built, adding.
    void opening();
    void rebuild();
    // Selects a node by its exact name (not the root), opening its
    // ancestors and scrolling to it, and makes it the current node; false
    // when the tree does not show it.
    bool selectNode(const QString &name);

    void click();       // a click on the tree
    void doubleClick(); // a double click on the tree
    void addPressed();
    void modifyPressed();
    void savePressed();
    void cancelPressed();
    void deletePressed();

    // The node last clicked or double-clicked (kept until another is).
    QString currentName() const { return m_current; }
    Mode mode() const { return m_mode; }
    QString nameUnderModification() const { return m_underModification; }
    // The selected node of the tree, null when none.
    QTreeWidgetItem *selectedNode() const;
    // The item of a name in the tree (the root for its name), null when it
    // is not shown.
    QTreeWidgetItem *item(const QString &name) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void givePickItsLetter();
    void browseState();
    void editState();
    void loadRow(const QString &name);
    bool refuse(TreeTable::Outcome outcome);
    bool allowed() const { return !mayEdit || mayEdit(); }

    TreeTable m_table;
    TreeEditorWidgets m_w;
    TreeEditorTexts m_texts;
    QString m_current;
    QString m_underModification;
    Mode m_mode = Mode::Adding;
};

} // namespace consumption
