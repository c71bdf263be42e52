#pragma once
#include <QWidget>
#include <memory>

class QTimer;
namespace Ui { class TForm_dasorel; }

namespace dbtools {

// The window of the data-source registration program. Its creation registers
// the data source; on success it closes itself three seconds later (which
// ends the program); on failure it says so and stays open until the user
// closes it.
class TForm_dasorel : public QWidget {
    Q_OBJECT
public:
    explicit TForm_dasorel(QWidget *parent = nullptr);
    ~TForm_dasorel() override;

    // The registration, run once by the constructor.
    void FormCreate();
    // The timer's handler: closes the window.
    void Timer1Timer();
    QTimer *Timer1() const { return m_timer1; }

    Ui::TForm_dasorel *form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::TForm_dasorel> ui;
    QTimer *m_timer1 = nullptr;
};

} // namespace dbtools
