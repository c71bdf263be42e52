#pragma once
#include <QString>
#include <QWidget>
#include <memory>

class QComboBox;

namespace Ui { class TForm_user; }

namespace core {

// The login window in its three modes, told by the heading Label3: the
// login at start (the application title), the operator switch "更换操作员"
// and the lock "锁定系统". It keeps the main window disabled while it is
// open; a successful login makes the operator current and hides the window,
// Cancel (also the close box) ends the switch or, at start and at the lock,
// the program.
class TForm_user : public QWidget {
    Q_OBJECT
public:
    explicit TForm_user(QWidget *parent = nullptr);
    ~TForm_user() override;

    // Shows the window over the disabled main window and runs its show
    // handler. At start and at the lock no other window of the program takes
    // input while it is open.
    void openLogin(bool applicationModal);
    // The mode, written into Label3 after the window is shown.
    void setMode(const QString &mode);
    QString mode() const;

    void FormShow();
    // The name box changed: the focus goes to the password box.
    void ComboBox1Change();
    // "确定&O"
    void BitBtn1Click();
    // "取消&X"
    void BitBtn2Click();

    // Whether the window still stays on top of the others (until the first
    // refused password).
    bool staysOnTop() const;

    QComboBox *ComboBox1() const;
    Ui::TForm_user *form() const { return ui.get(); }

    // The start settings read at the last showing (empty until read).
    static QString tsckSetting();
    static QString ywclckSetting();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void cancelOfMode();
    void afterLogin(const QString &name);

    std::unique_ptr<Ui::TForm_user> ui;
    bool m_finished = false;
};

} // namespace core
