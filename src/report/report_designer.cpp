/*
 * Implements the modal template designer. It holds a toolbar, a tree of bands and items, a field
 * list built from the bound data, a design canvas, a one-page preview, and property forms for the
 * selected item and the page. Every edit goes through change(), which edits a copy, rejects it
 * when check() reports a problem, and pushes a TemplateEdit holding both whole templates. Pushing
 * runs redo, so applyState refreshes the template, selection, tree, forms, canvas and delayed
 * preview. m_syncing marks updates made by code so that form signals do not feed them back as
 * edits.
 */
#include "report/report_designer.h"

#include "report/report_canvas.h"
#include "report/report_data.h"
#include "report/report_modal.h"
#include "report/report_render.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include <cmath>

namespace platform::report {

namespace {

// Data roles on tree rows. Band-tree rows carry the band kind, the group index and the item index
// (-1 on a band row). Field rows carry the data-set name and the column.
enum Roles { KindRole = Qt::UserRole, GroupRole, ItemRole, DataSetRole, ColumnRole };

QString itemLabel(const Item &it)
{
    switch (it.type) {
    case ItemType::Text: return QStringLiteral("文本 ") + it.text;
    case ItemType::Line: return QStringLiteral("线条");
    case ItemType::Rect: return QStringLiteral("矩形");
    case ItemType::Picture: return QStringLiteral("图片 ") + it.picture;
    }
    return {};
}

// Group bands add their 1-based number and group field. ref.group indexes groups unchecked, so it
// must name an existing group.
QString bandLabel(const Template &t, const BandRef &ref)
{
    QString s = bandName(ref.kind);
    if (ref.group >= 0)
        s += QString::number(ref.group + 1) + QStringLiteral(" [") + t.groups[ref.group].field + ']';
    return s;
}

// With keyboard tracking off, valueChanged fires once the typed value is finished, not on every
// keystroke, so a typed number becomes one undo step.
QDoubleSpinBox *spin(double min, double max, double step = 1)
{
    auto *s = new QDoubleSpinBox;
    s->setRange(min, max);
    s->setDecimals(2);
    s->setSingleStep(step);
    s->setKeyboardTracking(false);
    return s;
}

} // namespace

// One change of the template: the whole template before and after it, with
// the selection that goes with each.
class TemplateEdit : public QUndoCommand {
public:
    TemplateEdit(ReportDesigner *designer, Template before, Template after, ReportDesigner::Selection selBefore,
                 ReportDesigner::Selection selAfter)
        : m_designer(designer)
        , m_before(std::move(before))
        , m_after(std::move(after))
        , m_selBefore(selBefore)
        , m_selAfter(selAfter)
    {
    }
    // QUndoStack::push calls redo at once, so the after state is put in place by the push itself.
    // undo restores the whole before template and its selection.
    void undo() override { m_designer->applyState(m_before, m_selBefore); }
    void redo() override { m_designer->applyState(m_after, m_selAfter); }

private:
    ReportDesigner *m_designer;
    Template m_before, m_after;
    ReportDesigner::Selection m_selBefore, m_selAfter;
};

ReportDesigner::ReportDesigner(Template t, QString fileName, const ReportData *data, QString pictureFolder,
                               QWidget *parent)
    : QDialog(parent)
    , m_t(std::move(t))
    , m_fileName(std::move(fileName))
    , m_data(data)
    , m_pictureFolder(std::move(pictureFolder))
{
    // The title shows only the part of the file name after its last slash.
    setWindowTitle(QStringLiteral("报表设计 - ") + m_fileName.section('/', -1));
    setModal(true);
    m_undo = new QUndoStack(this);
    buildUi();
    // The first band in the template's order starts out selected, if the template has any band.
    const QList<BandRef> bands = m_t.bands();
    if (!bands.isEmpty())
        m_band = bands.first();
    rebuildTree();
    syncForm();
    syncPageForm();
    m_canvas->templateChanged();
    refreshPreview();
}

void ReportDesigner::buildUi()
{
    auto *root = new QVBoxLayout(this);

    auto *bar = new QHBoxLayout;
    // The buttons are not auto-default, so pressing Enter in one of the dialog's editors does not
    // click them.
    auto button = [&](const QString &caption, auto slot) {
        auto *b = new QPushButton(caption);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button(QStringLiteral("保存"), [this] {
        if (!save())
            showError();
    });
    bar->addSpacing(12);
    QAction *undoAction = m_undo->createUndoAction(this, QStringLiteral("撤销"));
    undoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    QAction *redoAction = m_undo->createRedoAction(this, QStringLiteral("重做"));
    redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    for (QAction *a : {undoAction, redoAction}) {
        addAction(a);
        auto *b = new QToolButton;
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
    }
    bar->addSpacing(12);
    // `call || (showError(), false)` shows m_error only when the call returns false. The comma
    // expression just gives the right side a bool.
    button(QStringLiteral("文本"), [this] { addItem(ItemType::Text) || (showError(), false); });
    button(QStringLiteral("线条"), [this] { addItem(ItemType::Line) || (showError(), false); });
    button(QStringLiteral("矩形"), [this] { addItem(ItemType::Rect) || (showError(), false); });
    button(QStringLiteral("图片"), [this] { addItem(ItemType::Picture) || (showError(), false); });
    button(QStringLiteral("插入字段"), [this] { insertSelectedField(); });
    button(QStringLiteral("删除项目"), [this] { deleteItem() || (showError(), false); });
    bar->addSpacing(12);
    auto *addBandButton = new QPushButton(QStringLiteral("添加区域"));
    addBandButton->setAutoDefault(false);
    auto *bandMenu = new QMenu(addBandButton);
    // The menu is rebuilt each time it opens. It offers only the bands the template lacks,
    // including both bands of every current group, numbered from 1.
    connect(bandMenu, &QMenu::aboutToShow, this, [this, bandMenu] {
        bandMenu->clear();
        auto offer = [&](const BandRef &ref) {
            if (m_t.band(ref))
                return;
            QString caption = bandName(ref.kind);
            if (ref.group >= 0)
                caption += QString::number(ref.group + 1);
            bandMenu->addAction(caption, this, [this, ref] { addBand(ref) || (showError(), false); });
        };
        offer({BandKind::ReportHeader, -1});
        offer({BandKind::PageHeader, -1});
        offer({BandKind::Detail, -1});
        offer({BandKind::PageFooter, -1});
        offer({BandKind::ReportFooter, -1});
        for (int g = 0; g < m_t.groups.size(); ++g) {
            offer({BandKind::GroupHeader, g});
            offer({BandKind::GroupFooter, g});
        }
    });
    addBandButton->setMenu(bandMenu);
    bar->addWidget(addBandButton);
    button(QStringLiteral("删除区域"), [this] { removeBand(m_band) || (showError(), false); });
    button(QStringLiteral("添加分组"), [this] {
        auto *cur = m_fields->currentItem();
        // A group field must be a column row, that is, a child in the field list. It is passed as
        // dataset.column.
        if (!cur || !cur->parent()) {
            m_error = QStringLiteral("请先在字段列表中选择分组字段");
            showError();
            return;
        }
        const QString field = cur->data(0, DataSetRole).toString() + '.' + cur->data(0, ColumnRole).toString();
        addGroup(field) || (showError(), false);
    });
    button(QStringLiteral("删除分组"), [this] {
        if (m_band.group < 0) {
            m_error = QStringLiteral("请先选择分组的区域");
            showError();
            return;
        }
        removeGroup(m_band.group) || (showError(), false);
    });
    bar->addStretch();
    bar->addWidget(new QLabel(QStringLiteral("网格 (mm)")));
    m_grid = spin(0, 50, 0.5);
    m_grid->setValue(1);
    m_grid->setToolTip(QStringLiteral("拖动时对齐到网格；0 为不对齐"));
    // The canvas is created further down in buildUi. From then on, every grid change reaches it.
    connect(m_grid, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (m_canvas)
            m_canvas->setGridSize(v);
    });
    bar->addWidget(m_grid);
    bar->addSpacing(12);
    button(QStringLiteral("关闭"), [this] { reject(); });
    root->addLayout(bar);

    auto *split = new QSplitter(Qt::Horizontal);
    auto *left = new QSplitter(Qt::Vertical);
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("bands"));
    m_tree->setHeaderLabel(QStringLiteral("区域和项目"));
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &ReportDesigner::treeSelectionChanged);
    left->addWidget(m_tree);
    m_fields = new QTreeWidget;
    m_fields->setHeaderLabel(QStringLiteral("字段（双击插入）"));
    // The field list is built once, from the names and columns bound when the designer is made.
    if (m_data) {
        for (const QString &name : m_data->names()) {
            auto *top = new QTreeWidgetItem(m_fields, {name});
            if (ReportDataSet *set = m_data->dataSet(name))
                for (const QString &col : set->columns()) {
                    auto *c = new QTreeWidgetItem(top, {col});
                    c->setData(0, DataSetRole, name);
                    c->setData(0, ColumnRole, col);
                }
        }
    }
    connect(m_fields, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *it) {
        if (it && it->parent())
            insertField(it->data(0, DataSetRole).toString(), it->data(0, ColumnRole).toString())
                || (showError(), false);
    });
    left->addWidget(m_fields);
    split->addWidget(left);

    m_views = new QTabWidget;
    auto *canvasScroll = new QScrollArea;
    m_canvas = new ReportCanvas(this);
    m_canvas->setGridSize(m_grid->value());
    canvasScroll->setWidget(m_canvas);
    // Not widget-resizable: the canvas keeps its own size, and the area scrolls over it.
    canvasScroll->setWidgetResizable(false);
    canvasScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_views->addTab(canvasScroll, QStringLiteral("设计"));
    auto *scroll = new QScrollArea;
    m_preview = new QLabel;
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setWordWrap(true);
    scroll->setWidget(m_preview);
    scroll->setWidgetResizable(true);
    m_views->addTab(scroll, QStringLiteral("预览"));
    m_views->setMinimumWidth(420);
    split->addWidget(m_views);

    m_tabs = new QTabWidget;
    auto *props = new QWidget;
    m_form = new QFormLayout(props);
    m_text = new QLineEdit;
    m_text->setObjectName(QStringLiteral("itemText"));
    m_picture = new QLineEdit;
    m_format = new QLineEdit;
    m_x = spin(-1000, 1000);
    m_x->setObjectName(QStringLiteral("itemLeft"));
    m_y = spin(-1000, 1000);
    m_w = spin(-1000, 1000);
    m_h = spin(-1000, 1000);
    m_fontFamily = new QComboBox;
    m_fontFamily->setEditable(true);
    m_fontFamily->addItems(QFontDatabase::families());
    m_fontSize = spin(1, 500, 0.5);
    m_bold = new QCheckBox(QStringLiteral("粗体"));
    m_italic = new QCheckBox(QStringLiteral("斜体"));
    m_align = new QComboBox;
    m_align->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    m_valign = new QComboBox;
    m_valign->addItems({QStringLiteral("顶端"), QStringLiteral("中间"), QStringLiteral("底端")});
    m_wrap = new QCheckBox(QStringLiteral("自动换行"));
    m_frame = new QCheckBox(QStringLiteral("边框"));
    m_keepAspect = new QCheckBox(QStringLiteral("保持比例"));
    m_lineWidth = spin(0, 50, 0.1);
    m_bandHeight = spin(0, 2000);
    m_groupField = new QLineEdit;
    m_groupSort = new QCheckBox(QStringLiteral("按分组字段排序"));
    m_form->addRow(QStringLiteral("文本/字段"), m_text);
    m_form->addRow(QStringLiteral("图片"), m_picture);
    m_form->addRow(QStringLiteral("格式"), m_format);
    m_form->addRow(QStringLiteral("左 (mm)"), m_x);
    m_form->addRow(QStringLiteral("上 (mm)"), m_y);
    m_form->addRow(QStringLiteral("宽 (mm)"), m_w);
    m_form->addRow(QStringLiteral("高 (mm)"), m_h);
    m_form->addRow(QStringLiteral("字体"), m_fontFamily);
    m_form->addRow(QStringLiteral("字号"), m_fontSize);
    m_form->addRow(QString(), m_bold);
    m_form->addRow(QString(), m_italic);
    m_form->addRow(QStringLiteral("水平对齐"), m_align);
    m_form->addRow(QStringLiteral("垂直对齐"), m_valign);
    m_form->addRow(QString(), m_wrap);
    m_form->addRow(QString(), m_frame);
    m_form->addRow(QString(), m_keepAspect);
    m_form->addRow(QStringLiteral("线宽 (mm)"), m_lineWidth);
    m_form->addRow(QStringLiteral("区域高度 (mm)"), m_bandHeight);
    m_form->addRow(QStringLiteral("分组字段"), m_groupField);
    m_form->addRow(QString(), m_groupSort);
    m_tabs->addTab(props, QStringLiteral("属性"));

    // Text fields commit on editingFinished. applyFormText compares the fields with the item, so
    // Enter or a focus change without edits adds no step.
    connect(m_text, &QLineEdit::editingFinished, this, &ReportDesigner::applyFormText);
    connect(m_picture, &QLineEdit::editingFinished, this, &ReportDesigner::applyFormText);
    connect(m_format, &QLineEdit::editingFinished, this, &ReportDesigner::applyFormText);
    // Any change in one of these spin boxes commits all four geometry values together.
    for (QDoubleSpinBox *s : {m_x, m_y, m_w, m_h})
        connect(s, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyFormGeometry);
    connect(m_fontFamily, &QComboBox::activated, this, &ReportDesigner::applyFormFont);
    connect(m_fontFamily->lineEdit(), &QLineEdit::editingFinished, this, &ReportDesigner::applyFormFont);
    connect(m_fontSize, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyFormFont);
    connect(m_bold, &QCheckBox::toggled, this, &ReportDesigner::applyFormFont);
    connect(m_italic, &QCheckBox::toggled, this, &ReportDesigner::applyFormFont);
    for (QComboBox *c : {m_align, m_valign})
        connect(c, &QComboBox::currentIndexChanged, this, &ReportDesigner::applyFormOptions);
    for (QCheckBox *c : {m_wrap, m_frame, m_keepAspect})
        connect(c, &QCheckBox::toggled, this, &ReportDesigner::applyFormOptions);
    connect(m_lineWidth, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyFormOptions);
    // After a rejected value the form is synced again, so it shows the template's height rather
    // than the rejected one.
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        if (!m_syncing && !setBandHeight(v)) {
            showError();
            syncForm();
        }
    });
    connect(m_groupSort, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_syncing && m_band.group >= 0 && !setGroupSort(m_band.group, on)) {
            showError();
            syncForm();
        }
    });
    connect(m_groupField, &QLineEdit::editingFinished, this, [this] {
        // Only text that differs from the group's current field is committed. setGroupField stores
        // it trimmed.
        if (!m_syncing && m_band.group >= 0 && m_groupField->text() != m_t.groups[m_band.group].field
            && !setGroupField(m_band.group, m_groupField->text())) {
            showError();
            syncForm();
        }
    });

    auto *pageTab = new QWidget;
    auto *pf = new QFormLayout(pageTab);
    m_title = new QLineEdit;
    m_master = new QComboBox;
    m_master->addItem(QString());
    if (m_data)
        m_master->addItems(m_data->names());
    m_paper = new QComboBox;
    m_paper->addItems({QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("自定义")});
    m_orientation = new QComboBox;
    m_orientation->addItems({QStringLiteral("纵向"), QStringLiteral("横向")});
    m_pageW = spin(0, 2000);
    m_pageH = spin(0, 2000);
    m_ml = spin(0, 500);
    m_mt = spin(0, 500);
    m_mr = spin(0, 500);
    m_mb = spin(0, 500);
    pf->addRow(QStringLiteral("标题"), m_title);
    pf->addRow(QStringLiteral("主数据集"), m_master);
    pf->addRow(QStringLiteral("纸张"), m_paper);
    pf->addRow(QStringLiteral("宽 (mm)"), m_pageW);
    pf->addRow(QStringLiteral("高 (mm，0 为连续纸)"), m_pageH);
    pf->addRow(QStringLiteral("方向"), m_orientation);
    pf->addRow(QStringLiteral("左边距"), m_ml);
    pf->addRow(QStringLiteral("上边距"), m_mt);
    pf->addRow(QStringLiteral("右边距"), m_mr);
    pf->addRow(QStringLiteral("下边距"), m_mb);
    m_tabs->addTab(pageTab, QStringLiteral("页面"));
    connect(m_title, &QLineEdit::editingFinished, this, [this] {
        if (!m_syncing && m_title->text() != m_t.title)
            setTitle(m_title->text());
    });
    connect(m_master, &QComboBox::currentTextChanged, this, [this](const QString &name) {
        if (!m_syncing && name != m_t.master && !setMaster(name)) {
            showError();
            syncPageForm();
        }
    });
    // Index 0 sets 210 × 297 and index 1 sets 148 × 210, with m_syncing set so that these setValue
    // calls commit nothing. applyPageForm then commits the whole page as one step. The custom
    // entry keeps the current size.
    connect(m_paper, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_syncing)
            return;
        // Choosing a standard paper takes its size.
        if (index == 0) {
            m_syncing = true;
            m_pageW->setValue(210);
            m_pageH->setValue(297);
            m_syncing = false;
        } else if (index == 1) {
            m_syncing = true;
            m_pageW->setValue(148);
            m_pageH->setValue(210);
            m_syncing = false;
        }
        applyPageForm();
    });
    for (QComboBox *c : {m_orientation})
        connect(c, &QComboBox::currentIndexChanged, this, &ReportDesigner::applyPageForm);
    for (QDoubleSpinBox *s : {m_pageW, m_pageH, m_ml, m_mt, m_mr, m_mb})
        connect(s, &QDoubleSpinBox::valueChanged, this, &ReportDesigner::applyPageForm);
    split->addWidget(m_tabs);
    split->setStretchFactor(1, 1);
    root->addWidget(split, 1);

    m_status = new QLabel;
    m_status->setStyleSheet(QStringLiteral("color: #b00000"));
    root->addWidget(m_status);

    // Single-shot 200 ms timer: each schedulePreview restarts it, so a burst of edits lays the
    // report out once, 200 ms after the last edit.
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(200);
    connect(m_previewTimer, &QTimer::timeout, this, &ReportDesigner::refreshPreview);
    resize(1100, 700);
}

