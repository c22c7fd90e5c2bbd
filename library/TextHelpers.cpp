/*
 * Implements the UTF-8 text helpers by decoding characters one at a time with utf8::Next and
 * comparing their case-folded code points. The search, comparison and replacement functions share
 * the folding in Fold. The hex helpers turn digit pairs into bytes and then decode those bytes as
 * UTF-16LE.
 */
#include "library/TextHelpers.h"

#include <algorithm>
#include <string>

#include "framework/base/TextEncoding.h"
#include "library/Fields.h"
#include "library/Utf8.h"

namespace {

// ASCII letters are folded here directly; every other code point is folded by fw::FoldCase.
char32_t Fold(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
  return fw::FoldCase(c);
}

std::u32string Folded(std::string_view text) {
  std::u32string out;
  for (size_t pos = 0; pos < text.size();) out += Fold(utf8::Next(text, pos));
  return out;
}

bool FoldedMatchAt(std::string_view text, size_t pos, const std::u32string& needle) {
  for (const char32_t want : needle) {
    // Next advances pos, so each needle character consumes one character of the text. Running out
    // of text before the needle is used up counts as no match.
    if (pos >= text.size() || Fold(utf8::Next(text, pos)) != want) return false;
  }
  return true;
}

// Orders as the folded texts would, character by character, stopping at the first
// difference: a setup field of any length meets a short token at its start.
int CompareIgnoringCase(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t ca = Fold(utf8::Next(a, i));
    const char32_t cb = Fold(utf8::Next(b, j));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter sorts first. For example, "ab" against "a"
  // gives 1 - 0 = 1.
  return static_cast<int>(i < a.size()) - static_cast<int>(j < b.size());
}

// The text through MacRoman and back: what survives MacRoman, up to the first NUL.
std::string MacRomanForm(std::string_view text) {
  // find returns npos when there is no NUL, and substr then keeps the whole text.
  return fw::MacRomanToUtf8(fw::Utf8ToMacRoman(text.substr(0, text.find('\0'))));
}

// Digit value by character code: "0"-"9" and "A"-"F" only; anything else passes its code.
unsigned HexDigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A') return c - 'A' + 10u;
  return c;
}

}  // namespace

namespace ViewConst {

int64_t Pos(std::string_view needle, std::string_view text) { return PosAfter(needle, text, 1, false); }

int64_t PosAfter(std::string_view needle, std::string_view text, int64_t start, bool byteWise) {
  if (needle.empty()) return text.empty() ? 0 : 1;
  // Any start at or below 1 searches from the beginning.
  const auto skip = static_cast<uint64_t>(std::max<int64_t>(start, 1) - 1);
  if (byteWise) {
    // A start beyond the end, such as 10 in a 3-byte text, finds nothing.
    if (skip > text.size()) return 0;
    const size_t found = text.find(needle, skip);
    return found == std::string_view::npos ? 0 : static_cast<int64_t>(found) + 1;
  }
  const std::u32string folded = Folded(needle);
  // Converts the character count to a byte offset, so the search resumes on a character boundary.
  size_t pos = utf8::ByteOffset(text, skip);
  // charPos counts characters alongside the byte offset pos. For example, Pos("b", "aB") fails at
  // position 1 and matches the folded 'B' at position 2.
  for (auto charPos = static_cast<int64_t>(skip) + 1; pos < text.size(); ++charPos) {
    if (FoldedMatchAt(text, pos, folded)) return charPos;
    utf8::Next(text, pos);
  }
  return 0;
}

bool StrSame(std::string_view a, std::string_view b) { return a == b; }

bool NonCaseMatch(std::string_view a, std::string_view b) { return CompareIgnoringCase(a, b) == 0; }

int64_t FindField(std::string_view list, std::string_view separator, std::string_view name) {
  const auto fields = Fields::Split(list, separator);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (NonCaseMatch(fields[i], name)) return static_cast<int64_t>(i) + 1;
  }
  return 0;
}

std::string ReplaceCh1WithCh2(std::string_view text, std::string_view ch1, std::string_view ch2) {
  std::string form = MacRomanForm(text);
  // Checked after the reduction, so even an ignored ch1 still returns the MacRoman form.
  if (utf8::Length(ch1) != 1) return form;
  size_t ch1Pos = 0;
  // The target is folded, so ch1 "a" also replaces "A".
  const char32_t target = Fold(utf8::Next(ch1, ch1Pos));
  const std::string replacement = MacRomanForm(ch2);
  std::string out;
  out.reserve(form.size());
  for (size_t pos = 0; pos < form.size();) {
    const char32_t c = utf8::Next(form, pos);
    if (Fold(c) == target) {
      out += replacement;
    } else {
      utf8::Append(out, c);
    }
  }
  return out;
}

std::string LineEndingEncoding(std::string_view text) { return ReplaceCh1WithCh2(text, "", "\n"); }

std::string UnicodeFromHex(std::string_view text, bool isHex) {
  if (!isHex) return std::string(text);
  // Integer division drops a last odd digit; for example, 5 digits give 2 bytes.
  std::string bytes(text.size() / 2, '\0');
  MemoryBlockHexToByte(text, bytes, static_cast<int64_t>(bytes.size()));
  return fw::Utf16LeToUtf8(bytes);
}

void MemoryBlockHexToByte(std::string_view source, std::span<char> target, int64_t n) {
  // Clamps a negative n to 0 and never reads or writes past the shorter buffer.
  const size_t count = std::min({static_cast<size_t>(std::max<int64_t>(n, 0)), source.size() / 2, target.size()});
  for (size_t i = 0; i < count; ++i) {
    const unsigned high = HexDigitValue(static_cast<unsigned char>(source[2 * i]));
    const unsigned low = HexDigitValue(static_cast<unsigned char>(source[2 * i + 1]));
    target[i] = static_cast<char>((high * 16 + low) & 0xFF);
  }
}

std::string ReverseString(std::string_view text) {
  std::u32string chars;
  for (size_t pos = 0; pos < text.size();) chars += utf8::Next(text, pos);
  std::string out;
  out.reserve(text.size());
  for (auto it = chars.rbegin(); it != chars.rend(); ++it) utf8::Append(out, *it);
  return out;
}

std::string Lowercase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) utf8::Append(out, fw::LowerCase(utf8::Next(text, pos)));
  return out;
}

std::string ReverseStringLowercase(std::string_view text) { return Lowercase(ReverseString(text)); }

bool NumericDigits(std::string_view text) {
  // Compares only up to the first difference. "12" passes because '1' sorts after "0" and before
  // "9"; "" fails because it sorts before "0".
  return CompareIgnoringCase(text, "0") >= 0 && CompareIgnoringCase(text, "9") <= 0;
}

}  // namespace ViewConst

namespace XMLModule {

bool Numeric(std::string_view text) { return ViewConst::NumericDigits(text) || text == "-"; }

}  // namespace XMLModule
