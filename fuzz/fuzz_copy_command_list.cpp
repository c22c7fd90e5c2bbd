// A copy-command list from the setup text. Every entry, field and path taken from it is a
// piece of the list as written: nothing is added, and the pieces stand where they were cut.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "install/CopyCommandList.h"
#include "library/TextHelpers.h"
#include "library/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string list(reinterpret_cast<const char*>(bytes), size);
  const auto entries = CopyCommandList::Entries(list);
  size_t bars = 0;
  // The bars are counted so the entry count can be checked: any non-empty list gives one entry
  // more than its bars, so "a|b|" gives three, the last empty.
  for (const char c : list) bars += c == '|';
  Require(entries.size() == (list.empty() ? 0 : bars + 1));
  size_t at = 0;
  for (const auto& entry : entries) {
    // For the last piece find returns npos, and substr clamps the length, so the piece runs to the
    // end of the list.
    const std::string written = list.substr(at, list.find('|', at) - at);
    at += written.size() + 1;
    Require(written.starts_with(entry.field1));
    // field1 is either the whole piece or is followed by "=", and by the next check holds no "=",
    // so it is the text before the first "=".
    Require(entry.field1.size() == written.size() || written.substr(entry.field1.size(), 1) == "=");
    // The argument starts right after that "=".
    if (!entry.argument.empty()) Require(written.substr(entry.field1.size() + 1).starts_with(entry.argument));
    Require(entry.argument.find('=') == std::string::npos && entry.field1.find('=') == std::string::npos);
    // word has as many characters as field1 and is all lowercase.
    Require(utf8::Length(entry.word) == utf8::Length(entry.field1));
    Require(ViewConst::Lowercase(entry.word) == entry.word);

    const auto paths = CopyCommandList::PreInstallCopyPaths(entry.argument);
    // The source is a prefix of the argument, while the destination may be any part of it that
    // holds no ';'.
    Require(entry.argument.starts_with(paths.source));
    Require(paths.destination.find(';') == std::string::npos);
    Require(entry.argument.find(paths.destination) != std::string::npos);

    const auto destination = CopyCommandList::ParseDestination(entry.argument);
    Require(entry.argument.find(destination.path) != std::string::npos);
    // A condition folder must follow an opening "[" at the argument's start and hold no ']'.
    Require(!destination.conditionFolder || (entry.argument.starts_with("[" + *destination.conditionFolder) &&
                                             destination.conditionFolder->find(']') == std::string::npos));
    if (destination.onlyWhereAbsent) Require(destination.path.find('}') == std::string::npos);
    // With neither a condition folder nor onlyWhereAbsent, the path is the whole argument.
    Require(destination.conditionFolder || destination.onlyWhereAbsent || destination.path == entry.argument);
  }
  return 0;
}
