/*
 * Converts one setup text to a string: "|" becomes a line break, and text after the "$HTML$"
 * marker is then decoded from hexadecimal.
 */
#include "setup/SetupText.h"

#include "library/PrefixText.h"
#include "library/TextHelpers.h"

namespace SetupText {
namespace {
constexpr std::string_view kHexMarker = "$HTML$";
}  // namespace

std::string ReadPlainOrHtmlText(std::string_view text) {
  if (const auto digits = TextAfterPrefix(kHexMarker, text))
    return ViewConst::UnicodeFromHex(ViewConst::ReplaceCh1WithCh2(*digits, "|", "\n"), true);
  return ViewConst::ReplaceCh1WithCh2(text, "|", "\n");
}

}  // namespace SetupText
