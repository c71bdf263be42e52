#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>

namespace Ui { class TForm_mmxz; }
namespace platform { class SoundPlayer; }

namespace consumption {

class TForm_ckywcl;

// The password check every card consumption passes: it asks for the card
// password when the card is protected and confirms by itself otherwise; its
// OK runs the consumption window's card posting. A new one is created for
// each consumption.
class TForm_mmxz : public QWidget {
    Q_OBJECT
public:
    explicit TForm_mmxz(TForm_ckywcl *consumptionWindow, QWidget *parent = nullptr);
    ~TForm_mmxz() override;

    Ui::TForm_mmxz *form() const { return ui.get(); }

    // Set by the password step before the dialog shows.
    bool PasswordRequired = false;

    void FormShow();
    // 确定&A (also Enter in the password box).
    void BitBtn1Click();
    // 取消&X.
    void BitBtn2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void wrongPassword();

    std::unique_ptr<Ui::TForm_mmxz> ui;
    QPointer<TForm_ckywcl> m_window;
    platform::SoundPlayer *m_player;
};

} // namespace consumption
