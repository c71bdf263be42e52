/*
 * Builds the navigation chart from two static tables. Each of the five groups has a left-column
 * label and a board of command pictures joined by arrows, and six link labels sit below the
 * boards. All pictures are painted in code while the chart is built. The chart filters the events
 * of every clickable part, selects groups and tracks hover there, and runs a picture's or link's
 * menu item through an object-name-to-item table. FormResize lays everything out on each resize.
 * installNavigationChart places the chart as a maximized page of the main window's client area.
 */
#include "core/mainwindow/form_dht.h"

#include "core/mainwindow/form_main.h"
#include "platform/ui/bordericons.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QResizeEvent>

#include <cmath>

namespace core {

namespace {

// Width of the left column of group labels; the right area starts at this x.
constexpr int kLeftWidth = 162;
constexpr int kBoardWidth = 505;
constexpr int kBoardHeight = 290;
constexpr QSize kPictureBox(84, 72);
constexpr QSize kPictureImage(96, 82); // drawn unscaled it overflows its box a little
constexpr QSize kLinkPicture(28, 20);

// Used both to paint a hovered group label and, by comparing the palette colour, to detect which
// label is hovered, so it must differ from white and yellow.
const QColor kHover(39, 70, 120);

// One command picture: its object name, top-left position inside the board, the menu item it runs
// and its caption.
struct Picture {
    const char *name;
    int left, top;
    const char *item;
    const char *caption;
};

struct Group {
    const char *label;
    const char *labelName;
    const char *boardName;
    QList<Picture> pictures;
    // Each index must be within this group's pictures; build looks them up with at().
    QList<QPair<int, int>> arrows; // from picture, to picture (indexes above)
};

// Built once on first call; the order gives each group's index for selectGroup and its label row.
const QList<Group> &groups()
{
    static const QList<Group> table = {
        {"磁卡消费", "Label_jhgl", "Panel_jhgl",
         {{"Image_jhgl01", 13, 113, "N33", "磁卡销售"},
          {"Image_jhgl04", 229, 105, "N4", "磁卡消费"},
          {"Image_jhgl02", 405, 10, "N9", "消费记录"},
          {"Image_jhgl03", 413, 201, "N7", "消费统计"}},
         {{0, 1}, {1, 2}, {1, 3}}},
        {"综合管理", "Label_xsgl", "Panel_xsgl",
         {{"Image_xsgl01", 21, 20, "N35", "磁卡存款"},
          {"Image_xsgl05", 25, 207, "N35", "磁卡存款"},
          {"Image_xsgl04", 221, 113, "N3", "磁卡综合管理"},
          {"Image_xsgl02", 405, 19, "N36", "磁卡退还"},
          {"Image_xsgl03", 406, 203, "N38", "磁卡禁用"}},
         {{0, 2}, {1, 2}, {2, 3}, {2, 4}}},
        {"查询统计", "Label_kcgl", "Panel_kcgl",
         {{"Image_kcgl01", 23, 24, "N52", "统计分析"},
          {"Image_kcgl03", 23, 201, "N13", "操作记录"},
          {"Image_kcgl05", 228, 113, "N5", "磁卡查询"},
          {"Image_kcgl02", 405, 18, "N9", "消费记录"},
          {"Image_kcgl04", 413, 199, "N7", "消费统计"}},
         {{0, 2}, {1, 2}, {2, 3}, {2, 4}}},
        {"系统设置", "Label_qlgl", "Panel_qlgl",
         {{"Image_qlgl01", 78, 28, "N46", "增加用户"},
          {"Image_qlgl03", 78, 196, "N26", "更换用户"},
          {"Image_qlgl02", 338, 34, "N23", "用户权限"},
          {"Image_qlgl04", 332, 194, "N24", "用户密码"}},
         {{0, 2}, {1, 3}, {0, 1}}},
        {"系统工具", "Label_xtwh", "Panel_xtwh",
         {{"Image_xtwh01", 26, 107, "N15", "数据备份"},
          {"Image_xtwh02", 210, 108, "N16", "数据恢复"},
          {"Image_xtwh03", 386, 104, "N66", "智能升级"}},
         {{0, 1}, {1, 2}}},
    };
    return table;
}

struct Link {
    const char *labelName;
    const char *pictureName;
    const char *caption;
    const char *item;
};

// FormResize lays these out as two rows of three by index row*3+column, so exactly six entries are
// expected.
const Link kLinks[6] = {
    {"Label_ty01", "Image_ty01", "参数设置", "N20"},   {"Label_ty02", "Image_ty02", "商品类别", "N57"},
    {"Label_ty03", "Image_ty03", "商品资料", "N58"},   {"Label_ty04", "Image_ty04", "资料设置", "N21"},
    {"Label_ty05", "Image_ty05", "房台号设置", "N48"}, {"Label_ty06", "Image_ty06", "用户权限", "N23"},
};

// A command picture: a rounded tile with a shade and the command's caption.
QPixmap commandPixmap(const QString &caption, int hue)
{
    QPixmap pixmap(kPictureImage);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The tile is 86x72 at (4,4); the 10-pixel shrink leaves room for the shade drawn 3 pixels
    // down and right.
    const QRectF tile(4, 4, kPictureImage.width() - 10, kPictureImage.height() - 10);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawRoundedRect(tile.translated(3, 3), 10, 10);
    QLinearGradient g(tile.topLeft(), tile.bottomLeft());
    g.setColorAt(0, QColor::fromHsv(hue, 60, 255));
    g.setColorAt(1, QColor::fromHsv(hue, 200, 200));
    p.setBrush(g);
    p.setPen(QPen(QColor::fromHsv(hue, 220, 140), 1.5));
    p.drawRoundedRect(tile, 10, 10);
    // A small emblem above the caption.
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor::fromHsv(hue, 220, 140), 1.5));
    p.drawEllipse(QPointF(tile.center().x(), tile.top() + 22), 13, 13);
    p.setPen(QColor::fromHsv(hue, 220, 120));
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(13);
    p.setFont(f);
    // The emblem shows only the caption's first character.
    p.drawText(QRectF(tile.left() + 18, tile.top() + 12, tile.width() - 36, 22), Qt::AlignCenter, caption.left(1));
    p.setPen(Qt::black);
    f.setPixelSize(12);
    p.setFont(f);
    p.drawText(QRectF(tile.left(), tile.top() + 40, tile.width(), 24), Qt::AlignCenter, caption);
    return pixmap;
}

