#pragma once
#include <string>
#include <string_view>

namespace SetupText {

// Decodes one long text of the setup text file. "$HTML$" at the start (any letter case)
// marks hexadecimal digit pairs of UTF-16 code units, low byte first; any other text is
// plain, with "|" standing for a line break and only characters that MacRoman has kept.
std::string ReadPlainOrHtmlText(std::string_view text);

}  // namespace SetupText
