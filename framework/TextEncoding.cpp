#include "framework/TextEncoding.h"

#include <iconv.h>

#include <QChar>
#include <algorithm>
#include <cerrno>
#include <cstddef>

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
// sequence at the end is dropped.
std::string Convert(const char* to, const char* from, std::string_view input, SkipRule skip) {
  std::string out;
  if (input.empty()) return out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  out.resize(input.size() * 2 + 16);
  char* in = const_cast<char*>(input.data());  // iconv's interface is not const-correct
  size_t inLeft = input.size();
  size_t used = 0;
  while (inLeft > 0) {
    char* dst = out.data() + used;
    size_t dstLeft = out.size() - used;
    const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    used = out.size() - dstLeft;
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else if (errno == EILSEQ) {
      const size_t n = std::min(inLeft, skip(std::string_view(in, inLeft)));
      in += n;
      inLeft -= n;
    } else {
      break;  // EINVAL: an incomplete sequence at the end
    }
  }
  out.resize(used);
  iconv_close(cd);
  return out;
}

}  // namespace

std::string MacRomanToUtf8(std::string_view macRoman) {
  return Convert("UTF-8", "MACINTOSH", macRoman, SkipOneByte);
}

std::string Utf8ToMacRoman(std::string_view utf8) {
  return Convert("MACINTOSH", "UTF-8", utf8, SkipUtf8Character);
}

std::string Utf16LeToUtf8(std::string_view bytes) {
  return Convert("UTF-8", "UTF-16LE", bytes, SkipUtf16Unit);
}

std::string Utf8ToUtf16Le(std::string_view utf8) {
  return Convert("UTF-16LE", "UTF-8", utf8, SkipUtf8Character);
}

char32_t FoldCase(char32_t c) { return QChar::toCaseFolded(c); }

char32_t LowerCase(char32_t c) { return QChar::toLower(c); }

}  // namespace fw
