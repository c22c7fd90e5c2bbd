/*
 * Next decodes one character at a time and Append writes it back, with any ill-formed byte (always
 * 0x80 or above) mapped to 0xDC80 to 0xDCFF so that it returns byte for byte. Length and
 * ByteOffset only step Next along the text.
 */
#include "library/Utf8.h"

namespace utf8 {
namespace {

constexpr char32_t kStrayByteBase = 0xDC00;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

char32_t Next(std::string_view text, size_t& pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  size_t len = 0;
  char32_t c = 0;
  char32_t min = 0;
  // 0xC0 and 0xC1 are left out because they could only start an overlong two-byte form of an ASCII
  // character.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  }
  // len stays 0 for a continuation byte or a lead byte of 0xF5 and above, and a sequence cut short
  // by the text's end also fails.
  bool ok = len != 0 && pos + len <= text.size();
  for (size_t i = 1; ok && i < len; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    ok = IsContinuation(b);
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms, values past 0x10FFFF and surrogates are refused. For example, E0 80 80 decodes
  // to 0, which is below min 0x800, so only E0 is used and the result is 0xDCE0.
  if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return kStrayByteBase + b0;
  }
  pos += len;
  return c;
}

void Append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c >= kStrayByteBase + 0x80 && c <= kStrayByteBase + 0xFF) {
    out += static_cast<char>(c - kStrayByteBase);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

size_t Length(std::string_view text) {
  size_t count = 0;
  // Each Next call moves pos forward by at least one byte, so the loop ends.
  for (size_t pos = 0; pos < text.size(); ++count) Next(text, pos);
  return count;
}

size_t ByteOffset(std::string_view text, size_t chars) {
  size_t pos = 0;
  for (size_t i = 0; i < chars && pos < text.size(); ++i) Next(text, pos);
  return pos;
}

}  // namespace utf8