// A vertical gradient from top to bottom; the labels holding it scale it to their size.
QPixmap backgroundPixmap(const QSize &size, const QColor &from, const QColor &to)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(pixmap.rect(), g);
    return pixmap;
}

QPixmap linkPixmap()
{
    QPixmap pixmap(kLinkPicture);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(90, 140, 210));
    p.setPen(QColor(40, 70, 120));
    p.drawRoundedRect(QRectF(1, 2, 26, 16), 4, 4);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(10, 6), QPointF(19, 10), QPointF(10, 14)}));
    return pixmap;
}

// An arrow picture from one point to another inside the board; returns the
// label that holds it, placed over the line's bounding box.
QLabel *arrowPicture(QWidget *board, const QString &name, QPointF a, QPointF b)
{
    // Padded by 8 on every side so the 3-pixel pen and the arrowhead near an edge are not clipped.
    const QRectF box = QRectF(a, b).normalized().adjusted(-8, -8, 8, 8);
    QPixmap pixmap(box.size().toSize());
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF from = a - box.topLeft(), to = b - box.topLeft();
    const QPen pen(QColor(60, 100, 170), 3);
    p.setPen(pen);
    p.drawLine(from, to);
    // The head's two back corners lie 10 pixels back from the tip, turned 0.45 radians either side
    // of the line's direction.
    const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    const QPointF left(to.x() - 10 * std::cos(angle - 0.45), to.y() - 10 * std::sin(angle - 0.45));
    const QPointF right(to.x() - 10 * std::cos(angle + 0.45), to.y() - 10 * std::sin(angle + 0.45));
    p.setBrush(QColor(60, 100, 170));
    p.drawPolygon(QPolygonF({to, left, right}));
    p.end();
    auto *label = new QLabel(board);
    label->setObjectName(name);
    label->setPixmap(pixmap);
    label->setGeometry(box.toRect());
    // The arrow passes mouse events through to the board, and lower() keeps it under the pictures
    // it joins.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->lower();
    return label;
}

