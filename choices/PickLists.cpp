/*
 * Turns a setup list text into entries by cutting it at "|" and each piece at ",". The offered
 * list keeps only the first kRows entries, which is as many as a dialog has rows.
 */
#include "choices/PickLists.h"

#include "library/Fields.h"

namespace PickLists {

std::vector<Entry> Entries(std::string_view list) {
  std::vector<Entry> entries;
  for (const std::string_view piece : Fields::Split(list, "|")) {
    const auto fields = Fields::Split(piece, ",", 4);
    // Fields are taken by 1-based position as caption, archive, target and tooltip.
    entries.push_back(Entry{std::string(Fields::Nth(fields, 1)), std::string(Fields::Nth(fields, 2)),
                            std::string(Fields::Nth(fields, 3)), std::string(Fields::Nth(fields, 4))});
  }
  return entries;
}

std::vector<Entry> OfferedEntries(std::string_view list) {
  auto entries = Entries(list);
  if (entries.size() > kRows) entries.resize(kRows);
  return entries;
}

}  // namespace PickLists
