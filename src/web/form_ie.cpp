/*
 * Embeds a browser page in the main window's tabbed area: an editable address box above the page,
 * a status label below it and a fixed column of six buttons on the right. Navigation always goes
 * through BitBtn13Click, whether from its button, from Return or Enter in the address box (via
 * eventFilter), or right after addresses are put in by openWebWindow or the login hook. The page's
 * load signals write progress into the status label, with m_loading making sure "下载完毕" is shown
 * only once per started load. installWebWindow wires command "n68" and the login's
 * showWebAddresses so that at most one window is opened and an existing one is reused.
 */
#include "web/form_ie.h"

#include "core/mainwindow/form_main.h"
#include "core/services.h"
#include "core/windowkit.h"
#include "platform/files/paths.h"
#include "platform/ui/look.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextStream>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <unistd.h>

namespace web {

namespace {

// Buttons share x 15 and a 100×30 size; the callers space their tops 40 pixels apart (20, 60 …
// 220), which fits inside the 131-pixel panel.
QPushButton *button(QWidget *panel, const char *name, const QString &caption, int top)
{
    auto *b = new QPushButton(caption, panel);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(15, top, 100, 30);
    return b;
}

} // namespace

TForm_IE::TForm_IE(core::Services &services, QWidget *parent) : core::TabbedChildWindow(parent), m_services(services)
{
    setObjectName(QStringLiteral("Form_IE"));
    setWindowTitle(QStringLiteral("WEB信息窗"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    outer->addLayout(left, 1);

    Panel_top = new QWidget(this);
    Panel_top->setObjectName(QStringLiteral("Panel_top"));
    Panel_top->setFixedHeight(32);
    Combobox1 = new QComboBox(Panel_top);
    Combobox1->setObjectName(QStringLiteral("Combobox1"));
    Combobox1->setEditable(true);
    Combobox1->setInsertPolicy(QComboBox::NoInsert);
    Combobox1->move(5, 4);
    Combobox1->installEventFilter(this); // its keys arrive at the combo box
    left->addWidget(Panel_top);

    WebBrowser1 = new QWebEngineView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    left->addWidget(WebBrowser1, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    m_panel = new QLabel(StatusBar1);
    m_panel->setFixedWidth(500);
    StatusBar1->addWidget(m_panel);
    left->addWidget(StatusBar1);

    Panel_buttons = new QWidget(this);
    Panel_buttons->setObjectName(QStringLiteral("Panel_buttons"));
    Panel_buttons->setFixedWidth(131);
    outer->addWidget(Panel_buttons);
    BitBtn13 = button(Panel_buttons, "BitBtn13", QStringLiteral("确定&A"), 20);
    BitBtn14 = button(Panel_buttons, "BitBtn14", QStringLiteral("前进&P"), 60);
    BitBtn10 = button(Panel_buttons, "BitBtn10", QStringLiteral("后退&N"), 100);
    BitBtn17 = button(Panel_buttons, "BitBtn17", QStringLiteral("刷新&K"), 140);
    BitBtn9 = button(Panel_buttons, "BitBtn9", QStringLiteral("停止&S"), 180);
    BitBtn11 = button(Panel_buttons, "BitBtn11", QStringLiteral("退出&X"), 220);
    platform::look::pinToPanelBottom(BitBtn11, 40);
    platform::look::applyBackground(this);

    // The browser's events: a new top-level load, its progress and its end.
    connect(WebBrowser1, &QWebEngineView::loadStarted, this, [this] { m_loading = true; });
    // Negative progress values are skipped, so the label only ever shows 0–100 percent.
    connect(WebBrowser1, &QWebEngineView::loadProgress, this, [this](int progress) {
        if (progress >= 0)
            setStatus(QStringLiteral("已下载 %1%").arg(progress));
    });
    // Only a finish that follows a loadStarted writes "下载完毕". Clearing the flag means a second
    // finish for the same load leaves the label as it is.
    connect(WebBrowser1, &QWebEngineView::loadFinished, this, [this](bool) {
        if (!m_loading)
            return;
        m_loading = false;
        setStatus(QStringLiteral("下载完毕"));
    });

    core::kit::connectButtons<TForm_IE>(
        this, {{BitBtn13, &TForm_IE::BitBtn13Click}, {BitBtn14, &TForm_IE::BitBtn14Click},
               {BitBtn10, &TForm_IE::BitBtn10Click}, {BitBtn17, &TForm_IE::BitBtn17Click},
               {BitBtn9, &TForm_IE::BitBtn9Click}, {BitBtn11, &TForm_IE::BitBtn11Click}});
}

void TForm_IE::setStatus(const QString &text)
{
    m_panel->setText(text);
}

QString TForm_IE::statusText() const
{
    return m_panel->text();
}

// Each address overwrites the box's text, so {"a", "b"} leaves "b". An empty list leaves the
// current text untouched, and NoInsert keeps the lines out of the drop-down.
void TForm_IE::putAddresses(const QStringList &addresses)
{
    for (const QString &line : addresses)
        Combobox1->setCurrentText(line);
}

void TForm_IE::BitBtn13Click()
{
    try {
        // A whitespace-only entry trims to empty and does nothing, so the page and status stay as
        // they were.
        const QString address = Combobox1->currentText().trimmed();
        if (address.isEmpty())
            return;
        // A malformed address is left to the browser, which shows its own
        // error page.
        WebBrowser1->setUrl(QUrl::fromUserInput(address));
        // Set after the navigation starts, so loadProgress soon replaces this text with its
        // percentages.
        setStatus(QStringLiteral("打开  ") + address + QStringLiteral(" ..."));
    } catch (...) {
    }
}

void TForm_IE::BitBtn14Click() { WebBrowser1->forward(); }
void TForm_IE::BitBtn10Click() { WebBrowser1->back(); }
void TForm_IE::BitBtn17Click() { WebBrowser1->reload(); }
void TForm_IE::BitBtn9Click() { WebBrowser1->stop(); }
void TForm_IE::BitBtn11Click() { closeWindow(); }

void TForm_IE::FormResize()
{
    // The box spans the top panel less 5 pixels on each side, at the height the style asks for.
    Combobox1->setGeometry(5, 4, Panel_top->width() - 10, Combobox1->sizeHint().height());
}

void TForm_IE::resizeEvent(QResizeEvent *event)
{
    core::TabbedChildWindow::resizeEvent(event);
    // The base class handles the resize first, so Panel_top already has its new width when the box
    // is laid out.
    FormResize();
}

bool TForm_IE::eventFilter(QObject *watched, QEvent *event)
{
    // Both the main Return key and the keypad Enter navigate. Returning true keeps the key from
    // the combo box itself; every other event goes to the base filter.
    if (watched == Combobox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BitBtn13Click();
            return true;
        }
    }
    return core::TabbedChildWindow::eventFilter(watched, event);
}

// One entry per line, with blank lines kept. A missing or unreadable file gives an empty list, and
// the window then opens blank.
QStringList addressLines()
{
    QFile file(platform::Paths::inProgram(QStringLiteral("txt/http.txt")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines;
    QTextStream in(&file);
    while (!in.atEnd())
        lines << in.readLine();
    return lines;
}

namespace {

TForm_IE *openWebWindow(core::Tform_main &main, const QStringList &addresses)
{
    // The window is shown and its use recorded before any address is put in. With no addresses the
    // box stays empty, and BitBtn13Click returns without loading.
    auto *window = new TForm_IE(main.services());
    main.showTabbedWindow(window, QStringLiteral("WEB信息窗"));
    main.recordUse(QStringLiteral("n68"));
    window->putAddresses(addresses);
    window->BitBtn13Click();
    return window;
}

} // namespace

void installWebWindow(core::Tform_main &mainWindow)
{
    // QtWebEngine refuses to start as root with its sandbox on.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    core::Tform_main *main = &mainWindow;
    // Only one window exists. When it is already open, the command records the use and brings it
    // forward without reloading or rereading the file. Any exception is swallowed so the command
    // never fails outward.
    mainWindow.registerCommand(QStringLiteral("n68"), [main] {
        try {
            if (auto *open = core::TabbedChildWindow::instance<TForm_IE>()) {
                main->recordUse(QStringLiteral("n68"));
                open->bringForward();
                return;
            }
            openWebWindow(*main, addressLines());
        } catch (...) {
        }
    });
    mainWindow.afterLogin().showWebAddresses = [main](const QStringList &addresses) {
        try {
            // Unlike the command, the login hook navigates an existing window to the last of the
            // given addresses instead of just raising it.
            if (auto *open = core::TabbedChildWindow::instance<TForm_IE>()) {
                open->putAddresses(addresses);
                open->BitBtn13Click();
            } else {
                openWebWindow(*main, addresses);
            }
        } catch (...) {
        }
    };
}

} // namespace web
