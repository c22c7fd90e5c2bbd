#include "setup/SetupText.h"

#include "library/TextHelpers.h"
#include "library/Utf8.h"

namespace SetupText {
namespace {
constexpr std::string_view kHexMarker = "$HTML$";
}  // namespace

std::string ReadPlainOrHtmlText(std::string_view text) {
  const size_t markerEnd = utf8::ByteOffset(text, utf8::Length(kHexMarker));
  if (ViewConst::NonCaseMatch(text.substr(0, markerEnd), kHexMarker)) {
    return ViewConst::UnicodeFromHex(ViewConst::ReplaceCh1WithCh2(text.substr(markerEnd), "|", "\n"), true);
  }
  return ViewConst::ReplaceCh1WithCh2(text, "|", "\n");
}

}  // namespace SetupText
