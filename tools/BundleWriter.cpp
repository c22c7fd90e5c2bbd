/*
 * Lays out an installer bundle on disk from a BundleContents. Write first validates everything
 * without touching the disk: names must be single items, numbers within range, pick fields free of
 * their separators, and both setup files must cut back into exactly the fields given. Only then
 * does it replace the bundle folder and write the executable, Info.plist, the scrambled "Data"
 * file, "TextData", the extra files, the pick archives, the execute-after program and the zipped
 * payload, optionally split into parts. The file-content helpers share Numbered and Joined with
 * the read-back check, so the check sees the same bytes that get written.
 */
#include "tools/BundleWriter.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "framework/base/PathNames.h"
#include "framework/base/PropertyList.h"
#include "framework/base/TextEncoding.h"
#include "library/Fields.h"
#include "library/Utf8.h"
#include "setup/Scrambler.h"
#include "setup/SetupFiles.h"
#include "tools/ZipWriter.h"

namespace fs = std::filesystem;

namespace BundleWriter {
namespace {

// Field numbers above this are surely a typing error and would make huge files.
constexpr int kHighestFieldNumber = 1000;
// Likewise for the parts of a split payload.
constexpr int kHighestPartCount = 1000;

// The fields from 1 to the highest number given, each in the form it takes in its file; a
// number not given is an empty field.
template <typename Form>
std::vector<std::string> Numbered(const std::map<int, std::string>& fields, Form form) {
  std::vector<std::string> out;
  // The map is ordered, so its last key is the highest field number. For {2: "x", 4: "y"}, the
  // result is "", "x", "", "y". Keys below 1 are never reached, and `form` runs only on fields
  // that were given, so a missing html field stays empty rather than becoming "$HTML$".
  const int last = fields.empty() ? 0 : fields.rbegin()->first;
  for (int n = 1; n <= last; ++n) {
    const auto it = fields.find(n);
    out.push_back(it == fields.end() ? std::string() : form(n, it->second));
  }
  return out;
}

std::vector<std::string> DataFieldBytes(const BundleContents& contents) {
  return Numbered(contents.dataFields, [](int, const std::string& value) { return fw::Utf8ToMacRoman(value); });
}

// Setup text fields of the choice and option lists.
constexpr int kChoicesField = 22;
constexpr int kOptionsField = 23;

// "caption,archive,target,tooltip" entries joined by "|".
std::string PickList(const std::vector<PickEntry>& entries) {
  std::string list;
  for (size_t i = 0; i < entries.size(); ++i) {
    const PickEntry& e = entries[i];
    if (i > 0) list += "|";
    list += e.caption + "," + e.archive + "," + e.target + "," + e.tooltip;
  }
  return list;
}

// The text fields as written: the lists from their entries.
std::map<int, std::string> TextFieldsOf(const BundleContents& contents) {
  std::map<int, std::string> fields = contents.textFields;
  // The choice and option lists take the place of text fields 22 and 23; CheckPicks rejects a
  // bundle that gives both a list and its text field.
  if (!contents.choices.empty()) fields[kChoicesField] = PickList(contents.choices);
  if (!contents.options.empty()) fields[kOptionsField] = PickList(contents.options);
  return fields;
}

std::vector<std::string> TextDataFieldBytes(const BundleContents& contents) {
  return Numbered(TextFieldsOf(contents), [&contents](int n, const std::string& value) {
    // Only text fields marked as html take the hex form. The other fields are written as UTF-8
    // without conversion, unlike the data fields.
    return contents.htmlTextFields.contains(n) ? HexForm(value) : value;
  });
}

std::string Joined(const std::vector<std::string>& fields, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += separator;
    out += fields[i];
  }
  return out;
}

// Whether the installer, cutting the file as it does (`cut`), finds every field where it was
// put. A field that holds the separator, or ends in part of it and so forms it with the next
// one, would shift the fields after it.
bool ReadsBack(const std::vector<std::string_view>& cut, const std::vector<std::string>& fields, const char* what,
               std::string_view separator, std::string& error) {
  // The loop runs to the larger count, so a separator hidden inside a field, which yields extra
  // pieces when cut, fails when those pieces meet the expected empty fields.
  for (size_t n = 1; n <= std::max(cut.size(), fields.size()); ++n) {
    const std::string_view meant = n <= fields.size() ? std::string_view(fields[n - 1]) : std::string_view();
    if (Fields::Nth(cut, n) != meant) {
      error = std::string(what) + " field " + std::to_string(n) +
              " would not read back as written: as stored, it holds the separator \"" + std::string(separator) +
              "\" or forms it with the separator after it";
      return false;
    }
  }
  return true;
}

bool CheckFieldNumbers(const std::map<int, std::string>& fields, const char* what, std::string& error) {
  for (const auto& [n, value] : fields) {
    if (n < 1 || n > kHighestFieldNumber) {
      error = std::string(what) + " field number " + std::to_string(n) + " is out of range";
      return false;
    }
  }
  return true;
}

// The last path component of an archive field: the name the installer looks for in Resources.
std::string ArchiveFileName(const std::string& archive) { return archive.substr(archive.rfind('/') + 1); }

// Entries whose fields read back as given, in a list field not also given as text.
bool CheckPicks(const std::vector<PickEntry>& entries, int field, const BundleContents& contents, const char* what,
                std::string& error) {
  if (!entries.empty() && contents.textFields.contains(field)) {
    error = std::string(what) + " entries and text field " + std::to_string(field) + " both given";
    return false;
  }
  for (const PickEntry& e : entries) {
    for (const std::string* text : {&e.caption, &e.archive, &e.target, &e.tooltip}) {
      // A "," or "|" in any entry field would shift the list, since PickList joins fields with
      // commas and entries with bars.
      if (text->find_first_of(",|") != std::string::npos) {
        error = std::string(what) + " '" + e.caption + "': a field holds \",\" or \"|\": '" + *text + "'";
        return false;
      }
    }
    // The archive name is checked only when a folder is given, because only then is a file written
    // under that name in Resources.
    if (!e.folder.empty() && !fw::IsSingleItemName(ArchiveFileName(e.archive))) {
      error = std::string(what) + " '" + e.caption + "': not a usable archive name: '" + e.archive + "'";
      return false;
    }
  }
  return true;
}

bool Check(const BundleContents& contents, std::string& error) {
  if (!fw::IsSingleItemName(contents.appName)) {
    error = "not a usable application name: '" + contents.appName + "'";
    return false;
  }
  // The executable name is checked only when an executable is copied under it.
  if (!contents.executable.empty() && !contents.executableName.empty() &&
      !fw::IsSingleItemName(contents.executableName)) {
    error = "not a usable executable name: '" + contents.executableName + "'";
    return false;
  }
  for (const ExtraFile& file : contents.extraFiles) {
    if (!fw::IsSingleItemName(file.name)) {
      error = "not a usable resource name: '" + file.name + "'";
      return false;
    }
  }
  // 0 means an unsplit payload; a single part is rejected.
  if (contents.payloadParts != 0 && (contents.payloadParts < 2 || contents.payloadParts > kHighestPartCount)) {
    error = "a split payload has from 2 to " + std::to_string(kHighestPartCount) + " parts, not " +
            std::to_string(contents.payloadParts);
    return false;
  }
  return CheckFieldNumbers(contents.dataFields, "data", error) &&
         CheckFieldNumbers(contents.textFields, "text", error) &&
         CheckPicks(contents.choices, kChoicesField, contents, "choice", error) &&
         CheckPicks(contents.options, kOptionsField, contents, "option", error);
}

// Text field 7 names the target folder; a patch's archive unpacks beside it, into "<name>Patch".
constexpr int kTargetFolderField = 7;
constexpr int kPatchField = 13;
constexpr int kExecuteAfterField = 3;

bool PayloadTopFolder(const BundleContents& contents, std::string& top, std::string& error) {
  const auto field = [&contents](int n) {
    const auto it = contents.textFields.find(n);
    return it == contents.textFields.end() ? std::string() : it->second;
  };
  top = field(kTargetFolderField);
  if (!fw::IsSingleItemName(top)) {
    error = "a payload needs a target folder name (text field 7) that is one item name: '" + top + "'";
    return false;
  }
  // For example, a target folder "MyApp" in a patch setup gives the top folder "MyAppPatch".
  if (field(kPatchField) == "1") top += "Patch";
  return true;
}

bool WriteFile(const fs::path& path, std::string_view bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // A file that failed to open sets the fail flag, and writing to it does nothing, so one check
  // after closing covers both the open and the write.
  if (out.fail()) error = "cannot write " + path.string();
  return !out.fail();
}

bool CopyFile(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) error = "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
  return !ec;
}

