#include "platform/ui/look.h"

#include <algorithm>
#include <QStyle>
#include <QScreen>
#include <QApplication>
#include <QTranslator>
#include <QLibraryInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QStatusBar>
#include <QLabel>
#include <QLayout>
#include <QStyleOptionFrame>
#include <QEvent>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QObject>
#include <QPalette>
#include <QProxyStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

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
        return false;
    }

private:
    void place() { m_button->move(m_button->x(), m_button->parentWidget()->height() - m_gap); }

    QWidget *m_button;
    int m_gap;
};

bool isNumberCharacter(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('.');
}

// A text box that is part of another control: of an editable combo box, a
// spin or date box, or the editor a list opens in a cell (which keeps the
// key that opened it).
bool ownedByAnotherControl(const QLineEdit *edit)
{
    QWidget *owner = edit->parentWidget();
    if (!owner)
        return false;
    return qobject_cast<QComboBox *>(owner) || qobject_cast<QAbstractSpinBox *>(owner)
        || qobject_cast<QAbstractItemView *>(owner->parentWidget());
}

// Whether a layout of the box's parent places it.
bool placedByLayout(const QLayout *layout, const QWidget *box)
{
    if (!layout)
        return false;
    if (layout->indexOf(const_cast<QWidget *>(box)) >= 0)
        return true;
    for (int i = 0; i < layout->count(); ++i) {
        if (placedByLayout(layout->itemAt(i)->layout(), box))
            return true;
    }
    return false;
}

class ReadableBoxes : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Polish)
            return false;
        auto *edit = qobject_cast<QLineEdit *>(watched);
        if (!edit || ownedByAnotherControl(edit) || !edit->parentWidget()
            || !placedByLayout(edit->parentWidget()->layout(), edit))
            return false;
        const int wanted = widthForDigits(edit, std::min(edit->maxLength(), kReadableDigits));
        if (edit->minimumWidth() < wanted && edit->maximumWidth() >= wanted)
            edit->setMinimumWidth(wanted);
        return false;
    }
};

// Whether a box is where the operator left it: kept while its window is in
// the back, disabled or under a popup, with what the window's disabling took
// from it (Qt drops the selection of a box that loses the focus that way).
constexpr const char *kKeptFocus = "korvanta.keptFocus";
constexpr const char *kKeptSelection = "korvanta.keptSelection";
// Set on a box while the focus is handed back to it (giveFocusBack).
constexpr const char *kFocusComingBack = "korvanta.focusComingBack";

void forgetKept(QWidget *widget)
{
    widget->setProperty(kKeptFocus, QVariant());
    widget->setProperty(kKeptSelection, QVariant());
}

// The cursor and selection of a box, with a digest of its text: they are put
// back only on the same text.
QVariant selectionOf(const QLineEdit *edit)
{
    return QVariantList{qulonglong(qHash(edit->text())), edit->cursorPosition(), edit->selectionStart(),
                        edit->selectedText().size()};
}

void restoreSelection(QLineEdit *edit, const QVariant &kept)
{
    const QVariantList v = kept.toList();
    if (v.size() != 4 || v.at(0).toULongLong() != qulonglong(qHash(edit->text())))
        return;
    const int cursor = v.at(1).toInt();
    const int start = v.at(2).toInt();
    const int length = v.at(3).toInt();
    if (start < 0 || length <= 0) {
        edit->setCursorPosition(cursor);
        return;
    }
    // The cursor stays at the end of the selection it was at.
    if (cursor == start)
        edit->setSelection(start + length, -length);
    else
        edit->setSelection(start, length);
}

class SelectOnFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A window's own focus events (its activation) say nothing about its
        // boxes.
        const QEvent::Type type = event->type();
        if (type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::Show && type != QEvent::Hide)
            return false;
        // Asked of the meta-object: the web engine's own items, which get
        // focus events too, are of classes built without type information.
        auto *widget = static_cast<QWidget *>(QWidget::staticMetaObject.cast(watched));
        if (!widget)
            return false;
        if (type == QEvent::Show || type == QEvent::Hide) {
            if (!widget->isWindow() || event->spontaneous())
                return false;
            if (type == QEvent::Show)
                followProgramFocus(widget);
            // A window that hides takes the focus of its boxes with it:
            // shown again, it is entered anew.
            else if (QWidget *box = widget->focusWidget())
                forgetKept(box);
            return false;
        }
        if (type == QEvent::FocusOut) {
            // The box keeps the focus while its window is in the back, is
            // disabled by a window it opened or a popup is open: when they
            // are done, the focus comes back to it (maybe by way of another
            // box, as the window sorts out its focus) and its text is left
            // as the operator left it (keys typed into it meanwhile follow
            // the text instead of replacing it).
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            const QWidget *window = widget->window();
            const bool disabled = !window->isEnabled() && reason == Qt::OtherFocusReason;
            const bool kept = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || disabled;
            forgetKept(widget);
            if (kept)
                widget->setProperty(kKeptFocus, true);
            auto *edit = qobject_cast<QLineEdit *>(widget);
            if (disabled && edit)
                widget->setProperty(kKeptSelection, selectionOf(edit));
            return false;
        }
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        const bool back = widget->property(kKeptFocus).toBool()
            && (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason);
        const QVariant keptSelection = widget->property(kKeptSelection);
        forgetKept(widget);
        auto *edit = qobject_cast<QLineEdit *>(widget);
        if (!edit || ownedByAnotherControl(edit))
            return false;
        if (back) {
            if (keptSelection.isValid())
                restoreSelection(edit, keptSelection);
        } else if (reason != Qt::MouseFocusReason) {
            // At once: a key already waiting is handled right after this
            // event and must replace the text, not follow it. The box's own
            // focus handling keeps a selection it finds.
            edit->selectAll();
        }
        return false;
    }