const Item *ReportDesigner::currentItem() const
{
    const Band *b = m_t.band(m_band);
    // Null when no band is selected, or when the item index is -1 or past the band's items.
    if (!b || m_item < 0 || m_item >= b->items.size())
        return nullptr;
    return &b->items[m_item];
}

bool ReportDesigner::selectBand(const BandRef &band)
{
    if (!m_t.band(band)) {
        m_error = QStringLiteral("报表中没有这个区域");
        return false;
    }
    // A selection change adds no undo step. It rebuilds the tree so the highlighted row matches,
    // and it refreshes the form and canvas.
    m_band = band;
    m_item = -1;
    rebuildTree();
    syncForm();
    if (m_canvas)
        m_canvas->update();
    return true;
}

bool ReportDesigner::selectItem(const BandRef &band, int index)
{
    const Band *b = m_t.band(band);
    if (!b || index < 0 || index >= b->items.size()) {
        m_error = QStringLiteral("没有这个项目");
        return false;
    }
    m_band = band;
    m_item = index;
    rebuildTree();
    syncForm();
    if (m_canvas)
        m_canvas->update();
    return true;
}

// Applies an edit to a copy and keeps it only when the template stays sound.
// The change goes onto the undo stack, which puts it in place.
bool ReportDesigner::change(const std::function<bool(Template &)> &edit)
{
    // Cleared before the edit runs so that only a selection set by this edit is used, and cleared
    // again on every exit so none leaks into a later change.
    m_nextSelection.reset();
    Template copy = m_t;
    if (!edit(copy)) {
        m_nextSelection.reset();
        return false;
    }
    const QString problem = copy.check();
    if (!problem.isEmpty()) {
        m_error = problem;
        m_nextSelection.reset();
        return false;
    }
    const Selection before{m_band, m_item};
    // When the edit sets no selection, the current selection is recorded for both undo and redo.
    const Selection after = m_nextSelection.value_or(before);
    m_nextSelection.reset();
    // m_t is copied into the command before push. push then calls redo, which installs the copy
    // through applyState.
    m_undo->push(new TemplateEdit(this, m_t, std::move(copy), before, after));
    return true;
}

