#include "platform/ui/celldelegate.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>
#include <QtMath>

namespace platform {

namespace {

// The application's own Fusion style with no style sheet anywhere: the
// drawing below is that style's.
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

bool TextCellDelegate::drawsItself(const QStyleOptionViewItem &cell)
{
    return plainTextCell(cell) && !(cell.state & (QStyle::State_HasFocus | QStyle::State_Editing)) &&
           cell.showDecorationSelected && !cell.text.contains(QChar::LineSeparator);
}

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

void TextCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    if (!drawsItself(opt)) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }
    // With no check box or icon, the text takes the whole cell, less a
    // margin on each side; one line as wide as that, the text aligned in it.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    QTextLayout layout;
    if (!opt.text.isEmpty()) {
        layout.setText(opt.text);
        layout.setFont(opt.font);
        layout.setCacheEnabled(true); // drawn right after: keep the shaped glyphs
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(opt.direction);
        textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
        layout.setTextOption(textOption);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(textRect.width());
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        if (line.naturalTextWidth() > textRect.width()) { // cut short with an ellipsis
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
            return;
        }
    }
    painter->save();
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if (!opt.text.isEmpty()) {
        QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                     : QPalette::Text));
        const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment,
                                                 layout.boundingRect().size().toSize(), textRect);
        layout.draw(painter, QPointF(textRect.x(), placed.top()));
    }
    painter->restore();
}

} // namespace platform
