#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Walking UTF-8 text character by character. Texts may hold bytes that are not valid
// UTF-8 (outside input); each such byte counts as one character of its own and survives a
// decode-encode round trip unchanged.
namespace utf8 {

// The character at byte offset `pos`, advancing `pos` past it. A byte that does not start
// a well-formed sequence gives 0xDC00 + the byte (a code point valid UTF-8 never holds).
char32_t Next(std::string_view text, size_t& pos);

// Appends a character as Next gave it: a stray byte goes back as that byte.
void Append(std::string& out, char32_t c);

// Number of characters.
size_t Length(std::string_view text);

// Byte offset just past the first `chars` characters, or the text's size when it is shorter.
size_t ByteOffset(std::string_view text, size_t chars);

}  // namespace utf8