void ReportDesigner::applyState(const Template &t, const Selection &selection)
{
    m_t = t;
    m_band = selection.band;
    m_item = selection.item;
    // Every applied state clears the last error and the status line, including states reached by
    // undo and redo.
    m_error.clear();
    if (m_status)
        m_status->clear();
    // A selection pointing at a band that no longer exists falls back to the first band, or to an
    // empty BandRef when there are none. An item index past the band's end becomes -1. For
    // example, removeBand sets no next selection, so its after state names the removed band and
    // lands on the first remaining one.
    if (!m_t.band(m_band)) {
        const QList<BandRef> bands = m_t.bands();
        m_band = bands.isEmpty() ? BandRef{} : bands.first();
        m_item = -1;
    } else if (m_item >= m_t.band(m_band)->items.size()) {
        m_item = -1;
    }
    rebuildTree();
    syncForm();
    syncPageForm();
    if (m_canvas)
        m_canvas->templateChanged();
    schedulePreview();
}

bool ReportDesigner::isModified() const
{
    // Modified means the undo stack is away from the point save() last marked clean. Undoing back
    // to that point counts as unmodified.
    return !m_undo->isClean();
}

bool ReportDesigner::undo()
{
    if (!m_undo->canUndo())
        return false;
    m_undo->undo();
    return true;
}

