#include "library/PrefixText.h"

#include "library/TextHelpers.h"
#include "library/Utf8.h"

std::optional<std::string> TextAfterPrefix(std::string_view prefix, std::string_view text) {
  if (ViewConst::Pos(prefix, text) != 1) return std::nullopt;
  // The match ignores letter case, so it may span other bytes than the prefix's own: cut by
  // characters.
  return std::string(text.substr(utf8::ByteOffset(text, utf8::Length(prefix))));
}
