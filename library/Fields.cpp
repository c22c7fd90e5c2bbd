/*
 * Splits text at a separator into views and picks one field by its number from 1.
 */
#include "library/Fields.h"

namespace Fields {

std::vector<std::string_view> Split(std::string_view text, std::string_view separator, size_t limit) {
  std::vector<std::string_view> fields;
  if (text.empty() || limit == 0) return fields;
  if (separator.empty()) {
    fields.push_back(text);
    return fields;
  }
  size_t begin = 0;
  // The last field taken ends at a separator when the limit stops the loop. "a,b,c" with limit 2
  // gives "a" and "b", and "a," gives "a" and "".
  while (fields.size() < limit) {
    const size_t end = text.find(separator, begin);
    if (end == std::string_view::npos) {
      fields.push_back(text.substr(begin));
      break;
    }
    fields.push_back(text.substr(begin, end - begin));
    begin = end + separator.size();
  }
  return fields;
}

std::string_view Nth(const std::vector<std::string_view>& fields, size_t n) {
  return n >= 1 && n <= fields.size() ? fields[n - 1] : std::string_view();
}

}  // namespace Fields
