#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace core {

class Tform_main;

// The navigation chart "导航图": the permanent background of the main
// window. A left column of five group labels, and on the right the selected
// group's board of command pictures joined by arrows, with two rows of three
// links under it. Every picture and link runs its menu item through the main
// window, so the right check and the disabled state of the items apply.
// It can be neither minimized nor closed.
class TForm_dht : public QWidget {
    Q_OBJECT
public:
    explicit TForm_dht(Tform_main &mainWindow, QWidget *parent = nullptr);

    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormResize();

    // The group labels' clicks: the label turns yellow, its board shows.
    void Label_jhglClick() { selectGroup(0); }
    void Label_xsglClick() { selectGroup(1); }
    void Label_kcglClick() { selectGroup(2); }
    void Label_qlglClick() { selectGroup(3); }
    void Label_xtwhClick() { selectGroup(4); }
    void selectGroup(int index);

    // The menu item a picture or link label runs (empty: none).
    QString commandOf(const QString &objectName) const { return m_commands.value(objectName); }
    // The pictures and link labels that run a command, by object name.
    QStringList commandWidgets() const { return m_commands.keys(); }
    // Runs the command of a picture or link label.
    void runCommandOf(const QString &objectName);

    // Column offset of the link rows after the last resize (177 or 240).
    int columnOffset() const { return m_offset; }

    QWidget *rightArea() const { return m_right; }
    QWidget *leftPicture() const { return m_leftPicture; }
    QList<QLabel *> groupLabels() const { return m_groupLabels; }
    QList<QWidget *> boards() const { return m_boards; }
    QList<QLabel *> linkPictures() const { return m_linkPictures; }
    QList<QLabel *> linkLabels() const { return m_linkLabels; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void setTextColour(QLabel *label, const QColor &colour);

    Tform_main &m_main;
    QWidget *m_left = nullptr;
    QWidget *m_leftPicture = nullptr;
    QWidget *m_right = nullptr;
    QList<QLabel *> m_groupLabels;
    QList<QWidget *> m_boards;
    QList<QLabel *> m_linkPictures;
    QList<QLabel *> m_linkLabels;
    QHash<QString, QString> m_commands;
    QHash<QWidget *, QList<QLabel *>> m_boardPictures;
    int m_offset = 240;
    bool m_resizing = false;
};

// Creates the navigation chart and hands it to the main window.
TForm_dht *installNavigationChart(Tform_main &mainWindow);

} // namespace core
