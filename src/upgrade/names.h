#pragma once
#include <QString>

namespace upgrade {

// A name read from the server (a line of cell.txt, a bclj01 of the downloaded
// catalogue) with its CR and LF dropped.
QString serverName(const QString &line);

// Whether a name from the server may name a file of the program folder, bak
// or report: a bare file name (no "/", "\", ".." or NUL).
bool isAcceptableFileName(const QString &name);
// A catalogue template name must also end in ".apt".
bool isAcceptableTemplateName(const QString &name);

// The log line (and failure reason) of a refused name.
QString refusedNameText(const QString &name);

} // namespace upgrade
