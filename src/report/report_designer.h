#pragma once
// The report designer: a modal window over one template with its band and
// item tree, the page as a canvas to place items on with the mouse, a
// property form, the field list of the named data sets and a live preview.
// Every action is a method, which the widgets call and tests call directly;
// a change that would make the template unsound is refused and leaves the
// template as it was. Every change is one step on the undo stack.

#include "report/report_template.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;

namespace platform::report {

class ReportCanvas;
class ReportData;
class TemplateEdit;

class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    ReportDesigner(Template t, QString fileName, const ReportData *data, QString pictureFolder,
                   QWidget *parent = nullptr);

    const Template &templ() const { return m_t; }
    QString fileName() const { return m_fileName; }
    bool isModified() const;
    bool wasSaved() const { return m_saved; }
    // Why the last refused action was refused.
    QString errorString() const { return m_error; }
    // Shows that reason under the designer's panes.
    void showError();

    // Undo and redo of every change; saving marks the stack clean.
    QUndoStack *undoStack() const { return m_undo; }
    bool undo();
    bool redo();

    // The page canvas and its grid (millimetres, 0: no snapping).
    ReportCanvas *canvas() const { return m_canvas; }
    double gridSize() const;
    void setGridSize(double mm);

    // Selection: a band, or one item of it.
    bool selectBand(const BandRef &band);
    bool selectItem(const BandRef &band, int index);
    BandRef selectedBand() const { return m_band; }
    int selectedItem() const { return m_item; } // -1: the band itself
    const Item *currentItem() const;

    // Items of the selected band; a new item becomes the selection.
    bool addItem(ItemType type);
    bool insertField(const QString &dataSet, const QString &column);
    bool deleteItem();
    bool setItemText(const QString &text);
    bool setItemPicture(const QString &picture);
    bool setItemGeometry(double x, double y, double w, double h);
    bool moveItem(double dx, double dy);
    bool setItemFont(const FontSpec &font);
    bool setItemAlignment(HAlign align, VAlign valign);
    bool setItemFormat(const QString &format);
    // Any other change of the selected item.
    bool editItem(const std::function<void(Item &)> &change);

    // Bands and groups.
    bool addBand(const BandRef &band);
    bool removeBand(const BandRef &band);
    bool setBandHeight(double height);
    bool addGroup(const QString &field); // "data set.column", added innermost
    bool removeGroup(int index);
    bool setGroupField(int index, const QString &field);
    bool setGroupSort(int index, bool sort);

    // Page and report.
    bool setPage(const PageSetup &page);
    bool setMaster(const QString &dataSet);
    bool setTitle(const QString &title);

    // Writes the template to its file.
    bool save();

    // The live preview: the first page of the report over the bound data.
    void refreshPreview();
    QImage previewImage() const { return m_previewImage; }
    int previewPageCount() const { return m_previewPages; }
    QString previewError() const { return m_previewError; }

    // The columns offered in the field list, as "data set.column".
    QStringList fieldList() const;

public slots:
    void done(int result) override;

private:
    friend class TemplateEdit;
    struct Selection {
        BandRef band;
        int item = -1;
    };
    bool change(const std::function<bool(Template &)> &edit);
    bool changeItem(const std::function<void(Item &)> &edit);
    void buildUi();
    void rebuildTree();
    void syncForm();
    void syncPageForm();
    void schedulePreview();
    void applyFormText();
    void applyFormGeometry();
    void applyFormFont();
    void applyFormOptions();
    void applyPageForm();
    void insertSelectedField();
    void treeSelectionChanged();
    // Puts a state of the undo stack in place.
    void applyState(const Template &t, const Selection &selection);

    Template m_t;
    QString m_fileName;
    const ReportData *m_data;
    QString m_pictureFolder;
    BandRef m_band;
    int m_item = -1;
    QUndoStack *m_undo = nullptr;
    // Where the selection goes after the change being made (an added item).
    std::optional<Selection> m_nextSelection;
    bool m_saved = false;
    bool m_syncing = false;
    QString m_error;
    QImage m_previewImage;
    int m_previewPages = 0;
    QString m_previewError;

    QTreeWidget *m_tree = nullptr;
    ReportCanvas *m_canvas = nullptr;
    QDoubleSpinBox *m_grid = nullptr;
    QTabWidget *m_views = nullptr;
    QTreeWidget *m_fields = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_status = nullptr;
    QTimer *m_previewTimer = nullptr;
    QTabWidget *m_tabs = nullptr;
    // property form
    QFormLayout *m_form = nullptr;
    QLineEdit *m_text = nullptr;
    QLineEdit *m_picture = nullptr;
    QLineEdit *m_format = nullptr;
    QDoubleSpinBox *m_x = nullptr, *m_y = nullptr, *m_w = nullptr, *m_h = nullptr;
    QComboBox *m_fontFamily = nullptr;
    QDoubleSpinBox *m_fontSize = nullptr;
    QCheckBox *m_bold = nullptr, *m_italic = nullptr, *m_wrap = nullptr, *m_frame = nullptr,
              *m_keepAspect = nullptr;
    QComboBox *m_align = nullptr, *m_valign = nullptr;
    QDoubleSpinBox *m_lineWidth = nullptr;
    QDoubleSpinBox *m_bandHeight = nullptr;
    QLineEdit *m_groupField = nullptr;
    QCheckBox *m_groupSort = nullptr;
    // page form
    QLineEdit *m_title = nullptr;
    QComboBox *m_master = nullptr;
    QComboBox *m_paper = nullptr, *m_orientation = nullptr;
    QDoubleSpinBox *m_pageW = nullptr, *m_pageH = nullptr;
    QDoubleSpinBox *m_ml = nullptr, *m_mt = nullptr, *m_mr = nullptr, *m_mb = nullptr;
};

} // namespace platform::report
