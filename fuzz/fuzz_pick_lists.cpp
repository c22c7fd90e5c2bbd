// The install choice and option lists of the setup text, and the picks looked up in them. The
// input is a list, then after the first NUL byte the picked captions ("A,B").
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "choices/PickInstall.h"
#include "choices/PickLists.h"
#include "fuzz/FuzzChecks.h"
#include "library/TextHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const size_t nul = input.find('\0');
  const std::string_view list = input.substr(0, nul);
  const std::string_view picked = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

  const auto entries = PickLists::Entries(list);
  // Every piece between bars is an entry, empty ones included.
  const size_t bars = static_cast<size_t>(std::count(list.begin(), list.end(), '|'));
  Require(list.empty() ? entries.empty() : entries.size() == bars + 1);
  for (const auto& e : entries) {
    for (const auto* field : {&e.caption, &e.archive, &e.target})
      Require(field->find_first_of(",|") == std::string::npos);
    Require(e.tooltip.find('|') == std::string::npos);
  }
  Require(PickLists::OfferedEntries(list).size() <= PickLists::kRows);

  if (const auto chosen = PickInstall::ChosenEntry(list, picked))
    Require(ViewConst::NonCaseMatch(chosen->caption, picked));
  const auto options = PickInstall::PickedOptions(list, picked);
  Require(options.size() <= entries.size());
  for (const auto& e : options) Require(ViewConst::FindField(picked, ",", e.caption) != 0);
  return 0;
}
