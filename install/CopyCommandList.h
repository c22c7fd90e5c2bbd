#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The copy-command list of a setup: entries cut at "|", each a command word (or a copy's source)
// and its argument (or the copy's destination) cut at "=". Nothing is quoted or trimmed.
namespace CopyCommandList {

struct Entry {
  std::string word;      // field 1 in lower case, to compare with the command words
  std::string field1;    // field 1 as written: a copy's source
  std::string argument;  // field 2: the text between the first "=" and the next one
};

// Every piece between "|" is an entry, empty ones included; an empty list has none.
std::vector<Entry> Entries(std::string_view list);

// "preinstallcopy": the source before the first ";" of the argument, the destination up to the next.
struct PreInstallCopy {
  std::string source;
  std::string destination;
};
PreInstallCopy PreInstallCopyPaths(std::string_view argument);

// A copy's destination with its optional conditions: "[folder]" first (copy only where that
// folder exists), then "{path}" (copy only where nothing exists at the path, which is then the
// destination). The absence condition, when given, decides alone.
struct CopyDestination {
  std::optional<std::string> conditionFolder;
  bool onlyWhereAbsent = false;
  std::string path;
};
CopyDestination ParseDestination(std::string_view argument);

}  // namespace CopyCommandList