bool ReportDesigner::redo()
{
    if (!m_undo->canRedo())
        return false;
    m_undo->redo();
    return true;
}

double ReportDesigner::gridSize() const
{
    return m_canvas->gridSize();
}

void ReportDesigner::setGridSize(double mm)
{
    // The spin box clamps to 0–50, so 80 becomes 50. Setting the canvas again also covers the case
    // where the value did not change and valueChanged did not fire.
    m_grid->setValue(mm);
    m_canvas->setGridSize(m_grid->value());
}

bool ReportDesigner::changeItem(const std::function<void(Item &)> &edit)
{
    if (!currentItem()) {
        m_error = QStringLiteral("请先选择一个项目");
        return false;
    }
    // The band and index are captured before change() runs. The copy equals m_t, so the position
    // currentItem() just checked is valid in the copy too.
    const BandRef band = m_band;
    const int index = m_item;
    return change([&](Template &t) {
        edit(t.band(band)->items[index]);
        return true;
    });
}

bool ReportDesigner::addItem(ItemType type)
{
    if (!m_t.band(m_band)) {
        m_error = QStringLiteral("请先选择一个区域");
        return false;
    }
    const BandRef band = m_band;
    // The printable width is the page width less the left and right margins. A new line spans all
    // of it.
    const double printable = m_t.page.pageWidth() - m_t.page.marginLeft - m_t.page.marginRight;
    Item it;
    it.type = type;
    switch (type) {
    case ItemType::Text: it.text = QStringLiteral("文本"); break;
    case ItemType::Line: it.w = printable; it.h = 0; break;
    case ItemType::Rect: it.w = 30; it.h = 10; break;
    case ItemType::Picture: it.w = 20; it.h = 20; break;
    }
    // Beside the items already there, while the band has room.
    double right = 0;
    // Lines are skipped in this scan and keep their default x. Example: with items at x 0, w 30
    // and x 40, w 20, right is 60. A 30 mm rectangle goes to x 60 when the printable width is at
    // least 90; otherwise it keeps Item's default x.
    for (const Item &other : m_t.band(band)->items)
        if (other.type != ItemType::Line)
            right = std::max(right, other.x + other.w);
    if (type != ItemType::Line && right + it.w <= printable)
        it.x = right;
    int index = -1;
    // index is filled in inside the edit, because the new item's position is known only after the
    // append.
    const bool ok = change([&](Template &t) {
        Band *b = t.band(band);
        b->items.append(it);
        index = int(b->items.size()) - 1;
        m_nextSelection = Selection{band, index};
        return true;
    });
    if (ok)
        selectItem(band, index);
    return ok;
}

