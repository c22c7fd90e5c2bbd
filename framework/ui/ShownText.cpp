#include "framework/ui/ShownText.h"

#include <QTextDocument>
#include <algorithm>

namespace fw {

QString ShownText(std::string_view text) {
  // No character takes more than four bytes, so converting only the start is enough.
  const auto head = std::min(text.size(), static_cast<size_t>(kMaxShownCharacters + 1) * 4);
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(head));
  if (shown.size() <= kMaxShownCharacters) return shown;
  qsizetype cut = kMaxShownCharacters - 1;    // room for the ellipsis
  if (shown.at(cut).isLowSurrogate()) --cut;  // never half a character
  shown.truncate(cut);
  shown += QChar(0x2026);
  return shown;
}

QString ShownCaption(std::string_view caption) { return ShownText(caption).replace('&', "&&"); }

QString ShownToolTip(std::string_view text) {
  const QString shown = ShownText(text);
  // The toolkit guesses markup from the text; a text that looks like markup is escaped.
  return Qt::mightBeRichText(shown) ? Qt::convertFromPlainText(shown, Qt::WhiteSpaceNormal) : shown;
}

}  // namespace fw
