#include "setup/SetupText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

TEST(SetupText, DecodesBothForms) {
  struct Case {
    std::string stored, decoded;
  };
  const std::vector<Case> cases = {
      {"$HTML$480069002100", "Hi!"},
      {"$html$4100", "A"},
      {"$HtMl$4100", "A"},
      {"$HTML$", ""},
      {"$HTML$3DD800DE", "\U0001F600"},         // a surrogate pair, low byte first
      {"$HTML$E900AC203C00", "é€<"},
      {"$HTML$41000", "A"},                      // odd digit count: the last digit is ignored
      {"$HTML$410042", "A"},                     // half a code unit is ignored
      {"$HTML$0A00", "\n"},
      {"$HTML$3C00480054004D004C003E00", "<HTML>"},
      {"a|b", "a\nb"},
      {"line 1||line 3", "line 1\n\nline 3"},
      {"x$HTML$4100", "x$HTML$4100"},           // the marker counts only at the start
      {"$HTM", "$HTM"},
      {"Café ©2024 €5", "Café ©2024 €5"},       // MacRoman has these
      {"smile😀 ok", "smile ok"},               // no MacRoman form: dropped
      {"before\0after|x"s, "before"},            // a NUL ends a plain text
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(SetupText::ReadPlainOrHtmlText(c.stored), c.decoded);
  }
}

}  // namespace
