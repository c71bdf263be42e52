#pragma once
#include <QStyledItemDelegate>

namespace platform {

// Draws a cell the way the standard delegate does under the Fusion style,
// pixel for pixel, but lays its text out once: the style measures a cell's
// text to place it, again to see whether it must be cut short, and once more
// to draw it. Cells this does not copy (an icon, a check box, wrapped, cut
// short or several-line text, the focused or edited cell, another style or a
// style sheet) are drawn by the standard delegate.
class TextCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Whether a cell, its options filled in for its index, is drawn here
    // rather than by the style.
    static bool drawsItself(const QStyleOptionViewItem &cell);
    // The width the style's size hint gives a cell of plain one-line text
    // (its options filled in), measured without laying the text out; -1
    // when only the style can tell (see drawsItself; text with line breaks,
    // tabs or trailing blanks, which a layout treats apart).
    static int textWidth(const QStyleOptionViewItem &cell);
};

} // namespace platform
