#include "framework/base/TextEncoding.h"

#include <iconv.h>

#include <QChar>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>

#include "framework/base/LargeBuffer.h"

namespace fw {
namespace {

// How many input bytes to pass over when iconv cannot convert what starts at `rest`.
using SkipRule = size_t (*)(std::string_view rest);

size_t SkipOneByte(std::string_view) { return 1; }
// The lead byte and the continuation bytes after it: a whole character that has no form
// in the target, or a malformed sequence up to the next byte that can start one.
size_t SkipUtf8Character(std::string_view rest) {
  size_t n = 1;
  while (n < rest.size() && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) ++n;
  return n;
}
size_t SkipUtf16Unit(std::string_view) { return 2; }

// Converts with glibc's iconv, passing over what cannot be converted; an incomplete
// sequence at the end is dropped. The result is reserved once at `bound` bytes, the most
// the conversion can give, and filled through a small buffer: setup texts may be hundreds
// of megabytes, so neither a zero-filled guess nor repeated doubling.
std::string Convert(const char* to, const char* from, std::string_view input, size_t bound, SkipRule skip) {
  std::string out;
  if (input.empty()) return out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  out.reserve(bound);
  AdviseLargeBuffer(out.data(), out.capacity());
  std::array<char, 64 * 1024> buffer;
  char* in = const_cast<char*>(input.data());  // iconv's interface is not const-correct
  size_t inLeft = input.size();
  while (inLeft > 0) {
    char* dst = buffer.data();
    size_t dstLeft = buffer.size();
    const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    const int error = errno;
    out.append(buffer.data(), buffer.size() - dstLeft);
    if (rc != static_cast<size_t>(-1)) break;
    if (error == E2BIG) continue;
    if (error != EILSEQ) break;  // EINVAL: an incomplete sequence at the end
    const size_t n = std::min(inLeft, skip(std::string_view(in, inLeft)));
    in += n;
    inLeft -= n;
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string MacRomanToUtf8(std::string_view macRoman) {
  // ASCII stays one byte; every other MacRoman character takes two or three in UTF-8.
  const auto high = static_cast<size_t>(
      std::count_if(macRoman.begin(), macRoman.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
  return Convert("UTF-8", "MACINTOSH", macRoman, macRoman.size() + 2 * high, SkipOneByte);
}

std::string Utf8ToMacRoman(std::string_view utf8) {
  return Convert("MACINTOSH", "UTF-8", utf8, utf8.size(), SkipUtf8Character);
}

std::string Utf16LeToUtf8(std::string_view bytes) {
  // A unit of two bytes gives at most three; a surrogate pair of four gives four.
  return Convert("UTF-8", "UTF-16LE", bytes, bytes.size() / 2 * 3, SkipUtf16Unit);
}

std::string Utf8ToUtf16Le(std::string_view utf8) {
  return Convert("UTF-16LE", "UTF-8", utf8, utf8.size() * 2, SkipUtf8Character);
}

char32_t FoldCase(char32_t c) { return QChar::toCaseFolded(c); }

char32_t LowerCase(char32_t c) { return QChar::toLower(c); }

}  // namespace fw
