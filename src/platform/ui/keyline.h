#pragma once

#include <QString>

class QWindow;

// The program's keyboard is one line, as a keyboard queue is: every key the
// window system delivers goes, in the order typed, to whatever has the
// keyboard focus when the program gets to it.
//
// The window system sends a key to the window that has the keyboard when the
// key is typed. A card reader or a quick operator types on while a box
// closes, a receipt prints or another window opens: keys then reach a window
// that is hidden, gone or blocked by a modal box, where Qt would drop them,
// or a window whose handler has not yet moved the focus where the keys
// belong. The line takes every key from the X connection before Qt sees it;
// a key with nothing ahead of it goes in as it came when its window is
// settled and a loop waits, the others wait in the line and go one a turn,
// each
// - when an event loop of the program is about to wait for events (never from
//   inside a handler, not even one that processes events while it works),
//   or, for a window shown while the program works (a progress dialog), on
//   the line's tick while the work runs,
// - to a window that is settled: the focus window, visible, not blocked by a
//   modal window (a modal window that is not focused yet is activated and the
//   keys wait for it); a window just opened takes the keys once the window
//   manager has given it the keyboard; an open popup or menu takes the keys
//   after the one that opened it.
// A key is handed on by sending it back to the program through the X server,
// so that Qt translates it, gives it to the input method and runs its
// shortcuts and mnemonics in their turn, as it does for every key. A key
// counts as delivered once Qt has it: one the input method takes delays
// nothing.
// Mouse clicks made while keys wait take their turn in the line too, so that no
// key typed before a click lands after it; a release whose press went in
// follows it at once.
//
// Nothing is dropped and nothing waits for ever: when keys wait and no window
// is settled (Qt lost its focus window, or a window is never given the
// keyboard), the window they are meant for is given the keyboard again, and
// if that does not settle it the keys go to that window all the same.
//
// A button's mnemonic clicks it at once, and so does a message box's button
// letter typed without Alt. Alt plus a letter or digit that no
// shortcut, mnemonic or menu took types nothing.
//
// When and where each input goes, and what is done while none is settled,
// are the line's turns (keyturns.h, with a picture of their states).
//
// The line takes every key from the server's record of keys (keyrecord.h):
// a key the server gave to no window of the program (one window hid and the
// next had not yet been given the keyboard) goes in the line in its place in
// the order typed, as the keys that reached a window do.
//
// Off X (xcb) the line only does its part in Qt's own events: buttons
// clicked at once by their mnemonic, a message box answered by its button
// letter, a stray Alt key dropped. The window manager's part, the keyboard
// handed back to the window that opened a closing one, is desktop::follow()'s
// (desktop.h): the line relies on it and each program installs both.
namespace platform::keyline {

// Before the application is made: the ibus input method answers each key
// before the next one is handed on (as the line hands keys on in turn),
// unless the user has chosen otherwise. Only this program: install() takes
// the setting out of the environment again, for the programs it starts. Left to answer later, it gives the
// keys it does not keep back to the window that had the focus when they
// came, which a box opened meanwhile blocks, and they are lost.
void prepareInputMethod();

// Installs the line on the application once; later calls do nothing.
void install();

// What the line holds and where it would send the next key, for a log or a
// failure report.
QString describe();

// The line's last steps (each input, where it went and why), kept while its
// trace (korvanta.keyline.keys) is off, for the report of a failure.
QString recentSteps();

// Gives the window system's keyboard to `window` at once, before a window that
// has it goes away, so that keys typed meanwhile are sent to the program
// instead of the desktop's root window (the window manager hands the keyboard
// on only after the window is gone).
void handKeyboardTo(QWindow *window);

} // namespace platform::keyline
