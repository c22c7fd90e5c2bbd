/*
 * Checks the text helpers of ViewConst and XMLModule against fixed inputs: positions found by
 * searches, case-sensitive and case-folding comparisons, field lookup in delimited lists,
 * replacement, hex decoding, reversal and digit tests. Most tests run a table of cases through one
 * helper under SCOPED_TRACE, so a failure names the case that broke. Expected positions count from
 * 1, and 0 means no match.
 */
#include "library/TextHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// One search case: with byteWise false, start and the expected position count characters and the
// match ignores case; with byteWise true, both count bytes and case must match, so "b" in "äbcb"
// from byte 4 is found at byte 5, the two-byte "ä" taking bytes 1 and 2.
struct PosCase {
  std::string needle, text;
  int64_t start;
  bool byteWise;
  int64_t expected;
};

// Traced: "/" in "/a/b" from 2 skips the slash at 1 and finds the one at 3. A start of 0 or -5
// acts as 1, and a start of 9, past the three-character text, gives 0.
TEST(TextHelpers, SearchesCountCharactersFromTheStartOfTheText) {
  const std::vector<PosCase> cases = {
      {"contents", "/X.app/Contents/MacOS", 1, false, 8},
      {"z", "abc", 1, false, 0},
      {"a", "", 1, false, 0},
      {"/", "/a/b", 2, false, 3},
      {"ABC", "xABC", 1, true, 2},
      {"abc", "xABC", 1, true, 0},
      {"abc", "xABC", 1, false, 2},
      // Characters before the find that take several bytes count once.
      {"ö", "/Äpfel/Öl", 1, false, 8},
      {"l", "/Äpfel/Öl", 7, false, 9},
      {"b", "äbcb", 3, false, 4},
      {"b", "äbcb", 4, true, 5},
      {"a", "aXa", 0, false, 1},
      {"a", "aXa", -5, false, 1},
      {"a", "aXa", 9, false, 0},
      {"a", "aXa", 9, true, 0},
      // An empty needle: 1 in a non-empty text, 0 in an empty one.
      {"", "abc", 1, false, 1},
      {"", "abc", 3, true, 1},
      {"", "", 1, false, 0},
  };
  for (const PosCase& c : cases) {
    SCOPED_TRACE("needle '" + c.needle + "' in '" + c.text + "' from " + std::to_string(c.start));
    EXPECT_EQ(ViewConst::PosAfter(c.needle, c.text, c.start, c.byteWise), c.expected);
    // Pos takes no start and no byte-wise flag, so it is checked only against cases that search
    // from 1 counting characters.
    if (c.start == 1 && !c.byteWise) {
      EXPECT_EQ(ViewConst::Pos(c.needle, c.text), c.expected);
    }
  }
}

// StrSame tells case apart, while NonCaseMatch folds case also outside ASCII and needs the whole
// texts to match, so a prefix in either direction fails.
TEST(TextHelpers, ComparisonsAndFields) {
  EXPECT_FALSE(ViewConst::StrSame("Abc", "abc"));
  EXPECT_TRUE(ViewConst::StrSame("Abc", "Abc"));
  EXPECT_TRUE(ViewConst::NonCaseMatch("Abc", "abc"));
  EXPECT_TRUE(ViewConst::NonCaseMatch("Ärger", "äRGER"));
  EXPECT_FALSE(ViewConst::NonCaseMatch("abc", "abcd"));
  EXPECT_FALSE(ViewConst::NonCaseMatch("ABCD", "abc"));
  EXPECT_TRUE(ViewConst::NonCaseMatch("\u212A", "k")) << "the Kelvin sign folds to a letter of one byte";

  // FindField gives the 1-based number of the field equal to the search text ignoring case, or 0.
  // A search text that spans a delimiter matches no field. The empty middle field of "a,,b" is
  // field 2, but an empty text has no field at all.
  EXPECT_EQ(ViewConst::FindField("Alpha,Beta,Gamma", ",", "beta"), 2);
  EXPECT_EQ(ViewConst::FindField("Alpha,Beta,Gamma", ",", "Delta"), 0);
  EXPECT_EQ(ViewConst::FindField("Alpha,Beta,Gamma", ",", "alpha,beta"), 0);
  EXPECT_EQ(ViewConst::FindField("a,,b", ",", ""), 2);
  EXPECT_EQ(ViewConst::FindField("", ",", ""), 0);
  EXPECT_EQ(ViewConst::FindField("Über|Öl", "|", "öL"), 2);
}