private:
    // The program may move the focus of a window that is not active (a box
    // given the focus as its window opens, or while a message box is up):
    // the box gets it only once the window is activated, as if it came back
    // there. It is entered by the program, all the same.
    static void followProgramFocus(QWidget *window)
    {
        QWindow *handle = window->windowHandle();
        if (!handle || handle->property("korvanta.followsProgramFocus").toBool())
            return;
        handle->setProperty("korvanta.followsProgramFocus", true);
        QObject::connect(handle, &QWindow::focusObjectChanged, handle, [](QObject *object) {
            auto *widget = static_cast<QWidget *>(QWidget::staticMetaObject.cast(object));
            if (!widget || widget->isWindow() || widget->isActiveWindow()
                || widget->property(kFocusComingBack).toBool())
                return;
            forgetKept(widget);
        });
    }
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
        for (const QChar c : text)
            if (!isNumberCharacter(c))
                return true;
        return false;
    }
};

// The style of a password box: "#" for every character, shown at once.
class HashEchoStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '#';
        if (hint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

bool isEnterKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
}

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
    QWidget *panel = button ? button->parentWidget() : nullptr;
    if (!panel)
        return;
    new PanelBottomPin(button, gap);
    // The pinned button's top stays this far below the lowest other control.
    constexpr int kClearance = 10;
    int lowest = 0;
    for (QWidget *other : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // A control hidden by the code stays hidden when the panel shows.
        if (other != button && !other->isWindow() && other->isVisibleTo(panel))
            lowest = std::max(lowest, other->geometry().bottom() + 1);
    }
    panel->setMinimumHeight(std::max(panel->minimumHeight(), lowest + kClearance + gap));
}

void acceptNumberKeys(QLineEdit *edit)
{
    // Only typed keys are filtered: a pasted or dropped text goes in as it
    // is, so "1,5" is never silently read as 15; the conversion refuses it.
    auto *filter = new NumberKeys(edit);
    edit->installEventFilter(filter);
    // The keys of an editable combo box arrive at the combo box, which hands
    // them to its text box directly.
    if (auto *combo = qobject_cast<QComboBox *>(edit->parentWidget()); combo && combo->lineEdit() == edit)
        combo->installEventFilter(filter);
}

void selectTextOnFocus()
{
    if (!qApp || qApp->property("korvanta.selectTextOnFocus").toBool())
        return;
    qApp->setProperty("korvanta.selectTextOnFocus", true);
    qApp->installEventFilter(new SelectOnFocus(qApp));
}

void giveFocusBack(QWidget *box)
{
    if (!box || box->hasFocus())
        return;
    // Comes back as the box of a window that comes back to the front: as
    // the operator left it, unless it lost the focus some other way.
    box->setProperty(kFocusComingBack, true);
    box->setFocus(Qt::ActiveWindowFocusReason);
    box->setProperty(kFocusComingBack, QVariant());
}

void keepBoxesReadable()
{
    if (!qApp || qApp->property("korvanta.readableBoxes").toBool())
        return;
    qApp->setProperty("korvanta.readableBoxes", true);
    qApp->installEventFilter(new ReadableBoxes(qApp));
}

int widthForDigits(const QLineEdit *edit, int characters)
{
    // As the box lays out its own text: the digits, the text margins, the
    // box's inner margin on each side and the cursor after the last digit,
    // inside the frame the style draws around them. The inner margin is
    // QLineEdit's own fixed constant (2 pixels a side, the same in every
    // style), which neither the style nor the box reports; the rest is the
    // style's.
    constexpr int kLineEditInnerMargin = 2;
    const QStyle *style = edit->style();
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QMargins margins = edit->textMargins();
    const int text = edit->fontMetrics().horizontalAdvance(QString(characters, QLatin1Char('0')));
    const int cursor = style->pixelMetric(QStyle::PM_TextCursorWidth, &option, edit);
    const QSize contents(text + margins.left() + margins.right() + 2 * kLineEditInnerMargin + cursor,
                         edit->fontMetrics().height());
    return style->sizeFromContents(QStyle::CT_LineEdit, &option, contents, edit).width();
}

