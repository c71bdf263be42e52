#pragma once
#include <QColor>

namespace platform { class DataGrid; }

namespace cards {

// The text colour of a card in a list of cards: red when its state is not
// "正常", fuchsia when its balance is below 0, green when it has an expiry
// date that has passed; the normal colour otherwise. The card register and
// the card query colour their rows by it.
QColor cardRowColor(const platform::DataGrid *grid, int row);

} // namespace cards
