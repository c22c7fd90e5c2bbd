#pragma once
#include <cstdlib>
#include <string_view>

#include "library/Utf8.h"

// A broken property is a finding: stop so the fuzzer keeps the input.
inline void Require(bool property) {
  if (!property) std::abort();
}

// True when every character of `text` decodes as well-formed UTF-8.
inline bool IsWellFormedUtf8(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const char32_t c = utf8::Next(text, pos);
    if (c >= 0xDC80 && c <= 0xDCFF) return false;
  }
  return true;
}
