#pragma once
#include <QStyledItemDelegate>

namespace platform {

// The grid's cell drawer: the standard delegate, whose cells of plain
// one-line text the column fitter measures without laying the text out.
class TextCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The width the style's size hint gives a cell of plain one-line text
    // (its options filled in), measured without laying the text out; -1
    // when only the style can tell (a check box, an icon, wrapping, another
    // style or a style sheet; text with line breaks, tabs or trailing
    // blanks, which a layout treats apart).
    static int textWidth(const QStyleOptionViewItem &cell);
};

} // namespace platform