void makeReadOnly(QLineEdit *edit, bool readOnly)
{
    edit->setReadOnly(readOnly);
    QPalette palette = edit->palette();
    const QPalette standard = edit->style()->standardPalette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base,
                         readOnly ? standard.color(group, QPalette::Window) : standard.color(group, QPalette::Base));
    }
    edit->setPalette(palette);
}

void makeSummaryBoxes(std::initializer_list<QLineEdit *> boxes)
{
    for (QLineEdit *box : boxes) {
        makeReadOnly(box);
        QPalette palette = box->palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Text, Qt::blue);
        box->setPalette(palette);
    }
}

QLabel *addStatusPanel(QStatusBar *bar, int index, const QString &text, int stretch)
{
    auto *panel = new QLabel(text, bar);
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(index));
    bar->addWidget(panel, stretch);
    return panel;
}

void makePasswordBox(QLineEdit *edit)
{
    auto *style = new HashEchoStyle;
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}

// --- Enter on a button -----------------------------------------------------------

namespace {

class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled() || !button->isVisible())
            return false;
        // Check boxes and radio buttons are choices, not commands.
        if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
            return false;
        // A dialog's push buttons press themselves on Enter.
        if (auto *push = qobject_cast<QPushButton *>(button); push && (push->autoDefault() || push->isDefault()))
            return false;
        if (key->isAutoRepeat())
            return true;
        button->click();
        return true;
    }
};

} // namespace

void enterPressesFocusedButtons()
{
    if (!qApp || qApp->property("korvanta.enterPressesButtons").toBool())
        return;
    qApp->installEventFilter(new EnterPressesButton(qApp));
    qApp->setProperty("korvanta.enterPressesButtons", true);
}

void loadChineseTranslations()
{
    if (!qApp || qApp->property("korvanta.translations").toBool())
        return;
    qApp->setProperty("korvanta.translations", true);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *name : {"qtbase_zh_CN", "qtmultimedia_zh_CN"}) {
        auto *translator = new QTranslator(qApp);
        if (translator->load(QLatin1String(name), folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

namespace {

// The file system model of a file chooser with its type column rewritten.
class ChineseFileTypes : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.column() == kTypeColumn && role == Qt::DisplayRole) {
            if (const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel()))
                return fileTypeText(files->fileInfo(mapToSource(index)));
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    static constexpr int kTypeColumn = 2; // QFileSystemModel: name, size, type, date
};

} // namespace

QString fileTypeText(const QFileInfo &file)
{
    if (file.isDir())
        return QStringLiteral("文件夹");
    if (file.isSymLink() && !file.exists())
        return QStringLiteral("快捷方式");
    const QString suffix = file.suffix();
    return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
}

void showChineseFileTypes(QFileDialog &chooser)
{
    if (!dynamic_cast<ChineseFileTypes *>(chooser.proxyModel()))
        chooser.setProxyModel(new ChineseFileTypes(&chooser));
}

// --- the Enter chain ----------------------------------------------------------

void EnterChain::link(QWidget *from, QWidget *to)
{
    link(from, Next([to] { return to; }));
}

void EnterChain::link(QWidget *from, Next next)
{
    m_next.insert(from, std::move(next));
    watch(from, from);
    if (auto *combo = qobject_cast<QComboBox *>(from); combo && combo->lineEdit())
        watch(combo->lineEdit(), from);
}

void EnterChain::watch(QWidget *box, QWidget *owner)
{
    if (m_owner.contains(box))
        return;
    m_owner.insert(box, owner);
    box->installEventFilter(this);
    connect(box, &QObject::destroyed, this, [this, box] {
        m_next.remove(box);
        m_owner.remove(box);
    });
}

QWidget *EnterChain::nextOf(QWidget *from) const
{
    const auto it = m_next.constFind(from);
    return it == m_next.cend() || !*it ? nullptr : (*it)();
}

bool EnterChain::eventFilter(QObject *watched, QEvent *event)
{
    if (!isEnterKey(event))
        return false;
    QWidget *box = m_owner.value(watched);
    if (!box)
        return false;
    if (QWidget *next = nextOf(box))
        next->setFocus(Qt::TabFocusReason);
    // Taken either way: Enter in a box of the chain does nothing else (no
    // default button, no item added to a pick list).
    return true;
}

} // namespace platform::look
