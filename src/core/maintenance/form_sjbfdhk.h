#pragma once
#include <QDialog>
#include <functional>
#include <memory>

namespace Ui { class TForm_sjbfdhk; }

namespace core {

// The backup reminder shown at exit. Either button ends the reminder and the
// exit goes on; "数据备份&B" first runs the main menu's backup command.
class TForm_sjbfdhk : public QDialog {
    Q_OBJECT
public:
    explicit TForm_sjbfdhk(QWidget *parent = nullptr);
    ~TForm_sjbfdhk() override;

    // The backup command of the main menu (with its own right check). While
    // none is set, the backup button is disabled.
    void setBackupCommand(std::function<void()> command);

    void BitBtn1Click();
    void BitBtn2Click();

    Ui::TForm_sjbfdhk *form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::TForm_sjbfdhk> ui;
    std::function<void()> m_backup;
};

} // namespace core