// The point on the edge of a picture's box facing another point.
QPointF edgePoint(const QRect &box, const QPointF &towards)
{
    // The line from the centre towards the other point is cut where it leaves the box grown by 4
    // pixels. Example: box (13,113) 84x72 has centre (55,149); towards (271,141), d=(216,-8),
    // sx=46/216≈0.213, sy=40/8=5, so the point is (101,147.3), 4 pixels right of the box.
    const QPointF c = QRectF(box).center();
    const QPointF d = towards - c;
    // A zero component gives a huge factor so that axis never limits; the 1.0 cap keeps a point
    // inside the box as it is.
    const double sx = d.x() != 0 ? (box.width() / 2.0 + 4) / std::abs(d.x()) : 1e9;
    const double sy = d.y() != 0 ? (box.height() / 2.0 + 4) / std::abs(d.y()) : 1e9;
    return c + d * std::min({sx, sy, 1.0});
}

} // namespace

// build must run before FormCreate, which needs the boards and labels it creates.
TForm_dht::TForm_dht(Tform_main &mainWindow, QWidget *parent) : QWidget(parent), m_main(mainWindow)
{
    setObjectName(QStringLiteral("Form_dht"));
    setWindowTitle(QStringLiteral("导航图"));
    build();
    FormCreate();
}

void TForm_dht::build()
{
    m_left = new QWidget(this);
    m_left->setObjectName(QStringLiteral("Panel_left"));
    auto *leftBack = new QLabel(m_left);
    leftBack->setObjectName(QStringLiteral("Image_left"));
    leftBack->setScaledContents(true);
    leftBack->setPixmap(backgroundPixmap(QSize(kLeftWidth, 600), QColor(70, 110, 180), QColor(20, 45, 100)));
    leftBack->setMouseTracking(true);
    // The chart itself is the event filter of every interactive part: clicks and hover are handled
    // in eventFilter, not in the labels.
    leftBack->installEventFilter(this);
    m_leftPicture = leftBack;
    auto *logo = new QLabel(m_left);
    logo->setObjectName(QStringLiteral("Image_logo"));
    logo->setGeometry(16, 14, 130, 70);
    logo->setPixmap(commandPixmap(QStringLiteral("导航"), 210).scaled(logo->size(), Qt::KeepAspectRatio,
                                                                        Qt::SmoothTransformation));
    logo->setAlignment(Qt::AlignCenter);
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_right = new QLabel(this);
    m_right->setObjectName(QStringLiteral("Image_right"));
    // m_right is created as a QLabel but stored as a QWidget, so label calls need the cast.
    static_cast<QLabel *>(m_right)->setScaledContents(true);
    static_cast<QLabel *>(m_right)->setPixmap(
        backgroundPixmap(QSize(400, 400), QColor(236, 242, 252), QColor(196, 212, 238)));
    m_right->setMouseTracking(true);
    m_right->installEventFilter(this);

    // Each group's pictures get their own hue: 200, 247, 294, 341, then 28 after the mod 360.
    int hue = 200;
    int index = 0;
    for (const Group &group : groups()) {
        auto *label = new QLabel(QString::fromUtf8(group.label), m_left);
        label->setObjectName(QString::fromLatin1(group.labelName));
        QFont f = label->font();
        f.setPixelSize(20);
        f.setBold(true);
        label->setFont(f);
        // Group labels stack 56 pixels apart from y=120.
        label->setGeometry(28, 120 + index * 56, 120, 30);
        label->setCursor(Qt::PointingHandCursor);
        label->setMouseTracking(true);
        label->installEventFilter(this);
        m_groupLabels.append(label);

        auto *board = new QWidget(m_right);
        board->setObjectName(QString::fromLatin1(group.boardName));
        board->setAutoFillBackground(true);
        board->setMouseTracking(true);
        board->installEventFilter(this);
        board->resize(kBoardWidth, kBoardHeight);
        m_boards.append(board);
        QList<QLabel *> pictures;
        for (const Picture &pic : group.pictures) {
            auto *image = new QLabel(board);
            image->setObjectName(QString::fromLatin1(pic.name));
            image->setGeometry(QRect(QPoint(pic.left, pic.top), kPictureBox));
            image->setAlignment(Qt::AlignCenter);
            image->setPixmap(commandPixmap(QString::fromUtf8(pic.caption), hue));
            image->setCursor(Qt::PointingHandCursor);
            image->setMouseTracking(true);
            image->installEventFilter(this);
            image->setToolTip(QString::fromUtf8(pic.caption));
            // Keyed by object name: two pictures may run the same item (N35 twice, and N9 and N7
            // on two boards), but each name is unique.
            m_commands.insert(image->objectName(), QString::fromLatin1(pic.item));
            pictures.append(image);
        }
        int arrow = 1;
        // Arrows are numbered from 1 per board for their object names, e.g. Panel_jhgl_arrow1.
        for (const auto &[from, to] : group.arrows) {
            const QRect a = pictures.at(from)->geometry(), b = pictures.at(to)->geometry();
            arrowPicture(board,
                         QStringLiteral("%1_arrow%2").arg(QString::fromLatin1(group.boardName)).arg(arrow++),
                         edgePoint(a, QRectF(b).center()), edgePoint(b, QRectF(a).center()));
        }
        // Lets a move over the board's background find the pictures to return to unscaled.
        m_boardPictures.insert(board, pictures);
        hue = (hue + 47) % 360;
        ++index;
    }

    for (const Link &link : kLinks) {
        auto *picture = new QLabel(m_right);
        picture->setObjectName(QString::fromLatin1(link.pictureName));
        picture->setPixmap(linkPixmap());
        picture->resize(kLinkPicture);
        m_linkPictures.append(picture);
        auto *label = new QLabel(QString::fromUtf8(link.caption), m_right);
        label->setObjectName(QString::fromLatin1(link.labelName));
        label->adjustSize();
        label->setCursor(Qt::PointingHandCursor);
        label->setMouseTracking(true);
        label->installEventFilter(this);
        // Black is the links' resting colour; the hover turns them red and a move over the right
        // area turns them black again.
        setTextColour(label, Qt::black);
        m_commands.insert(label->objectName(), QString::fromLatin1(link.item));
        m_linkLabels.append(label);
    }
    resize(900, 600);
}