bool ReportDesigner::insertField(const QString &dataSet, const QString &column)
{
    // Without a registry, any dataset.column is accepted unchecked.
    if (m_data) {
        ReportDataSet *set = m_data->dataSet(dataSet);
        if (!set || set->columnIndex(column) < 0) {
            m_error = QStringLiteral("数据集【%1】中没有字段【%2】").arg(dataSet, column);
            return false;
        }
    }
    // Two undo steps: one adds the text item, the next sets its text to [dataset.column].
    if (!addItem(ItemType::Text))
        return false;
    return setItemText('[' + dataSet + '.' + column + ']');
}

void ReportDesigner::insertSelectedField()
{
    auto *cur = m_fields->currentItem();
    if (!cur || !cur->parent()) {
        m_error = QStringLiteral("请先在字段列表中选择字段");
        showError();
        return;
    }
    if (!insertField(cur->data(0, DataSetRole).toString(), cur->data(0, ColumnRole).toString()))
        showError();
}

bool ReportDesigner::deleteItem()
{
    if (!currentItem()) {
        m_error = QStringLiteral("请先选择一个项目");
        return false;
    }
    const BandRef band = m_band;
    const int index = m_item;
    const bool ok = change([&](Template &t) {
        t.band(band)->items.removeAt(index);
        // After the deletion the band stays selected with no item, in the after state and in the
        // live selection alike.
        m_nextSelection = Selection{band, -1};
        return true;
    });
    if (ok) {
        m_item = -1;
        rebuildTree();
        syncForm();
    }
    return ok;
}

bool ReportDesigner::setItemText(const QString &text)
{
    return changeItem([&](Item &it) { it.text = text; });
}

bool ReportDesigner::setItemPicture(const QString &picture)
{
    return changeItem([&](Item &it) { it.picture = picture; });
}

bool ReportDesigner::setItemGeometry(double x, double y, double w, double h)
{
    return changeItem([&](Item &it) {
        it.x = x;
        it.y = y;
        it.w = w;
        it.h = h;
    });
}

bool ReportDesigner::moveItem(double dx, double dy)
{
    return changeItem([&](Item &it) {
        // Positions are rounded to 0.01 mm. For example, x 10.004 moved by 0.5 gives round(1050.4)
        // / 100 = 10.5.
        it.x = std::round((it.x + dx) * 100) / 100;
        it.y = std::round((it.y + dy) * 100) / 100;
    });
}

bool ReportDesigner::setItemFont(const FontSpec &font)
{
    return changeItem([&](Item &it) { it.font = font; });
}

bool ReportDesigner::setItemAlignment(HAlign align, VAlign valign)
{
    return changeItem([&](Item &it) {
        it.align = align;
        it.valign = valign;
    });
}