// The characters of `text` that MacRoman lacks, each once, in the order they first appear: what the
// installer drops from a plain setup text.
std::vector<std::string> CharactersMacRomanLacks(std::string_view text) {
  std::vector<std::string> lacking;
  std::set<char32_t> seen;
  for (size_t pos = 0; pos < text.size();) {
    const char32_t c = utf8::Next(text, pos);
    // Each character past ASCII is tested once. The set records it before the test, so a repeated
    // character never appears twice in the result.
    if (c < 0x80 || !seen.insert(c).second) continue;  // ASCII is MacRoman's too
    std::string character;
    utf8::Append(character, c);
    // A single character that converts to nothing has no MacRoman form.
    if (fw::Utf8ToMacRoman(character).empty()) lacking.push_back(std::move(character));
  }
  return lacking;
}

}  // namespace

std::string HexForm(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "$HTML$";
  // Each UTF-16 code unit yields two bytes, low byte first, and each byte two digits: "A" becomes
  // "$HTML$4100".
  for (const char byte : fw::Utf8ToUtf16Le(text)) {
    const auto b = static_cast<unsigned char>(byte);
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

std::vector<std::string> LostCharacterWarnings(const BundleContents& contents) {
  std::vector<std::string> warnings;
  for (const size_t field : SetupFiles::kSetupTextFields) {
    const int n = static_cast<int>(field);
    const auto text = contents.textFields.find(n);
    // Fields that are missing or written in the "$HTML$" form lose nothing, so they get no
    // warning.
    if (text == contents.textFields.end() || contents.htmlTextFields.contains(n)) continue;
    const std::vector<std::string> lost = CharactersMacRomanLacks(text->second);
    if (lost.empty()) continue;
    std::string list;
    for (const std::string& c : lost) list += (list.empty() ? "\"" : ", \"") + c + "\"";
    warnings.push_back("text." + std::to_string(n) + " is a plain setup text, which the installer shows without " +
                       "the characters MacRoman lacks: " + list + "; html." + std::to_string(n) + " keeps them");
  }
  return warnings;
}

std::string DataFileContent(const BundleContents& contents) {
  // Only "Data" is scrambled; "TextData" is written as joined.
  return ViewConst::Encrypt(Joined(DataFieldBytes(contents), SetupFiles::kDataSeparator));
}

std::string TextDataFileContent(const BundleContents& contents) {
  return Joined(TextDataFieldBytes(contents), SetupFiles::kTextDataSeparator);
}

namespace {

// The files' bytes cut as the installer cuts them give back every field where it was put.
bool SetupFilesReadBack(const BundleContents& contents, std::string& error) {
  const std::vector<std::string> data = DataFieldBytes(contents);
  const std::vector<std::string> text = TextDataFieldBytes(contents);
  const std::string joinedData = Joined(data, SetupFiles::kDataSeparator);
  const std::string joinedText = Joined(text, SetupFiles::kTextDataSeparator);
  // The check cuts the joined bytes before "Data" is scrambled, using the installer's own cutting
  // functions for each file.
  return ReadsBack(SetupFiles::DataFields(joinedData), data, "data", SetupFiles::kDataSeparator, error) &&
         ReadsBack(SetupFiles::TextDataFields(joinedText), text, "text", SetupFiles::kTextDataSeparator, error);
}

// The part files of a split payload beside the bundle: "Data#" and a number or "End".
bool IsFurtherPartName(const std::string& name) {
  // A prefix test: "Data#12" and "Data#End" match, while "Data#" and "Data#1a" do not.
  const std::string rest = name.rfind("Data#", 0) == 0 ? name.substr(5) : std::string();
  return rest == "End" || (!rest.empty() && rest.find_first_not_of("0123456789") == std::string::npos);
}

bool SplitPayload(const fs::path& resources, const fs::path& folder, int parts, std::string& error) {
  std::ifstream in(resources / "Data2", std::ios::binary);
  const std::string stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) {
    error = "a split payload needs \"Data2\" in Resources";
    return false;
  }
  std::error_code ec;
  // Parts left by an earlier split beside the bundle are removed first, so a split into fewer
  // parts leaves none of the older ones behind.
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (IsFurtherPartName(entry.path().filename().string())) fs::remove(entry.path(), ec);
  // The last part also takes the remainder: for 10 bytes in 3 parts, the size is 3, giving
  // "Data#1" bytes 0 to 2, "Data#2" bytes 3 to 5 and "Data#End" bytes 6 to 9.
  const size_t size = stored.size() / static_cast<size_t>(parts);
  for (int i = 0; i < parts; ++i) {
    const bool last = i == parts - 1;
    const std::string name = i == 0 ? "Data#1" : last ? "Data#End" : "Data#" + std::to_string(i + 1);
    // Only the first part goes into Resources; the others go into `folder`, beside the bundle.
    const fs::path target = (i == 0 ? resources : folder) / name;
    const size_t begin = size * static_cast<size_t>(i);
    if (!WriteFile(target, std::string_view(stored).substr(begin, last ? std::string::npos : size), error))
      return false;
  }
  fs::remove(resources / "Data2", ec);
  return !ec;
}

}  // namespace

bool Write(const BundleContents& given, const fs::path& folder, WrittenBundle& written, std::string& error) {
  BundleContents contents = given;
  if (!contents.executeAfter.empty())
    contents.dataFields.try_emplace(kExecuteAfterField, contents.executeAfter.filename().string());
  std::string payloadTop;
  // Every check runs before any file is removed or written, so an invalid description leaves an
  // existing bundle untouched.
  if (!Check(contents, error) || !SetupFilesReadBack(contents, error) ||
      (!contents.payload.empty() && !PayloadTopFolder(contents, payloadTop, error)))
    return false;
  written.bundle = folder / (contents.appName + ".app");
  written.resources = written.bundle / "Contents" / "Resources";
  const fs::path macOS = written.bundle / "Contents" / "MacOS";
  // The executable name comes from executableName if given, then from the copied file's name, then
  // from the app name. It is also the name given in Info.plist, even when no executable is copied.
  const std::string exeName = !contents.executableName.empty() ? contents.executableName
                              : !contents.executable.empty()   ? contents.executable.filename().string()
                                                               : contents.appName;
  written.executable = macOS / exeName;

  std::error_code ec;
  // The old bundle is removed first, so files from an earlier layout cannot survive into the new
  // one.
  fs::remove_all(written.bundle, ec);
  fs::create_directories(written.resources, ec);
  if (!ec) fs::create_directories(macOS, ec);
  if (ec) {
    error = "cannot create " + written.bundle.string() + ": " + ec.message();
    return false;
  }
  if (!contents.executable.empty()) {
    if (!CopyFile(contents.executable, written.executable, error)) return false;
    // The copy gains execute permission for owner, group and others, added to the permissions it
    // already has.
    fs::permissions(written.executable, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ec);
  }
  const std::string infoPlist = fw::PropertyList::WithStrings({{"CFBundleExecutable", exeName}});
  if (!WriteFile(written.bundle / "Contents" / "Info.plist", infoPlist, error) ||
      !WriteFile(written.resources / std::string(SetupFiles::kDataFileName), DataFileContent(contents), error) ||
      !WriteFile(written.resources / std::string(SetupFiles::kTextDataFileName), TextDataFileContent(contents),
                 error)) {
    return false;
  }
  for (const ExtraFile& file : contents.extraFiles) {
    const fs::path target = written.resources / file.name;
    const bool ok = file.source.empty() ? WriteFile(target, file.content, error) : CopyFile(file.source, target, error);
    if (!ok) return false;
  }
  for (const auto* entries : {&contents.choices, &contents.options}) {
    for (const PickEntry& e : *entries) {
      // Each pick that has a folder gets its archive in Resources, under the last component of its
      // archive field.
      if (!e.folder.empty() &&
          !ZipWriter::ZipFolderContents(e.folder, written.resources / ArchiveFileName(e.archive), error))
        return false;
    }
  }
  if (!contents.executeAfter.empty() &&
      !CopyFile(contents.executeAfter, written.resources / contents.executeAfter.filename(), error))
    return false;
  if (!contents.payload.empty() &&
      !ZipWriter::ZipFolderAs(contents.payload, payloadTop, written.resources / "Data2", true, error))
    return false;
  // The split reads "Data2", so it must follow the payload zip; a split without a payload fails
  // because "Data2" is missing.
  return contents.payloadParts == 0 || SplitPayload(written.resources, folder, contents.payloadParts, error);
}

}  // namespace BundleWriter