// Boards fill white only because of the autoFillBackground set in build.
void TForm_dht::FormCreate()
{
    for (QWidget *board : m_boards) {
        QPalette p = board->palette();
        p.setColor(QPalette::Window, Qt::white);
        board->setPalette(p);
    }
    // Group 0 is selected at start: its label is yellow and only its board is visible.
    selectGroup(0);
}

void TForm_dht::FormShow()
{
    setWindowTitle(QStringLiteral("导航图"));
}

// Any exception from selecting the tab is swallowed, so activating the chart never fails.
void TForm_dht::FormActivate()
{
    try {
        m_main.selectTabPage(QStringLiteral("导航图"));
    } catch (...) {
    }
}

void TForm_dht::setTextColour(QLabel *label, const QColor &colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

void TForm_dht::selectGroup(int index)
{
    // Labels and boards were appended in pairs in build, so index i matches in both. An index
    // outside the range leaves every label white and every board hidden.
    for (int i = 0; i < m_groupLabels.size(); ++i) {
        setTextColour(m_groupLabels.at(i), i == index ? QColor(Qt::yellow) : QColor(Qt::white));
        m_boards.at(i)->setVisible(i == index);
    }
}

void TForm_dht::runCommandOf(const QString &objectName)
{
    // A name without a command gives an empty item and runs nothing; the main window's runCommand
    // also applies the enabled state and the right check.
    const QString item = m_commands.value(objectName);
    if (!item.isEmpty())
        m_main.runCommand(item);
}

void TForm_dht::FormResize()
{
    // The resize() calls below raise a nested resize event; the guard makes that call return at
    // once, and this call then lays out with the new size.
    if (m_resizing)
        return;
    m_resizing = true;
    // Narrow: a fixed width of 801 and the close column offset.
    if (width() <= 859) {
        if (width() != 801)
            resize(801, height());
        m_offset = 177;
    } else {
        m_offset = 240;
    }
    // Heights from 459 to 499 are kept and laid out with the short spacing, like a snapped 458.
    const bool tall = height() >= 500;
    if (!tall && height() != 458)
        resize(width(), 458);
    m_resizing = false;

    m_left->setGeometry(0, 0, kLeftWidth, height());
    m_leftPicture->setGeometry(m_left->rect());
    m_right->setGeometry(kLeftWidth, 0, width() - kLeftWidth, height());
    const int rightWidth = m_right->width();
    const int rightHeight = m_right->height();

    // Centred with 20 pixels taken off: at width 801 the right area is 639 wide, so boards sit at
    // x=(639-505-20)/2=57.
    for (QWidget *board : m_boards)
        board->move((rightWidth - kBoardWidth - 20) / 2, tall ? 64 : 14);

    // At width 801: middle=(639-28-70)/2=270, so the columns are at 93, 270 and 447. Rows at
    // height 458 are at 378 and 412.
    const int middle = (rightWidth - kLinkPicture.width() - 70) / 2;
    const int rowTop[2] = {rightHeight - (tall ? 97 : 80), rightHeight - (tall ? 63 : 46)};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column) {
            QLabel *picture = m_linkPictures.at(row * 3 + column);
            QLabel *label = m_linkLabels.at(row * 3 + column);
            picture->move(middle + (column - 1) * m_offset, rowTop[row]);
            // Each caption sits 37 pixels right of its picture and 4 pixels lower.
            label->move(picture->x() + 37, picture->y() + 4);
        }
    }
}

