#include "tools/BundleWriter.h"

#include <fstream>

#include "framework/TextEncoding.h"
#include "setup/Scrambler.h"
#include "setup/SetupFiles.h"

namespace fs = std::filesystem;

namespace BundleWriter {
namespace {

// Field numbers above this are surely a typing error and would make huge files.
constexpr int kHighestFieldNumber = 1000;

std::string JoinFields(const std::map<int, std::string>& fields, std::string_view separator,
                       const std::set<int>& hexFields = {}) {
  std::string out;
  const int last = fields.empty() ? 0 : fields.rbegin()->first;
  for (int n = 1; n <= last; ++n) {
    if (n > 1) out += separator;
    const auto it = fields.find(n);
    if (it == fields.end()) continue;
    out += hexFields.contains(n) ? HexForm(it->second) : it->second;
  }
  return out;
}

// A file name that stays inside its folder.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool CheckFields(const std::map<int, std::string>& fields, std::string_view separator, const char* what,
                 std::string& error) {
  for (const auto& [n, value] : fields) {
    if (n < 1 || n > kHighestFieldNumber) {
      error = std::string(what) + " field number " + std::to_string(n) + " is out of range";
      return false;
    }
    if (value.find(separator) != std::string::npos) {
      error = std::string(what) + " field " + std::to_string(n) + " holds its file's separator";
      return false;
    }
  }
  return true;
}

bool Check(const BundleSpec& spec, std::string& error) {
  if (!IsPlainName(spec.appName)) {
    error = "not a usable application name: '" + spec.appName + "'";
    return false;
  }
  if (!spec.executable.empty() && !spec.executableName.empty() && !IsPlainName(spec.executableName)) {
    error = "not a usable executable name: '" + spec.executableName + "'";
    return false;
  }
  for (const ExtraFile& file : spec.extraFiles) {
    if (!IsPlainName(file.name)) {
      error = "not a usable resource name: '" + file.name + "'";
      return false;
    }
  }
  return CheckFields(spec.dataFields, SetupFiles::kDataSeparator, "data", error) &&
         CheckFields(spec.textFields, SetupFiles::kTextDataSeparator, "text", error);
}

bool WriteFile(const fs::path& path, std::string_view bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (out.fail()) error = "cannot write " + path.string();
  return !out.fail();
}

bool CopyFile(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) error = "cannot copy " + from.string() + " to " + to.string() + ": " + ec.message();
  return !ec;
}

}  // namespace

std::string HexForm(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "$HTML$";
  for (const char byte : fw::Utf8ToUtf16Le(text)) {
    const auto b = static_cast<unsigned char>(byte);
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

std::string DataFileContent(const BundleSpec& spec) {
  return ViewConst::Encrypt(fw::Utf8ToMacRoman(JoinFields(spec.dataFields, SetupFiles::kDataSeparator)));
}

std::string TextDataFileContent(const BundleSpec& spec) {
  return JoinFields(spec.textFields, SetupFiles::kTextDataSeparator, spec.htmlTextFields);
}

bool Write(const BundleSpec& spec, const fs::path& folder, WrittenBundle& written, std::string& error) {
  if (!Check(spec, error)) return false;
  written.bundle = folder / (spec.appName + ".app");
  written.resources = written.bundle / "Contents" / "Resources";
  const fs::path macOS = written.bundle / "Contents" / "MacOS";
  const std::string exeName =
      !spec.executableName.empty() ? spec.executableName
      : !spec.executable.empty()   ? spec.executable.filename().string()
                                   : spec.appName;
  written.executable = macOS / exeName;

  std::error_code ec;
  fs::remove_all(written.bundle, ec);
  fs::create_directories(written.resources, ec);
  if (!ec) fs::create_directories(macOS, ec);
  if (ec) {
    error = "cannot create " + written.bundle.string() + ": " + ec.message();
    return false;
  }
  if (!spec.executable.empty()) {
    if (!CopyFile(spec.executable, written.executable, error)) return false;
    fs::permissions(written.executable,
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ec);
  }
  if (!WriteFile(written.resources / std::string(SetupFiles::kDataFileName), DataFileContent(spec), error) ||
      !WriteFile(written.resources / std::string(SetupFiles::kTextDataFileName), TextDataFileContent(spec),
                 error)) {
    return false;
  }
  for (const ExtraFile& file : spec.extraFiles) {
    const fs::path target = written.resources / file.name;
    const bool ok = file.source.empty() ? WriteFile(target, file.content, error)
                                        : CopyFile(file.source, target, error);
    if (!ok) return false;
  }
  return true;
}

}  // namespace BundleWriter
