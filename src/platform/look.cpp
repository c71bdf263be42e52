/*
 * Gives widgets the shared look through palettes and Qt event filters: the background colour set
 * on a window's palette, a filter that re-places a button against the bottom of its parent on
 * every resize or show, and a filter that drops non-numeric typed characters from a line edit.
 * Each filter object is parented to the widget it serves, so it is deleted along with it.
 */
#include "platform/look.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QPalette>
#include <QWidget>

namespace platform::look {

namespace {

class PanelBottomPin : public QObject {
public:
    PanelBottomPin(QWidget *button, int gap) : QObject(button), m_button(button), m_gap(gap)
    {
        button->parentWidget()->installEventFilter(this);
        place();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_button->parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            place();
        // Returning false lets the parent still handle its own resize and show events.
        return false;
    }

private:
    // Only the vertical position changes; the x the button already has is kept.
    void place() { m_button->move(m_button->x(), m_button->parentWidget()->height() - m_gap); }

    QWidget *m_button;
    int m_gap;
};

class NumberKeys : public QObject {
public:
    explicit NumberKeys(QObject *parent) : QObject(parent) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Keys without text (arrows, Home, Delete) and control characters
        // (Backspace, Enter, the shortcuts) pass.
        if (text.isEmpty() || !text.at(0).isPrint() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        // One offending character drops the whole key press, for example "a" or a full-width
        // digit, which the ASCII test rejects.
        for (const QChar c : text)
            if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('.'))
                return true;
        return false;
    }
};

} // namespace

QColor backgroundColor()
{
    return QColor(188, 202, 228);
}

void applyBackground(QWidget *window)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, backgroundColor());
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

void pinToPanelBottom(QWidget *button, int gap)
{
    if (button && button->parentWidget())
        new PanelBottomPin(button, gap);
}

void acceptNumberKeys(QLineEdit *edit)
{
    edit->installEventFilter(new NumberKeys(edit));
}

} // namespace platform::look
