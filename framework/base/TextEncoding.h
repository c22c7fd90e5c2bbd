#pragma once
#include <string>
#include <string_view>

namespace fw {

// Conversions between the text encodings the installer meets. Text inside the program is
// UTF-8; MacRoman and UTF-16 appear only at the edges (setup files, the colon path form).

// Every MacRoman byte has a character, so nothing is lost.
std::string MacRomanToUtf8(std::string_view macRoman);
// Characters without a MacRoman form, and bytes that are not valid UTF-8, are left out.
std::string Utf8ToMacRoman(std::string_view utf8);
// Code units of two bytes, low byte first. Unpaired surrogates and a last odd byte are
// left out.
std::string Utf16LeToUtf8(std::string_view bytes);
// Bytes that are not valid UTF-8 are left out.
std::string Utf8ToUtf16Le(std::string_view utf8);

// One-to-one Unicode case mappings of a single code point, so that positions counted in
// characters stay the same after the mapping.
char32_t FoldCase(char32_t c);
char32_t LowerCase(char32_t c);

}  // namespace fw
