#pragma once
#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/files/FolderItem.h"
#include "setup/InstallSettings.h"

// The two setup files in the bundle's Resources folder: "Data", scrambled MacRoman text
// with fields separated by "$|~", and "TextData", UTF-8 text with fields separated by "|#|".
namespace SetupFiles {

inline constexpr std::string_view kDataFileName = "Data";
inline constexpr std::string_view kTextDataFileName = "TextData";
inline constexpr std::string_view kDataSeparator = "$|~";
inline constexpr std::string_view kTextDataSeparator = "|#|";

// The text fields that hold a setup text, read with SetupText::ReadPlainOrHtmlText: plain text keeps
// only what MacRoman has, the "$HTML$" form every character.
inline constexpr size_t kAgreementField = 1;
inline constexpr size_t kInfoField = 5;
inline constexpr size_t kPreInstallNotesField = 27;
inline constexpr size_t kPostInstallNotesField = 28;
inline constexpr std::array<size_t, 4> kSetupTextFields = {kAgreementField, kInfoField, kPreInstallNotesField,
                                                           kPostInstallNotesField};

// Finds the Resources folder of the bundle that holds `executable`, reads both files and
// fills `settings`. False, with `settings` untouched, when "Data" is missing, empty or
// unreadable; a missing "TextData" gives empty text settings. A file that exists but
// cannot be read counts as missing.
bool ReadData(const std::optional<fw::FolderItem>& executable, InstallSettings& settings);

// The decision and parsing of ReadData on the files' contents.
bool ParseSetupFiles(std::string scrambledData, std::string_view textData, InstallSettings& settings);

// The fields of the unscrambled setup data and of the setup text, cut as the reader cuts
// them (a byte-order mark before the setup text skipped); at most `limit` of them.
std::vector<std::string_view> DataFields(std::string_view macRoman, size_t limit = std::numeric_limits<size_t>::max());
std::vector<std::string_view> TextDataFields(std::string_view textData,
                                             size_t limit = std::numeric_limits<size_t>::max());

// Fills the settings of the unscrambled setup data (MacRoman text), converting each field
// to UTF-8.
void ApplyDataFields(std::string_view macRoman, InstallSettings& settings);

// Fills the settings of the setup text; a UTF-8 byte-order mark at its start is skipped.
void ApplyTextDataFields(std::string_view textData, InstallSettings& settings);

}  // namespace SetupFiles
