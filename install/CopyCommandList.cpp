#include "install/CopyCommandList.h"

#include "library/Fields.h"
#include "library/TextHelpers.h"

namespace CopyCommandList {
namespace {

// The text after `open` (the first character) up to the first `close`, and what follows that
// close; without a close, the rest is the enclosed text and nothing follows.
std::pair<std::string_view, std::string_view> Enclosed(std::string_view text, char close) {
  const std::string_view inner = text.substr(1);
  const size_t end = inner.find(close);
  if (end == std::string_view::npos) return {inner, {}};
  return {inner.substr(0, end), inner.substr(end + 1)};
}

}  // namespace

std::vector<Entry> Entries(std::string_view list) {
  std::vector<Entry> entries;
  for (const std::string_view piece : Fields::Split(list, "|")) {
    const auto fields = Fields::Split(piece, "=", 2);
    const std::string_view field1 = Fields::Nth(fields, 1);
    entries.push_back({ViewConst::Lowercase(field1), std::string(field1), std::string(Fields::Nth(fields, 2))});
  }
  return entries;
}

PreInstallCopy PreInstallCopyPaths(std::string_view argument) {
  const auto paths = Fields::Split(argument, ";", 2);
  return {std::string(Fields::Nth(paths, 1)), std::string(Fields::Nth(paths, 2))};
}

CopyDestination ParseDestination(std::string_view argument) {
  CopyDestination destination;
  std::string_view rest = argument;
  if (rest.starts_with('[')) {
    const auto [folder, after] = Enclosed(rest, ']');
    destination.conditionFolder = std::string(folder);
    // The destination ends at a second "]" when there is one.
    rest = after.substr(0, after.find(']'));
  }
  if (rest.starts_with('{')) {
    destination.onlyWhereAbsent = true;
    rest = Enclosed(rest, '}').first;
  }
  destination.path = std::string(rest);
  return destination;
}

}  // namespace CopyCommandList
