#pragma once
#include <QTimer>
#include <QWidget>
#include <memory>

namespace Ui { class Tform_plash; }

namespace core {

// The borderless splash shown alone for about one second while the program
// starts, then kept on screen while the windows are created behind it.
class Tform_plash : public QWidget {
    Q_OBJECT
public:
    explicit Tform_plash(QWidget *parent = nullptr);
    ~Tform_plash() override;

    bool timerFired() const { return m_fired; }
    // The line at the bottom right ("启动中........." until something else
    // holds the start up).
    void setStatusText(const QString &text);
    QString statusText() const;
    void Timer1Timer();

private:
    std::unique_ptr<Ui::Tform_plash> ui;
    QTimer Timer1;
    bool m_fired = false;
};

} // namespace core
