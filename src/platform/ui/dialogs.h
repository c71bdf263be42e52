#pragma once
#include <QString>

class QDialog;

namespace platform {

// Which of the system's boxes a request is.
enum class DialogKind {
    Message,      // a message box with its own caption, icon and buttons
    Plain,        // the plain message box: application title, no icon, OK
    Confirmation, // the standard confirmation dialog: caption "确认", question icon
    ErrorBox,     // the standard error box of the general error notice
};

enum class DialogIcon { None, Information, Warning, Question, Error };
enum class DialogButtons { Ok, OkCancel, YesNo, Yes };
enum class DialogAnswer { Ok, Cancel, Yes, No };

struct MessageRequest {
    DialogKind kind = DialogKind::Message;
    QString text;
    QString caption;
    DialogIcon icon = DialogIcon::None;
    DialogButtons buttons = DialogButtons::Ok;
};

// The application title: the caption of the plain message box and of the
// standard error box. Until it is set it is the application display name.
QString applicationTitle();
void setApplicationTitle(const QString &title);

// Every message box, confirmation, standard error box and beep, and every
// modal window that one window opens over another, goes through the current
// instance, dialogs(). The programs use message boxes; tests install a
// scripted double that records the calls and answers them.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Shows one box and returns the button chosen.
    virtual DialogAnswer show(const MessageRequest &request) = 0;
    virtual void beep() = 0;
    // Runs a modal window and returns its result (QDialog::Accepted, ...).
    virtual int execModal(QDialog &dialog) = 0;

    // Information icon, OK.
    void information(const QString &text, const QString &caption = QStringLiteral("提示"));
    // Warning icon, OK.
    void warning(const QString &text, const QString &caption = QStringLiteral("警告"));
    // Error icon, OK.
    void error(const QString &text, const QString &caption = QStringLiteral("错误"));
    // Question icon, OK and Cancel; true for OK.
    bool question(const QString &text, const QString &caption = QStringLiteral("询问"));
    // Any other combination of caption, icon and buttons.
    DialogAnswer message(const QString &text, const QString &caption, DialogIcon icon,
                         DialogButtons buttons);
    // The standard confirmation dialog, Yes and No (or Yes alone); true for Yes.
    bool confirm(const QString &text, DialogButtons buttons = DialogButtons::YesNo);
    // The plain message box captioned with the application title.
    void appMessage(const QString &text);
    // The standard error box: the general error notice with the error's text.
    void errorBox(const QString &text);
};

// Message boxes on the screen (QMessageBox, QApplication::beep). Without a
// QApplication the text goes to standard error and the answer is the
// refusing one (Cancel or No; OK when that is the only button).
class MessageBoxDialogs : public Dialogs {
public:
    DialogAnswer show(const MessageRequest &request) override;
    void beep() override;
    int execModal(QDialog &dialog) override;
};

// While on, the message boxes are shown above every other window, also the
// windows of other programs that are kept above the others: a program's
// start-up messages, which no window of its own stands under yet. Off unless
// set.
void keepBoxesAboveOtherWindows(bool on);

// The current instance; message boxes unless another one is installed.
Dialogs &dialogs();
// Installs an instance (not owned; nullptr restores the message boxes) and
// returns the one installed before.
Dialogs *setDialogs(Dialogs *instance);

} // namespace platform