void TForm_dht::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TForm_dht::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TForm_dht::closeEvent(QCloseEvent *event)
{
    // The chart stays for the life of the program.
    event->ignore();
}

bool TForm_dht::eventFilter(QObject *watched, QEvent *event)
{
    // Events of objects that are not widgets pass through untouched.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    // Any widget of the chart comes here, also one still being built or
    // destroyed: it is compared as a widget, never cast to a label.
    const auto indexIn = [widget](const QList<QLabel *> &labels) {
        for (qsizetype i = 0; i < labels.size(); ++i)
            if (labels[i] == widget)
                return int(i);
        return -1;
    };
    const int group = indexIn(m_groupLabels);
    const int link = indexIn(m_linkLabels);
    // Link labels are also in m_commands, so they are excluded here to keep "picture" for board
    // pictures only.
    const bool picture = m_commands.contains(widget->objectName()) && link < 0;

    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a left-button release inside the widget counts: pressing and then leaving the
        // widget before release runs nothing.
        if (mouse->button() != Qt::LeftButton || !widget->rect().contains(mouse->position().toPoint()))
            return false;
        if (group >= 0) {
            selectGroup(group);
            return true;
        }
        if (link >= 0 || picture) {
            runCommandOf(widget->objectName());
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::Enter)
        return false;

    // A move over a label or a picture is its own: it does not go on to the
    // background under it, which would undo the hover.
    if (group >= 0) {
        // Only a white label takes the hover colour, so the yellow selected label stays yellow.
        if (m_groupLabels.at(group)->palette().color(QPalette::WindowText) == QColor(Qt::white))
            setTextColour(m_groupLabels.at(group), kHover);
        return event->type() == QEvent::MouseMove;
    } else if (widget == m_leftPicture) {
        // Over the left background, every hover-coloured label returns to white, which ends the
        // hover.
        for (QLabel *label : m_groupLabels)
            if (label->palette().color(QPalette::WindowText) == kHover)
                setTextColour(label, Qt::white);
    } else if (link >= 0) {
        setTextColour(m_linkLabels.at(link), Qt::red);
        return event->type() == QEvent::MouseMove;
    } else if (widget == m_right) {
        for (QLabel *label : m_linkLabels)
            setTextColour(label, Qt::black);
    } else if (picture) {
        // Scaling fits the 96x82 tile into the 84x72 box, so on hover the whole tile shows; the
        // board's move handler below restores the overflowing unscaled drawing.
        static_cast<QLabel *>(widget)->setScaledContents(true);
        return event->type() == QEvent::MouseMove;
    } else if (m_boardPictures.contains(widget)) {
        for (QLabel *image : m_boardPictures.value(widget))
            image->setScaledContents(false);
    }
    return false;
}

TForm_dht *installNavigationChart(Tform_main &mainWindow)
{
    // showChild adds the chart as a page of the client area and turns on delete-on-close for that
    // page.
    auto *chart = new TForm_dht(mainWindow);
    mainWindow.showChild(chart);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(chart->parentWidget())) {
        // Only the system menu and maximize: neither minimized nor closed
        // (no close box beside the system menu).
        using platform::look::BorderIcon;
        sub->setWindowFlags(platform::look::borderFlags(Qt::SubWindow, BorderIcon::SystemMenu | BorderIcon::Maximize)
                            & ~Qt::WindowCloseButtonHint);
        // Turned back off after showChild, so the chart's page survives any close.
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        sub->showMaximized();
    }
    // Activation selects the page "导航图".
    QObject::connect(mainWindow.clientArea(), &QMdiArea::subWindowActivated, chart, [chart](QMdiSubWindow *sub) {
        if (sub && sub->widget() == chart)
            chart->FormActivate();
    });
    // The main window keeps the chart for its tab "导航图" and keeps it maximized behind the other
    // pages.
    mainWindow.setNavigationChart(chart);
    return chart;
}

} // namespace core
