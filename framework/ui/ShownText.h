#pragma once
#include <QString>
#include <string_view>

namespace fw {

// The most characters of a text that the toolkit is handed for a window title, a label or a
// caption. A title travels to the X server in a single request, which a few megabytes
// overflow (the connection then breaks and the process ends), and a label is laid out whole
// on every paint; no window of the installer shows more than a few hundred characters.
inline constexpr qsizetype kMaxShownCharacters = 4000;

// `text` (UTF-8) as the toolkit shows it: when longer than kMaxShownCharacters, cut there
// and ended with an ellipsis.
QString ShownText(std::string_view text);
// A caption on a button or box as the toolkit shows it: ShownText, with "&" shown as itself
// rather than taken as a mnemonic.
QString ShownCaption(std::string_view caption);
// A tooltip as the toolkit shows it: ShownText, never rendered as markup.
QString ShownToolTip(std::string_view text);

}  // namespace fw
