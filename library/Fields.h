#pragma once
#include <cstddef>
#include <limits>
#include <string_view>
#include <vector>

// Fields of a separated list: field 1 is the text before the first separator, field N the
// text between the (N-1)th separator and the Nth one or the end. Separators are matched
// byte for byte; all separators in use are ASCII punctuation.
namespace Fields {

// The first `limit` fields of `text`; an empty text has no fields, and an empty separator
// makes the whole text one field. The views point into `text`.
std::vector<std::string_view> Split(std::string_view text, std::string_view separator,
                                    size_t limit = std::numeric_limits<size_t>::max());

// Field `n` (from 1) of an already split list; the empty text beyond its end.
std::string_view Nth(const std::vector<std::string_view>& fields, size_t n);

}  // namespace Fields
