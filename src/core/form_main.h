#pragma once
#include "platform/dblock.h"

#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

namespace Ui { class Tform_main; }

namespace core {

class TForm_sjbfdhk;

// The main window: the frame of the program. Its creation step restores the
// database at rest and holds the database lock until the connections are
// closed; its close asks the exit question, empties the quick-operation
// recency list, offers the backup reminder and starts the compressor.
class Tform_main : public QMainWindow {
    Q_OBJECT
public:
    explicit Tform_main(QWidget *parent = nullptr);
    ~Tform_main() override;

    // The creation steps, run by the constructor before the data module exists.
    void FormCreate();

    // Close query: true lets the close go on.
    bool FormCloseQuery();
    // Close handler: releases the database and starts the compressor.
    void FormClose();
    // Empties the quick-operation recency list; failures are ignored.
    void Actiondelete_czjr_dateExecute();

    // Hidden state fields and status-bar panels read by other windows.
    QLabel *Label_main() const;
    QLabel *Label_name() const;
    QLabel *Label_caption() const;
    QLabel *Label_xfsj() const;
    QLabel *statusPanel(int index) const { return m_panels.at(index); }
    QString CurrentOperator() const;
    QString CurrentTimeText() const;

    // Automatic unlocking as read from card_cssz.ini at creation.
    bool autoUnlockOn() const { return m_autoUnlock; }

    // Whether this program got the database for itself at start.
    bool holdsDatabase() const { return m_lock.isLocked(); }

    // The backup command that the backup reminder offers; none until the
    // backup command exists.
    void setBackupCommand(std::function<void()> command) { m_backupCommand = std::move(command); }

    Ui::Tform_main *form() const { return ui.get(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showBackupReminder();

    std::unique_ptr<Ui::Tform_main> ui;
    std::array<QLabel *, 5> m_panels{};
    platform::DatabaseLock m_lock;
    bool m_autoUnlock = false;
    bool m_closed = false;
    std::function<void()> m_backupCommand;
};

// The main window of the running program (null before it is created).
Tform_main *form_main();
void setForm_main(Tform_main *window);

} // namespace core
