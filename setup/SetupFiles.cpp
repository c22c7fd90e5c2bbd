#include "setup/SetupFiles.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "framework/base/TextEncoding.h"
#include "library/BundlePaths.h"
#include "library/Fields.h"
#include "setup/Scrambler.h"
#include "setup/SetupText.h"

namespace SetupFiles {
namespace {

constexpr size_t kDataFieldCount = 12;
constexpr size_t kTextDataFieldCount = 29;
// The installer reads labels 0 to 26; later pieces are never looked at, so they are not
// kept (a field of nothing but "|" would otherwise cost a string per byte).
constexpr size_t kLabelCount = 27;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool Flag(std::string_view field) { return field == "1"; }

// The decimal number at the start of `text` (blanks before it allowed), truncated toward
// zero and held within 64 bits; 0 when there is none.
int64_t WholeNumber(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return 0;
  text.remove_prefix(start);
  if (text.front() == '+') text.remove_prefix(1);
  const size_t digits = text.find_first_of("0123456789.");
  const bool negative = !text.empty() && text.front() == '-';
  if (digits != (negative ? 1u : 0u)) return 0;  // also turns away "inf" and "nan"
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    const std::string_view number(text.data(), static_cast<size_t>(end - text.data()));
    const size_t exponent = number.find_first_of("eE");
    if (exponent != std::string_view::npos && number.substr(exponent + 1).starts_with('-')) return 0;
    return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  if (ec != std::errc()) return 0;
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (value >= kLimit) return std::numeric_limits<int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::trunc(value));
}

// An image field "pixels,width,height"; an empty field leaves the settings as they are.
void ApplyImageField(std::string field, std::string& pixels, int64_t& width, int64_t& height) {
  if (field.empty()) return;
  const auto parts = Fields::Split(field, ",", 3);
  width = WholeNumber(Fields::Nth(parts, 2));
  height = WholeNumber(Fields::Nth(parts, 3));
  // The pixel string leads the field: cut the field down to it rather than copy it.
  field.resize(Fields::Nth(parts, 1).size());
  pixels = std::move(field);
}

std::vector<std::string> Labels(std::string_view field) {
  std::vector<std::string> labels;
  for (const std::string_view piece : Fields::Split(field, "|", kLabelCount)) labels.emplace_back(piece);
  return labels;
}

// The content of a setup file; empty when it is missing, empty or unreadable.
std::string ReadSetupFile(const fw::FolderItem& resources, std::string_view name) {
  const fw::FolderItem file = resources.Child(std::string(name));
  std::string bytes;
  if (file.Length() <= 0 || !file.ReadAll(bytes)) return std::string();
  return bytes;
}

}  // namespace

std::vector<std::string_view> DataFields(std::string_view macRoman, size_t limit) {
  return Fields::Split(macRoman, kDataSeparator, limit);
}

std::vector<std::string_view> TextDataFields(std::string_view textData, size_t limit) {
  if (textData.starts_with(kByteOrderMark)) textData.remove_prefix(kByteOrderMark.size());
  return Fields::Split(textData, kTextDataSeparator, limit);
}

void ApplyDataFields(std::string_view macRoman, InstallSettings& s) {
  // The separator is ASCII and MacRoman has one byte per character, so the fields can be
  // cut first and each converted straight into its setting.
  const auto f = DataFields(macRoman, kDataFieldCount);
  const auto field = [&f](size_t n) { return fw::MacRomanToUtf8(Fields::Nth(f, n)); };
  s.fApplicationFolder = Flag(field(2));
  s.fExecuteAfterName = field(3);
  ApplyImageField(field(4), s.fLogoPixelStr, s.fLogoWidth, s.fLogoHeight);
  ApplyImageField(field(6), s.fPicturePixelStr, s.fPictureWidth, s.fPictureHeight);
  s.fPromptToReplace = Flag(field(7));
  s.fExecuteBeforeName = field(8);
  ApplyImageField(field(9), s.fBackgroundPixelStr, s.fBackgroundWidth, s.fBackgroundHeight);
  s.fCenterMessage = Flag(field(11));
}

void ApplyTextDataFields(std::string_view textData, InstallSettings& s) {
  const auto f = TextDataFields(textData, kTextDataFieldCount);
  const auto field = [&f](size_t n) { return Fields::Nth(f, n); };
  s.fAgreement = SetupText::ReadPlainOrHtmlText(field(kAgreementField));
  s.fMessage = field(2);
  s.fURLActual = field(3);
  s.fURLDisplayed = field(4);
  s.fInfo = SetupText::ReadPlainOrHtmlText(field(kInfoField));
  s.fLabels = Labels(field(6));
  s.fTargetFolder = field(7);
  s.fCopyright = field(8);
  s.fWindowTitle = field(9);
  s.fInstallationPatch = Flag(field(13));
  s.fInstallChoices = field(22);
  s.fInstallOptions = field(23);
  s.fMinOS = field(24);
  s.fMinRAM = field(25);
  s.fCompletionURL = field(26);
  s.fPreInstallNotes = SetupText::ReadPlainOrHtmlText(field(kPreInstallNotesField));
  s.fPostInstallNotes = SetupText::ReadPlainOrHtmlText(field(kPostInstallNotesField));
  s.fPostCopy = field(29);
}

bool ParseSetupFiles(std::string scrambledData, std::string_view textData, InstallSettings& settings) {
  if (scrambledData.empty()) return false;
  ViewConst::DecryptStr(scrambledData);
  ApplyDataFields(scrambledData, settings);
  ApplyTextDataFields(textData, settings);
  return true;
}

bool ReadData(const std::optional<fw::FolderItem>& executable, InstallSettings& settings) {
  const auto resources = BundlePaths::ResourcesFolderOf(executable);
  if (!resources) return false;
  std::string data = ReadSetupFile(*resources, kDataFileName);
  const std::string textData = ReadSetupFile(*resources, kTextDataFileName);
  return ParseSetupFiles(std::move(data), textData, settings);
}

}  // namespace SetupFiles