bool ReportDesigner::setItemFormat(const QString &format)
{
    return changeItem([&](Item &it) { it.format = format; });
}

bool ReportDesigner::editItem(const std::function<void(Item &)> &edit)
{
    // Takes any item edit as one undo step. The form handlers use it to change several fields of
    // the selected item at once.
    return changeItem(edit);
}

bool ReportDesigner::addBand(const BandRef &ref)
{
    // Each band kind exists at most once per template, or once per group for group bands.
    if (m_t.band(ref)) {
        m_error = QStringLiteral("报表中已有这个区域");
        return false;
    }
    const bool ok = change([&](Template &t) {
        switch (ref.kind) {
        case BandKind::ReportHeader: t.reportHeader = Band{}; break;
        case BandKind::PageHeader: t.pageHeader = Band{}; break;
        case BandKind::Detail: t.detail = Band{}; break;
        case BandKind::PageFooter: t.pageFooter = Band{}; break;
        case BandKind::ReportFooter: t.reportFooter = Band{}; break;
        case BandKind::GroupHeader:
        case BandKind::GroupFooter:
            // The error is set inside the edit. change() then returns false without calling
            // check().
            if (ref.group < 0 || ref.group >= t.groups.size()) {
                m_error = QStringLiteral("没有这个分组");
                return false;
            }
            (ref.kind == BandKind::GroupHeader ? t.groups[ref.group].header : t.groups[ref.group].footer) = Band{};
            break;
        }
        m_nextSelection = Selection{ref, -1};
        return true;
    });
    if (ok)
        selectBand(ref);
    return ok;
}

bool ReportDesigner::removeBand(const BandRef &ref)
{
    if (!m_t.band(ref)) {
        m_error = QStringLiteral("报表中没有这个区域");
        return false;
    }
    // A ref that m_t.band() accepted is valid for the group cases, so the group index is not
    // checked again here.
    return change([&](Template &t) {
        switch (ref.kind) {
        case BandKind::ReportHeader: t.reportHeader.reset(); break;
        case BandKind::PageHeader: t.pageHeader.reset(); break;
        case BandKind::Detail: t.detail.reset(); break;
        case BandKind::PageFooter: t.pageFooter.reset(); break;
        case BandKind::ReportFooter: t.reportFooter.reset(); break;
        case BandKind::GroupHeader: t.groups[ref.group].header.reset(); break;
        case BandKind::GroupFooter: t.groups[ref.group].footer.reset(); break;
        }
        return true;
    });
}

bool ReportDesigner::setBandHeight(double height)
{
    if (!m_t.band(m_band)) {
        m_error = QStringLiteral("请先选择一个区域");
        return false;
    }
    const BandRef band = m_band;
    // The height is not limited here; the template's check() decides whether it is acceptable.
    return change([&](Template &t) {
        t.band(band)->height = height;
        return true;
    });
}

bool ReportDesigner::addGroup(const QString &field)
{
    // The index is taken before the edit because it is the position the append will give the new
    // group.
    const int index = int(m_t.groups.size());
    const bool ok = change([&](Template &t) {
        Group g;
        g.field = field.trimmed();
        g.header = Band{};
        g.footer = Band{};
        t.groups.append(g);
        // A new group starts with both a header and a footer band, and its header is selected.
        m_nextSelection = Selection{{BandKind::GroupHeader, index}, -1};
        return true;
    });
    if (ok)
        selectBand({BandKind::GroupHeader, index});
    return ok;
}

bool ReportDesigner::removeGroup(int index)
{
    if (index < 0 || index >= m_t.groups.size()) {
        m_error = QStringLiteral("没有这个分组");
        return false;
    }
    return change([&](Template &t) {
        // Removes the group together with its header and footer. Later groups move down one index.
        t.groups.removeAt(index);
        return true;
    });
}

bool ReportDesigner::setGroupField(int index, const QString &field)
{
    if (index < 0 || index >= m_t.groups.size()) {
        m_error = QStringLiteral("没有这个分组");
        return false;
    }
    return change([&](Template &t) {
        t.groups[index].field = field.trimmed();
        return true;
    });
}

bool ReportDesigner::setGroupSort(int index, bool sort)
{
    if (index < 0 || index >= m_t.groups.size()) {
        m_error = QStringLiteral("没有这个分组");
        return false;
    }
    // An unchanged flag returns true without adding an undo step.
    if (m_t.groups[index].sort == sort)
        return true;
    return change([&](Template &t) {
        t.groups[index].sort = sort;
        return true;
    });
}

// Takes the whole page setup at once. check() can reject sizes or margins, and the form handler
// then shows the template's page again.
bool ReportDesigner::setPage(const PageSetup &page)
{
    return change([&](Template &t) {
        t.page = page;
        return true;
    });
}

bool ReportDesigner::setMaster(const QString &dataSet)
{
    // The name is not required to be bound; whether it is accepted is left to the template's
    // check().
    return change([&](Template &t) {
        t.master = dataSet;
        return true;
    });
}

bool ReportDesigner::setTitle(const QString &title)
{
    return change([&](Template &t) {
        t.title = title;
        return true;
    });
}

bool ReportDesigner::save()
{
    // On failure, m_error holds the reason and the clean point stays where it was.
    if (!m_t.save(m_fileName, &m_error))
        return false;
    m_undo->setClean();
    // m_saved stays true once any save succeeds, even if edits follow.
    m_saved = true;
    if (m_status)
        m_status->setText(QStringLiteral("已保存"));
    return true;
}

