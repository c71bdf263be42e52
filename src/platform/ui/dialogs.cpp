/*
 * Routes every box the program shows through one Dialogs instance. The Dialogs helpers build a
 * MessageRequest, copy its texts with owned(), and hand it to the virtual show() of whatever
 * dialogs() returns. dialogs() returns the instance set by setDialogs(), else the one another copy
 * of this code published process-wide, else a static MessageBoxDialogs. MessageBoxDialogs turns a
 * request into an application-modal QMessageBox with fixed labels, or prints it when there is no
 * QApplication. The application title is looked up in the same layered way.
 */
#include "platform/ui/dialogs.h"

#include "platform/system/processwide.h"
#include "platform/ui/screen.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace platform {

namespace {

// Function-local statics are built on first use, so the state exists whenever a caller first
// reaches it.
QString &titleOverride()
{
    static QString title;
    return title;
}

// The instance set through setDialogs() in this copy of the code; nullptr until then or after a
// reset.
Dialogs *&installed()
{
    static Dialogs *instance = nullptr;
    return instance;
}

// Read once for each new box in show(); a change reaches only the boxes made after it.
bool &boxesAbove()
{
    static bool above = false;
    return above;
}

// A text longer than a screen (a list of many names) scrolls inside the box,
// so that the box fits the screen and its buttons can be reached.
void scrollLongText(QMessageBox &box)
{
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!label || !grid)
        return;
    const QRect area = screen::availableArea(&box);
    if (area.isEmpty())
        return;
    // Example: an available area 1080 high gives a limit of 540, so a label taller than 540
    // scrolls. A text of 4000 or more characters scrolls even when its hint is shorter.
    const int limit = area.height() / 2;
    if (label->sizeHint().height() <= limit && label->text().size() < 4000)
        return;
    const int index = grid->indexOf(label);
    if (index < 0)
        return;
    int row = 0, column = 0, rows = 1, columns = 1;
    // The label's cell and spans are taken before removal, so the scroll area takes exactly its
    // place in the box's grid.
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    grid->removeWidget(label);
    auto *scroll = new QScrollArea(&box);
    scroll->setObjectName(QStringLiteral("korvanta_msgbox_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    label->setWordWrap(true);
    scroll->setWidget(label);
    // Example: a label hint 900 wide with a 17-pixel bar on a 1920-wide area gives min(921, 1280)
    // = 921. The width is never under 200, and the height is the limit.
    const int width = qMin(label->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() + 4,
                           area.width() * 2 / 3);
    scroll->setFixedSize(qMax(width, 200), limit);
    grid->addWidget(scroll, row, column, rows, columns);
}

// The answer when no listed button was chosen or no window can be shown: Cancel or No, and the
// sole button for Ok and Yes. The final return covers values outside the enum.
DialogAnswer refusal(DialogButtons buttons)
{
    switch (buttons) {
    case DialogButtons::Ok: return DialogAnswer::Ok;
    case DialogButtons::OkCancel: return DialogAnswer::Cancel;
    case DialogButtons::YesNo: return DialogAnswer::No;
    case DialogButtons::Yes: return DialogAnswer::Yes;
    }
    return DialogAnswer::Cancel;
}

QMessageBox::Icon boxIcon(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::None: return QMessageBox::NoIcon;
    case DialogIcon::Information: return QMessageBox::Information;
    case DialogIcon::Warning: return QMessageBox::Warning;
    case DialogIcon::Question: return QMessageBox::Question;
    case DialogIcon::Error: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// A request whose texts are this request's own: a library of the system
// builds requests from its own constant texts, and the box (or a test's
// record of it) may outlive the library.
MessageRequest owned(MessageRequest request)
{
    // Building a QString from the characters and a length makes new storage, so the request no
    // longer points into a literal's data.
    request.text = QString(request.text.constData(), request.text.size());
    request.caption = QString(request.caption.constData(), request.caption.size());
    return request;
}

} // namespace

// An empty string counts as unset at each step, so setting an empty title falls through to the
// next source.
QString applicationTitle()
{
    if (!titleOverride().isEmpty())
        return titleOverride();
    const QString shared = processWide("applicationTitle").toString();
    if (!shared.isEmpty())
        return shared;
    return QGuiApplication::applicationDisplayName();
}

void setApplicationTitle(const QString &title)
{
    titleOverride() = title;
    // Published process-wide as well, so copies of this code elsewhere in the process get the same
    // title.
    setProcessWide("applicationTitle", title);
}

void Dialogs::information(const QString &text, const QString &caption)
{
    show(owned({DialogKind::Message, text, caption, DialogIcon::Information, DialogButtons::Ok}));
}

void Dialogs::warning(const QString &text, const QString &caption)
{
    show(owned({DialogKind::Message, text, caption, DialogIcon::Warning, DialogButtons::Ok}));
}

void Dialogs::error(const QString &text, const QString &caption)
{
    show(owned({DialogKind::Message, text, caption, DialogIcon::Error, DialogButtons::Ok}));
}

bool Dialogs::question(const QString &text, const QString &caption)
{
    // True only for OK; Cancel, Escape or the missing-QApplication path all give false.
    return show(owned({DialogKind::Message, text, caption, DialogIcon::Question, DialogButtons::OkCancel}))
        == DialogAnswer::Ok;
}

DialogAnswer Dialogs::message(const QString &text, const QString &caption, DialogIcon icon,
                              DialogButtons buttons)
{
    return show(owned({DialogKind::Message, text, caption, icon, buttons}));
}

bool Dialogs::confirm(const QString &text, DialogButtons buttons)
{
    // With DialogButtons::Yes alone, refusal() is Yes, so confirm() is true even when no box could
    // be shown.
    return show(owned({DialogKind::Confirmation, text, QStringLiteral("确认"), DialogIcon::Question, buttons}))
        == DialogAnswer::Yes;
}

void Dialogs::appMessage(const QString &text)
{
    show(owned({DialogKind::Plain, text, applicationTitle(), DialogIcon::None, DialogButtons::Ok}));
}

void Dialogs::errorBox(const QString &text)
{
    show(owned({DialogKind::ErrorBox, text, applicationTitle(), DialogIcon::Error, DialogButtons::Ok}));
}

DialogAnswer MessageBoxDialogs::show(const MessageRequest &request)
{
    // A QCoreApplication alone cannot show widgets, so it takes the same path as no application at
    // all.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(request.caption), qUtf8Printable(request.text));
        return refusal(request.buttons);
    }

    // The box outlives its answer by a moment: keys typed right after the
    // key that closed it were sent to its window by the window system, and
    // they find their way on to the window that gets the keyboard (see
    // desktop.h) only while that window exists.
    auto *shown = new QMessageBox(boxIcon(request.icon), request.caption, request.text, QMessageBox::NoButton,
                                  QApplication::activeWindow());
    // The guard runs on every way out of show(), an exception from exec() included. It hides the
    // box at once and deletes it 2000 ms later.
    const auto release = qScopeGuard([shown] {
        shown->hide();
        QTimer::singleShot(2000, shown, &QObject::deleteLater);
    });
    QMessageBox &box = *shown;
    // The parent is the active window and may be null. Application modality blocks every window
    // either way.
    box.setWindowModality(Qt::ApplicationModal);
    if (boxesAbove())
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    struct Choice {
        QMessageBox::StandardButton button;
        const char16_t *label;
        DialogAnswer answer;
    };
    QList<Choice> choices;
    switch (request.buttons) {
    case DialogButtons::Ok:
        choices = {{QMessageBox::Ok, u"确定", DialogAnswer::Ok}};
        break;
    case DialogButtons::OkCancel:
        choices = {{QMessageBox::Ok, u"确定", DialogAnswer::Ok},
                   {QMessageBox::Cancel, u"取消", DialogAnswer::Cancel}};
        break;
    case DialogButtons::YesNo:
        choices = {{QMessageBox::Yes, u"是(&Y)", DialogAnswer::Yes},
                   {QMessageBox::No, u"否(&N)", DialogAnswer::No}};
        break;
    case DialogButtons::Yes:
        choices = {{QMessageBox::Yes, u"是(&Y)", DialogAnswer::Yes}};
        break;
    }
    for (const Choice &c : choices)
        box.addButton(c.button)->setText(QString::fromUtf16(c.label));
    // The default is OK or Yes, and Escape gives Cancel or No. With a single button both are that
    // button.
    box.setDefaultButton(choices.first().button);
    box.setEscapeButton(choices.last().button);
    scrollLongText(box);

    // exec() returns the StandardButton clicked. A result matching no choice falls to refusal().
    const int chosen = box.exec();
    for (const Choice &c : choices) {
        if (chosen == c.button)
            return c.answer;
    }
    return refusal(request.buttons);
}

void MessageBoxDialogs::beep()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

int MessageBoxDialogs::execModal(QDialog &dialog)
{
    return dialog.exec();
}

void keepBoxesAboveOtherWindows(bool on) { boxesAbove() = on; }

Dialogs &dialogs()
{
    if (installed())
        return *installed();
    // The instance that the program installed, seen from a library's copy.
    if (auto *shared = static_cast<Dialogs *>(processWide("dialogs").value<void *>()))
        return *shared;
    static MessageBoxDialogs boxes;
    return boxes;
}

Dialogs *setDialogs(Dialogs *instance)
{
    Dialogs *previous = installed();
    installed() = instance;
    // An invalid QVariant clears the shared entry, so other copies fall back to their own static
    // boxes.
    setProcessWide("dialogs", instance ? QVariant::fromValue<void *>(instance) : QVariant());
    return previous;
}

} // namespace platform
