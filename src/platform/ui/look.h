#pragma once
#include <QColor>
#include <QHash>
#include <QObject>

#include <functional>
#include <initializer_list>

class QFileDialog;
class QFileInfo;
class QLabel;
class QLineEdit;
class QStatusBar;
class QWidget;

// The shared look of the windows: the background colour (also of the fixed
// cells of grids), the exit button of the query windows' button panel, and
// the input boxes of the operation windows (number boxes, password boxes, the
// Enter chain).
namespace platform::look {

// Colour 14994108: RGB 188, 202, 228.
QColor backgroundColor();

// Paints a window (and the children that do not paint themselves) in the
// background colour.
void applyBackground(QWidget *window);

// Keeps `button` with its top edge `gap` pixels above the lower edge of its
// parent panel, after every resize of the panel, and keeps the panel at
// least as tall as lets the pinned button sit below the panel's other
// controls: a shorter page scrolls rather than laying the button over them.
void pinToPanelBottom(QWidget *button, int gap = 40);

// A number box: typed keys other than the digits, "-", "." and Backspace are
// dropped (editing and navigation keys pass). What the operator pastes or
// drops goes in as it is, and so does text the program sets: a text that is
// not a number is refused by the conversion with its message, never rewritten
// into another number. Whether the text reads as a number ("-" alone does not)
// is for the conversion to say.
void acceptNumberKeys(QLineEdit *edit);

// Every one-line box of the program selects its whole text when it gets the
// focus from the keyboard or from the program (the Enter chain, a handler
// moving the focus, a window opening with the box focused), so that what the
// operator types next replaces it: "0.00" in an amount box becomes the amount
// typed, not "0.0050". A click keeps the cursor where it lands. The text box
// inside an editable combo box, a spin box or a date box, and the editor of a
// list's cell, are left to their owner. A box that gets the focus only once
// its window is activated (the program gave it the focus while the window was
// not active yet) is entered by the program all the same. A box the operator
// was in keeps its text, cursor and selection when the focus merely comes
// back to it: its window comes back to the front (a message box closes, the
// window manager gives the keyboard back), a popup closes, or a window that
// disabled its window goes (see giveFocusBack). Installed on the application
// once; later calls do nothing.
void selectTextOnFocus();

// Gives `box` the focus back as its window comes back to the front (at once,
// or once the window is activated): a box the operator was in is left as it
// was left (see selectTextOnFocus).
void giveFocusBack(QWidget *box);

// Every one-line box of the program that a layout places is at least as wide
// as shows what it holds: its longest text when that is short, otherwise
// kReadableDigits digits (a card number, a name), however narrow the window.
// A box given a narrower maximum width keeps it. The text box of another
// control (see selectTextOnFocus) is left to it. Installed on the
// application once; later calls do nothing.
inline constexpr int kReadableDigits = 8;
void keepBoxesReadable();

// The least width of `edit` that shows `characters` digits of its font.
int widthForDigits(const QLineEdit *edit, int characters);

// A box the operator reads but cannot change: read-only, and looking so (the
// window's colour behind the text instead of the white of an input box).
void makeReadOnly(QLineEdit *edit, bool readOnly = true);

// The boxes of a summary: read-only, with the figures in blue.
void makeSummaryBoxes(std::initializer_list<QLineEdit *> boxes);

// A panel of a status bar: a label named "StatusPanel<index>" with `text`,
// added after the panels already there, taking the free width by `stretch`.
QLabel *addStatusPanel(QStatusBar *bar, int index, const QString &text = {}, int stretch = 0);

// A password box: what is typed shows as "#", one per character, and cannot
// be copied out of the box.
void makePasswordBox(QLineEdit *edit);

// Enter (or the keypad's Enter) on a button that has the focus presses it,
// once, in every window of the program: an operator who reached 保存 by the
// Enter chain confirms with Enter. Buttons that press themselves on Enter
// (the default buttons of dialogs) are left to do so. Installed on the
// application once; later calls do nothing.
void enterPressesFocusedButtons();

// Loads Qt's own Chinese texts, so that its dialogs (file choosers, the
// print preview, standard buttons) speak the program's language.
void loadChineseTranslations();

// The 类型 column of a file chooser in the program's language, short enough
// for the column: "文件夹" for a folder, the suffix and "文件" for a file
// ("BF 文件", "JPG 文件"), "文件" for a file without a suffix. Qt names
// types in English, from the desktop's type database. Call after the chooser
// was told not to use the desktop's own dialog.
void showChineseFileTypes(QFileDialog &chooser);
QString fileTypeText(const QFileInfo &file);

// The Enter chain of a window: Enter (or the keypad's Enter) in a box of the
// chain moves the focus to the box that follows it, so that the card
// reader's number followed by Enter lands in the card box and moves on. A box
// whose next box is decided when Enter comes (by mode, by what is locked or
// shown) gets a function; it returns the box to go to, or nullptr to leave
// the focus where it is. Enter in a box that is not in the chain is left to
// the box. Editable combo boxes take part through their text box as well.
class EnterChain : public QObject {
public:
    using Next = std::function<QWidget *()>;

    explicit EnterChain(QObject *parent = nullptr) : QObject(parent) {}

    void link(QWidget *from, QWidget *to);
    void link(QWidget *from, Next next);
    // Where Enter in `from` leads now (nullptr: nowhere, or not in the chain).
    QWidget *nextOf(QWidget *from) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWidget *box, QWidget *owner);

    QHash<QWidget *, Next> m_next;
    QHash<QObject *, QWidget *> m_owner; // watched object -> box of the chain
};

} // namespace platform::look
