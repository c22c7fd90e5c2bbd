#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The install choice and option lists of the setup: entries cut at "|", each entry's fields
// cut at "," and taken as they stand (no quoting, no trimming).
namespace PickLists {

// Rows of a choice or options dialog; entries after these are not offered.
inline constexpr size_t kRows = 10;

struct Entry {
  std::string caption;  // the row's text, and the key that finds the entry again
  std::string archive;  // a file name in the bundle's Resources (last component), or for an option a URL
  std::string target;   // the folder inside the target folder that receives the archive
  std::string tooltip;
};

// Every entry of the list, empty ones included ("A|" holds "A" and ""); none for the empty text.
std::vector<Entry> Entries(std::string_view list);

// The first kRows entries: those the dialog shows.
std::vector<Entry> OfferedEntries(std::string_view list);

}  // namespace PickLists