TEST(TextHelpers, ReplacementWorksOnTheMacRomanForm) {
  struct Case {
    std::string text, ch1, ch2, expected;
  };
  const std::vector<Case> cases = {
      {"a|b|c", "|", "\n", "a\nb\nc"},
      {"/a/b", "/", ":", ":a:b"},
      {"Café © €|x", "|", "\n", "Café © €\nx"},  // MacRoman has these, the euro at 0xDB
      {"smile😀!|", "|", "\n", "smile!\n"},       // no MacRoman form: dropped
      {"ab\0cd|e"s, "|", "\n", "ab"},             // a NUL ends the text
      {"a||b", "", "\n", "a||b"},                 // an empty search text replaces nothing
      {"a|b", "ab", "\n", "a|b"},
      {"", "|", "\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The cases show that characters without a MacRoman form are dropped and that a NUL cuts the
    // text, so "ab\0cd|e" comes back as just "ab" with no replacement made.
    EXPECT_EQ(ViewConst::ReplaceCh1WithCh2(c.text, c.ch1, c.ch2), c.expected);
  }
  // Both CR LF and a lone CR come back as they were; this conversion also ends the text at a NUL
  // and drops the emoji.
  EXPECT_EQ(ViewConst::LineEndingEncoding("a\r\nb\rc|d"), "a\r\nb\rc|d");
  EXPECT_EQ(ViewConst::LineEndingEncoding("Grüße 😀\0rest"s), "Grüße ");
}

TEST(TextHelpers, HexDigitsAndUtf16) {
  struct Case {
    std::string hex, expected;
  };
  const std::vector<Case> cases = {
      {"480069002100", "Hi!"},
      {"4800690021004", "Hi!"},  // a last odd digit is ignored
      {"3DD800DE", "\U0001F600"},  // a surrogate pair
      {"E900AC20", "é€"},
      {"4100420043", "AB"},  // half a code unit at the end is ignored
      {"00D84100", "A"},     // an unpaired surrogate is dropped
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    // With true, the hex is read as little-endian UTF-16 code units of four digits each, so "4800"
    // is H and "3DD800DE" is one surrogate pair giving one emoji.
    EXPECT_EQ(ViewConst::UnicodeFromHex(c.hex, true), c.expected);
  }
  // With false, the hex text is returned unchanged.
  EXPECT_EQ(ViewConst::UnicodeFromHex("480069002100", false), "480069002100");

  std::string bytes(5, 'x');
  // The count 5 asks for five bytes, one from each pair of the ten digits.
  ViewConst::MemoryBlockHexToByte("FF0A09ffG0", bytes, 5);
  // Only upper-case letters are hexadecimal digits: "ff" gives 31 and "G0" 256 mod 256.
  EXPECT_EQ(bytes, "\xFF\x0A\x09\x1F\x00"s);
  std::string small(4, 'x');
  // With a count of 3, only one whole pair, "41", is decoded, and the other bytes of the buffer
  // stay untouched as "xxx".
  ViewConst::MemoryBlockHexToByte("414", small, 3);  // cut to the one whole pair
  EXPECT_EQ(small, "Axxx");
}

TEST(TextHelpers, ReversalsAndDigitTests) {
  EXPECT_EQ(ViewConst::ReverseString("abc"), "cba");
  // Reversal works by character, so the two-byte ñ stays intact in the middle.
  EXPECT_EQ(ViewConst::ReverseString("añb"), "bña");
  EXPECT_EQ(ViewConst::ReverseString(""), "");
  // ReverseStringLowercase also lowercases, outside ASCII too, as "ÄB" becoming "bä" shows.
  EXPECT_EQ(ViewConst::ReverseStringLowercase("AbC"), "cba");
  EXPECT_EQ(ViewConst::ReverseStringLowercase("ÄB"), "bä");
  EXPECT_EQ(ViewConst::ReverseStringLowercase(""), "");
  EXPECT_EQ(ViewConst::Lowercase("PreInstallCOPY Ä/x"), "preinstallcopy ä/x");

  for (const char* yes : {"5", "7", "12", "0", "9"}) EXPECT_TRUE(ViewConst::NumericDigits(yes)) << yes;
  // NumericDigits needs a non-empty text made only of digits, so a lone "-" fails here, while
  // XMLModule::Numeric below accepts it.
  for (const char* no : {"", "9a", "a", "-", "A"}) EXPECT_FALSE(ViewConst::NumericDigits(no)) << no;
  EXPECT_TRUE(XMLModule::Numeric("-"));
  EXPECT_TRUE(XMLModule::Numeric("5"));
  EXPECT_FALSE(XMLModule::Numeric("a"));
}

}  // namespace