void ReportDesigner::done(int result)
{
    // Every path that ends the dialog, including Close, Escape and accept, passes here. With
    // unsaved changes the user chooses to save, discard or cancel. Cancel or a failed save keeps
    // the dialog open.
    if (isModified()) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("报表已修改，是否保存？"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
        const int answer = execModal(box);
        if (answer == QMessageBox::Cancel)
            return;
        if (answer == QMessageBox::Yes && !save()) {
            showError();
            return;
        }
    }
    QDialog::done(result);
}

QStringList ReportDesigner::fieldList() const
{
    // dataset.column for every column of every bound set, in binding order.
    QStringList out;
    if (!m_data)
        return out;
    for (const QString &name : m_data->names())
        if (ReportDataSet *set = m_data->dataSet(name))
            for (const QString &col : set->columns())
                out << name + '.' + col;
    return out;
}

void ReportDesigner::refreshPreview()
{
    // Without data, the layout runs against an empty static registry. Only one page is laid out,
    // and page 0 is rendered.
    static const ReportData none;
    LayoutOptions options;
    options.pictureFolder = m_pictureFolder;
    options.maxPages = 1;
    QString error;
    auto doc = report::layout(m_t, m_data ? *m_data : none, &error, options);
    // A failed layout clears the image and page count and shows the layout's error text in the
    // preview.
    if (!doc) {
        m_previewError = error;
        m_previewImage = QImage();
        m_previewPages = 0;
        m_preview->setPixmap(QPixmap());
        m_preview->setText(error);
        return;
    }
    m_previewError.clear();
    m_previewPages = doc->pageCount();
    m_previewImage = renderPage(*doc, 0, 72);
    m_preview->setText(QString());
    m_preview->setPixmap(QPixmap::fromImage(m_previewImage));
}

void ReportDesigner::schedulePreview()
{
    // Guarded because applyState can run during construction, before buildUi has made the timer.
    if (m_previewTimer)
        m_previewTimer->start();
}

void ReportDesigner::showError()
{
    // Shows whatever m_error holds last. Callers set it, or let a failing method set it, before
    // calling.
    if (m_status)
        m_status->setText(m_error);
}

void ReportDesigner::rebuildTree()
{
    if (!m_tree)
        return;
    // m_syncing stays set while setCurrentItem fires the selection signal, so treeSelectionChanged
    // ignores that signal.
    m_syncing = true;
    m_tree->clear();
    QTreeWidgetItem *selected = nullptr;
    for (const BandRef &ref : m_t.bands()) {
        auto *top = new QTreeWidgetItem(m_tree, {bandLabel(m_t, ref)});
        top->setData(0, KindRole, int(ref.kind));
        top->setData(0, GroupRole, ref.group);
        top->setData(0, ItemRole, -1);
        // A band row is made current only when no item is selected; otherwise the item's row is.
        if (ref == m_band && m_item < 0)
            selected = top;
        const Band *b = m_t.band(ref);
        for (int i = 0; i < b->items.size(); ++i) {
            auto *child = new QTreeWidgetItem(top, {itemLabel(b->items[i])});
            child->setData(0, KindRole, int(ref.kind));
            child->setData(0, GroupRole, ref.group);
            child->setData(0, ItemRole, i);
            if (ref == m_band && i == m_item)
                selected = child;
        }
    }
    m_tree->expandAll();
    if (selected)
        m_tree->setCurrentItem(selected);
    m_syncing = false;
}

void ReportDesigner::treeSelectionChanged()
{
    // Only user choices reach past this point. The tree's roles give back the band and item, with
    // -1 for a band row, and no undo step is added.
    if (m_syncing)
        return;
    QTreeWidgetItem *cur = m_tree->currentItem();
    if (!cur)
        return;
    m_band = BandRef{BandKind(cur->data(0, KindRole).toInt()), cur->data(0, GroupRole).toInt()};
    m_item = cur->data(0, ItemRole).toInt();
    syncForm();
    if (m_canvas)
        m_canvas->showSelection();
}

void ReportDesigner::syncForm()
{
    if (!m_form)
        return;
    m_syncing = true;
    const Item *it = currentItem();
    const Band *band = m_t.band(m_band);
    const bool text = it && it->type == ItemType::Text;
    // Text items show text, format, font, alignment, wrap and frame. Pictures show the picture and
    // keep-aspect. Geometry shows for any item, and line width for all but pictures. With a band
    // and no item selected, the band height shows, plus the group field and sort inside a group
    // band.
    auto row = [&](QWidget *w, bool visible) { m_form->setRowVisible(w, visible); };
    row(m_text, text);
    row(m_format, text);
    row(m_picture, it && it->type == ItemType::Picture);
    for (QWidget *w : {static_cast<QWidget *>(m_x), static_cast<QWidget *>(m_y), static_cast<QWidget *>(m_w),
                       static_cast<QWidget *>(m_h)})
        row(w, it != nullptr);
    for (QWidget *w : {static_cast<QWidget *>(m_fontFamily), static_cast<QWidget *>(m_fontSize),
                       static_cast<QWidget *>(m_bold), static_cast<QWidget *>(m_italic),
                       static_cast<QWidget *>(m_align), static_cast<QWidget *>(m_valign),
                       static_cast<QWidget *>(m_wrap), static_cast<QWidget *>(m_frame)})
        row(w, text);
    row(m_keepAspect, it && it->type == ItemType::Picture);
    row(m_lineWidth, it && it->type != ItemType::Picture);
    row(m_bandHeight, band && !it);
    row(m_groupField, band && !it && m_band.group >= 0);
    row(m_groupSort, band && !it && m_band.group >= 0);
    // Values are written only for what is selected. Hidden rows keep old values, which m_syncing
    // keeps from being committed here.
    if (it) {
        m_text->setText(it->text);
        m_picture->setText(it->picture);
        m_format->setText(it->format);
        m_x->setValue(it->x);
        m_y->setValue(it->y);
        m_w->setValue(it->w);
        m_h->setValue(it->h);
        m_fontFamily->setCurrentText(it->font.family);
        m_fontSize->setValue(it->font.size);
        m_bold->setChecked(it->font.bold);
        m_italic->setChecked(it->font.italic);
        m_align->setCurrentIndex(int(it->align));
        m_valign->setCurrentIndex(int(it->valign));
        m_wrap->setChecked(it->wrap);
        m_frame->setChecked(it->frame);
        m_keepAspect->setChecked(it->keepAspect);
        m_lineWidth->setValue(it->lineWidth);
    }
    if (band)
        m_bandHeight->setValue(band->height);
    if (m_band.group >= 0 && m_band.group < m_t.groups.size()) {
        m_groupField->setText(m_t.groups[m_band.group].field);
        m_groupSort->setChecked(m_t.groups[m_band.group].sort);
    }
    m_syncing = false;
}

