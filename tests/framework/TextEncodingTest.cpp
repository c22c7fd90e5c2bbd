#include <gtest/gtest.h>

#include <string>

#include "framework/base/TextEncoding.h"

namespace {

// Longer than the conversion's working buffer, so characters of several bytes meet its edge.
constexpr size_t kLong = 300'000;

TEST(TextEncoding, LongMacRomanTextRoundTripsThroughUtf8) {
  std::string macRoman;
  while (macRoman.size() < kLong)
    for (int v = 1; v < 256; ++v) macRoman += static_cast<char>(v);
  const std::string utf8 = fw::MacRomanToUtf8(macRoman);
  EXPECT_EQ(fw::Utf8ToMacRoman(utf8), macRoman);
  EXPECT_EQ(fw::MacRomanToUtf8("\x80\xDB"), "\u00C4\u20AC");

  // The result is sized from the input once, not from a generous guess grown by doubling.
  const std::string mostlyAscii = std::string(kLong, 'a') + "\x8E";
  EXPECT_LE(fw::MacRomanToUtf8(mostlyAscii).capacity(), mostlyAscii.size() + 2);
}

TEST(TextEncoding, WhatCannotBeConvertedIsLeftOutAllAlongALongText) {
  std::string utf8;
  std::string macRoman;
  std::string utf16;
  std::string fromUtf16;
  while (utf8.size() < kLong) {
    utf8 += "caf\u00E9 \xFF\u263A.";  // a stray byte and a character MacRoman lacks
    macRoman += "caf\x8E .";
    utf16 += std::string("h\0\x3D\xD8i\0", 6);  // an unpaired high surrogate between two letters
    fromUtf16 += "hi";
  }
  EXPECT_EQ(fw::Utf8ToMacRoman(utf8), macRoman);
  EXPECT_EQ(fw::Utf16LeToUtf8(utf16 + "x"), fromUtf16) << "the last odd byte is dropped";
  EXPECT_EQ(fw::Utf16LeToUtf8(fw::Utf8ToUtf16Le(fromUtf16)), fromUtf16);
}

}  // namespace
