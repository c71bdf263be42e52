#pragma once
#include <QWidget>
#include <memory>

namespace Ui { class TForm_compavo; }

namespace dbtools {

// The window of the compaction program: one button that asks, compacts the
// main database of the program folder, reports and closes the window, which
// ends the program.
class TForm_compavo : public QWidget {
    Q_OBJECT
public:
    explicit TForm_compavo(QWidget *parent = nullptr);
    ~TForm_compavo() override;

    // "压缩数据库[&C]".
    void BitBtn1Click();

    Ui::TForm_compavo *form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::TForm_compavo> ui;
};

} // namespace dbtools
