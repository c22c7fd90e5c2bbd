#include "library/PrefixText.h"

#include "library/TextHelpers.h"
#include "library/Utf8.h"

std::optional<std::string> TextAfterPrefix(std::string_view prefix, std::string_view text) {
  // Only the start is compared, however long the text. The match ignores letter case, so it
  // may span other bytes than the prefix's own: cut by characters.
  const size_t prefixEnd = utf8::ByteOffset(text, utf8::Length(prefix));
  if (!ViewConst::NonCaseMatch(text.substr(0, prefixEnd), prefix)) return std::nullopt;
  return std::string(text.substr(prefixEnd));
}