void ReportDesigner::syncPageForm()
{
    if (!m_paper)
        return;
    m_syncing = true;
    const PageSetup &p = m_t.page;
    m_title->setText(m_t.title);
    // A master name that no bound set has is added to the combo so it can still be shown.
    if (m_master->findText(m_t.master) < 0)
        m_master->addItem(m_t.master);
    m_master->setCurrentText(m_t.master);
    // The paper combo order is A4, A5, custom, and the orientation order is portrait, landscape;
    // applyPageForm maps them back the same way.
    m_paper->setCurrentIndex(p.paper == Paper::A4 ? 0 : p.paper == Paper::A5 ? 1 : 2);
    m_orientation->setCurrentIndex(p.orientation == Orientation::Portrait ? 0 : 1);
    m_pageW->setValue(p.width);
    m_pageH->setValue(p.height);
    m_ml->setValue(p.marginLeft);
    m_mt->setValue(p.marginTop);
    m_mr->setValue(p.marginRight);
    m_mb->setValue(p.marginBottom);
    m_syncing = false;
}

void ReportDesigner::applyFormText()
{
    const Item *it = currentItem();
    if (m_syncing || !it)
        return;
    const QString text = m_text->text(), format = m_format->text(), picture = m_picture->text();
    const bool isText = it->type == ItemType::Text;
    const bool isPicture = it->type == ItemType::Picture;
    // Returns early when the fields that matter for the item's type are unchanged: text and format
    // for a text item, the file for a picture. Other item types commit nothing from these fields.
    if ((!isText || (text == it->text && format == it->format)) && (!isPicture || picture == it->picture))
        return;
    const bool ok = editItem([&](Item &i) {
        if (isText) {
            i.text = text;
            i.format = format;
        } else if (isPicture) {
            i.picture = picture;
        }
    });
    if (!ok) {
        showError();
        syncForm();
    }
}

void ReportDesigner::applyFormGeometry()
{
    if (m_syncing || !currentItem())
        return;
    // All four spin values are committed together, so changing one edits the whole geometry as a
    // single step.
    if (!setItemGeometry(m_x->value(), m_y->value(), m_w->value(), m_h->value())) {
        showError();
        syncForm();
    }
}

void ReportDesigner::applyFormFont()
{
    if (m_syncing || !currentItem())
        return;
    FontSpec f;
    f.family = m_fontFamily->currentText();
    f.size = m_fontSize->value();
    f.bold = m_bold->isChecked();
    f.italic = m_italic->isChecked();
    // An unchanged font adds no step. This relies on FontSpec's equality.
    if (f == currentItem()->font)
        return;
    if (!setItemFont(f)) {
        showError();
        syncForm();
    }
}

void ReportDesigner::applyFormOptions()
{
    if (m_syncing || !currentItem())
        return;
    // All option fields are written in one step, including fields hidden for the item's type. Each
    // combo index maps straight to HAlign or VAlign, in the same order that syncForm writes them.
    const bool ok = editItem([&](Item &it) {
        it.align = HAlign(m_align->currentIndex());
        it.valign = VAlign(m_valign->currentIndex());
        it.wrap = m_wrap->isChecked();
        it.frame = m_frame->isChecked();
        it.keepAspect = m_keepAspect->isChecked();
        it.lineWidth = m_lineWidth->value();
    });
    if (!ok) {
        showError();
        syncForm();
    }
}

void ReportDesigner::applyPageForm()
{
    if (m_syncing)
        return;
    PageSetup p;
    p.paper = m_paper->currentIndex() == 0 ? Paper::A4 : m_paper->currentIndex() == 1 ? Paper::A5 : Paper::Custom;
    p.orientation = m_orientation->currentIndex() == 0 ? Orientation::Portrait : Orientation::Landscape;
    p.width = m_pageW->value();
    p.height = m_pageH->value();
    p.marginLeft = m_ml->value();
    p.marginTop = m_mt->value();
    p.marginRight = m_mr->value();
    p.marginBottom = m_mb->value();
    // An unchanged page adds no undo step, so a paper choice that keeps the same size changes
    // nothing.
    if (p == m_t.page)
        return;
    if (!setPage(p)) {
        showError();
        syncPageForm();
    }
}

} // namespace platform::report
