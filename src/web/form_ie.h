#pragma once
#include "core/tabbedchildwindow.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QWebEngineView;
namespace core { class Services; class Tform_main; }

namespace web {

// The web information window "WEB信息窗": a small browser inside the main
// window that opens the addresses of txt/http.txt in the program folder.
class TForm_IE : public core::TabbedChildWindow {
    Q_OBJECT
public:
    explicit TForm_IE(core::Services &services, QWidget *parent = nullptr);

    // Puts each address into the box in turn; the last one stays.
    void putAddresses(const QStringList &addresses);

    void BitBtn13Click(); // 确定&A: navigate to the box's address
    void BitBtn14Click(); // 前进&P
    void BitBtn10Click(); // 后退&N
    void BitBtn17Click(); // 刷新&K
    void BitBtn9Click();  // 停止&S
    void BitBtn11Click(); // 退出&X
    void FormResize();

    QString statusText() const;

    QComboBox *Combobox1 = nullptr;
    QWebEngineView *WebBrowser1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QWidget *Panel_top = nullptr, *Panel_buttons = nullptr;
    QPushButton *BitBtn13 = nullptr, *BitBtn14 = nullptr, *BitBtn10 = nullptr, *BitBtn17 = nullptr,
                *BitBtn9 = nullptr, *BitBtn11 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setStatus(const QString &text);
    core::Services &m_services;
    QLabel *m_panel = nullptr;
    bool m_loading = false; // a top-level document is being loaded
};

// The lines of txt/http.txt in the program folder; none when it is missing
// or unreadable.
QStringList addressLines();

// The "WEB信息窗" command (not gated) and the login's step that opens it.
void installWebWindow(core::Tform_main &mainWindow);

} // namespace web
