#include "platform/ui/celldelegate.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QStyle>
#include <QWidget>
#include <QtMath>

namespace platform {

namespace {

// The application's own Fusion style with no style sheet anywhere: the
// measuring below is that style's.
bool plainFusion(const QStyle *style)
{
    return style == QApplication::style() && qApp->styleSheet().isEmpty() &&
           style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

// A cell of text alone (no check box, icon or wrapping) under the plain
// Fusion style.
bool plainTextCell(const QStyleOptionViewItem &cell)
{
    const QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
    constexpr auto notPlain = QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator |
                              QStyleOptionViewItem::HasDecoration;
    return plainFusion(style) && !(cell.features & notPlain);
}

// A text's advance in a font. The same texts (states, dates, amounts) come
// back at every fill and in every list, and measuring one shapes it anew,
// so the advances already measured are kept, a bounded number per font.
qreal advance(const QFont &font, const QString &text)
{
    static QHash<QFont, QHash<QString, qreal>> known;
    QHash<QString, qreal> &inFont = known[font];
    if (auto it = inFont.constFind(text); it != inFont.cend())
        return *it;
    constexpr qsizetype kKept = 20000;
    if (inFont.size() >= kKept)
        inFont.clear();
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    inFont.insert(text, width);
    return width;
}

} // namespace

int TextCellDelegate::textWidth(const QStyleOptionViewItem &cell)
{
    if (!plainTextCell(cell) || !(cell.features & QStyleOptionViewItem::HasDisplay))
        return -1;
    if (!cell.text.isEmpty() && cell.text.back().isSpace())
        return -1;
    for (const QChar c : cell.text)
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == QChar::SoftHyphen)
            return -1;
    // One line: the text's advance, rounded up, and a margin on each side.
    const QStyle *style = cell.widget ? cell.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &cell, cell.widget) + 1;
    return qCeil(advance(cell.font, cell.text)) + 2 * margin;
}

} // namespace platform
