#pragma once
#include <QPointer>
#include <QWidget>
#include <memory>

namespace Ui { class TForm_ssjs; }
namespace core { class Services; }

namespace consumption {

class TForm_ckywcl;

// The start of a real-time timing: checks the swiped card and records the
// running timing of the room picked in the consumption window as a row of
// card_ssjs. One instance lives from start-up to exit, shown modeless over
// the disabled consumption window.
class TForm_ssjs : public QWidget {
    Q_OBJECT
public:
    explicit TForm_ssjs(core::Services &services, QWidget *parent = nullptr);
    ~TForm_ssjs() override;

    Ui::TForm_ssjs *form() const { return ui.get(); }

    // 计时开始 of the consumption window: shown with an empty card box and
    // the picked room's price.
    void openFrom(TForm_ckywcl &window);

    void BitBtn1Click(); // 确定&A
    void BitBtn2Click(); // 取消&X

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The checks of the card and the room, and the row appended, in one
    // transaction; the refusal's text, empty when the row was written.
    QString ActionssjsExecute(const QString &card, const QString &room);
    void showRoomPrice(const QString &room);

    core::Services &m_services;
    std::unique_ptr<Ui::TForm_ssjs> ui;
    QPointer<TForm_ckywcl> m_window;
};

} // namespace consumption
