#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Small text operations shared by every part of the installer. Texts are UTF-8; positions
// and lengths count characters from 1 (0 means absent), except the byte-wise search.
// Comparisons ignore letter case unless a function says otherwise.
namespace ViewConst {

// Position of the first `needle` in `text`, letter case ignored. An empty needle answers 1
// in a non-empty text and 0 in an empty one.
int64_t Pos(std::string_view needle, std::string_view text);

// Position of the first `needle` at or after position `start`, counted from the start of
// `text`. byteWise: positions in bytes and letter case distinguished; otherwise characters
// with letter case ignored. An empty needle answers as in Pos.
int64_t PosAfter(std::string_view needle, std::string_view text, int64_t start, bool byteWise);

// Equal byte for byte.
bool StrSame(std::string_view a, std::string_view b);

// Equal as characters with letter case ignored.
bool NonCaseMatch(std::string_view a, std::string_view b);

// Number (from 1) of the first field of `list` cut at `separator` that matches `name` by
// NonCaseMatch; 0 when none does.
int64_t FindField(std::string_view list, std::string_view separator, std::string_view name);

// The MacRoman form of `text` (characters MacRoman lacks are dropped, a NUL ends the text),
// with every character equal to `ch1` (letter case ignored) replaced by `ch2`. An empty or
// longer `ch1` matches nothing, so the call then only reduces the text to its MacRoman form.
std::string ReplaceCh1WithCh2(std::string_view text, std::string_view ch1, std::string_view ch2);

// The MacRoman form of `text`, nothing replaced.
std::string LineEndingEncoding(std::string_view text);

// isHex: the digit pairs of `text` (high digit first) are bytes of UTF-16 code units, low
// byte first; the decoded text. A last odd digit and a last half code unit are ignored;
// unpaired surrogates are dropped. Otherwise `text` unchanged.
std::string UnicodeFromHex(std::string_view text, bool isHex);

// Converts n pairs of hexadecimal digits of `source` into n bytes at the start of `target`.
// Digits are trusted: only "0"-"9" and "A"-"F" give their values, other bytes give wrong
// ones. n is cut to what both buffers hold.
void MemoryBlockHexToByte(std::string_view source, std::span<char> target, int64_t n);

// Every character in lower case, one for one.
std::string Lowercase(std::string_view text);

// The characters in reverse order.
std::string ReverseString(std::string_view text);
std::string ReverseStringLowercase(std::string_view text);

// True when `text` sorts between "0" and "9" inclusive (letter case ignored): one digit,
// but also "12"; not "", "9a" or "-".
bool NumericDigits(std::string_view text);

}  // namespace ViewConst

namespace XMLModule {

// NumericDigits, or the text is "-".
bool Numeric(std::string_view text);

}  // namespace XMLModule
