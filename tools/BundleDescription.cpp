/*
 * Parses a line-based bundle description into BundleWriter::BundleContents. Parse cuts the text
 * into lines, skips blank lines and lines starting with "#", and splits each remaining line at its
 * first "=" (a literal value) or "<" (a file whose bytes become the value). Apply dispatches on
 * the part of the key before its first dot, and ApplyPick fills numbered choice and option
 * entries. Relative paths are resolved against a base folder, which ParseFile takes from the
 * folder of the description file. The first failure stops parsing with a reason prefixed by its
 * line number, and entries already applied stay in `contents`.
 */
#include "tools/BundleDescription.h"

#include <charconv>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace BundleDescription {
namespace {

std::string_view Trim(std::string_view s) {
  // Only spaces, tabs and carriage returns are trimmed, so lines ending in CRLF parse like lines
  // ending in LF. A text of only those characters yields an empty view.
  const size_t begin = s.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  const size_t end = s.find_last_not_of(" \t\r");
  return s.substr(begin, end - begin + 1);
}

bool ReadFile(const fs::path& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reading up to end of file is not an error, so only a bad stream makes this return false.
  return !in.bad();
}

bool FieldNumber(std::string_view digits, int& n) {
  // from_chars accepts no leading spaces or "+", and the whole text must be consumed: "12" passes,
  // while "12a", "" and " 1" fail. A leading "-" is accepted, so data and text field numbers get
  // their range check later, in BundleWriter's field number check.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return ec == std::errc() && end == digits.data() + digits.size();
}

// "choice.N = caption,archive,target,tooltip" or "choice.N.folder = folder" (the same for
// "option"): entry N of the list, counted from 1; entries not given stay empty.
bool ApplyPick(std::string_view kind, std::string_view name, const std::string& value, bool fromFile,
               const fs::path& base, BundleWriter::BundleContents& contents, std::string& error) {
  const size_t dot = name.find('.');
  const std::string_view part = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  int n = 0;
  // A pick can never come from a file, and the only sub-key allowed is "folder", so "choice.2.x"
  // and "choice.0" are both rejected.
  if (!FieldNumber(name.substr(0, dot), n) || n < 1 || n > 100 || fromFile || (!part.empty() && part != "folder")) {
    error = "expected '" + std::string(kind) + ".N = caption,archive,target,tooltip' or '" + std::string(kind) +
            ".N.folder = folder' with N from 1 to 100";
    return false;
  }
  auto& entries = kind == "choice" ? contents.choices : contents.options;
  // The list grows to hold entry N and never shrinks, so giving only "choice.3" leaves entries 1
  // and 2 empty.
  if (entries.size() < static_cast<size_t>(n)) entries.resize(static_cast<size_t>(n));
  BundleWriter::PickEntry& entry = entries[static_cast<size_t>(n) - 1];
  if (part == "folder") {
    entry.folder = base / value;
    return true;
  }
  std::string* fields[] = {&entry.caption, &entry.archive, &entry.target, &entry.tooltip};
  size_t begin = 0;
  for (size_t i = 0; i < 4; ++i) {
    // Only the first three commas split the value, so the tooltip keeps any further commas. For
    // "A,b.zip,Apps", the caption is "A" and the archive "b.zip". No comma follows, so the target
    // takes the rest, "Apps", begin moves past the end, and the tooltip is empty.
    const size_t comma = i < 3 ? value.find(',', begin) : std::string::npos;
    *fields[i] = begin > value.size() ? std::string() : value.substr(begin, comma - begin);
    begin = comma == std::string::npos ? value.size() + 1 : comma + 1;
  }
  return true;
}

// One "key = value" or "key < file" line; `fromFile` tells which.
bool Apply(std::string_view key, const std::string& value, bool fromFile, const fs::path& base,
           BundleWriter::BundleContents& contents, std::string& error) {
  const auto content = [&](std::string& out) {
    if (!fromFile) {
      out = value;
      return true;
    }
    if (ReadFile(base / value, out)) return true;
    error = "cannot read " + (base / value).string();
    return false;
  };
  const size_t dot = key.find('.');
  const std::string_view kind = key.substr(0, dot);
  const std::string_view name = dot == std::string_view::npos ? std::string_view() : key.substr(dot + 1);
  // Only app, executable-name and the numbered fields go through `content`, so they alone may come
  // from a file. The path keys join the value to the base folder whether the line used "=" or "<".
  if (key == "app") return content(contents.appName);
  if (key == "executable-name") return content(contents.executableName);
  if (key == "executable") {
    contents.executable = base / value;
    return true;
  }
  if (key == "payload") {
    contents.payload = base / value;
    return true;
  }
  if (key == "execute-after") {
    contents.executeAfter = base / value;
    return true;
  }
  if (key == "payload-parts") {
    if (FieldNumber(value, contents.payloadParts)) return true;
    error = "not a number of parts: '" + value + "'";
    return false;
  }
  // A resource keeps the name after "resource." as its file name. With "<" it records the source
  // path to copy, otherwise the literal text.
  if (kind == "resource" && !name.empty()) {
    BundleWriter::ExtraFile file{std::string(name), {}, {}};
    if (fromFile) {
      file.source = base / value;
    } else {
      file.content = value;
    }
    contents.extraFiles.push_back(std::move(file));
    return true;
  }
  if (kind == "choice" || kind == "option") return ApplyPick(kind, name, value, fromFile, base, contents, error);
  int n = 0;
  // html.N fills the same map as text.N and marks field N for the "$HTML$" form, while text.N
  // clears that mark. The later of the two lines for a field therefore decides both its value and
  // its form.
  if ((kind == "data" || kind == "text" || kind == "html") && FieldNumber(name, n)) {
    auto& fields = kind == "data" ? contents.dataFields : contents.textFields;
    if (kind == "html") {
      contents.htmlTextFields.insert(n);
    } else if (kind == "text") {
      contents.htmlTextFields.erase(n);
    }
    return content(fields[n]);
  }
  error = "unknown key '" + std::string(key) + "'";
  return false;
}

}  // namespace

bool Parse(std::string_view text, const fs::path& baseFolder, BundleWriter::BundleContents& contents,
           std::string& error) {
  int lineNumber = 0;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    // A last line without a newline consumes the rest of the text, which ends the loop.
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    // Blank and comment lines are counted too, so the reported number matches the line in the
    // file.
    ++lineNumber;
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    // The search runs on the untrimmed line, and whichever of "=" or "<" comes first decides the
    // form. In "a = x<y", the value is the literal "x<y".
    const size_t op = line.find_first_of("=<");
    // This default reason is reported only when the line has no operator; a failing Apply replaces
    // it with its own reason.
    std::string reason = "expected 'key = value' or 'key < file'";
    if (op == std::string_view::npos || !Apply(Trim(line.substr(0, op)), std::string(Trim(line.substr(op + 1))),
                                               line[op] == '<', baseFolder, contents, reason)) {
      error = "line " + std::to_string(lineNumber) + ": " + reason;
      return false;
    }
  }
  return true;
}

bool ParseFile(const fs::path& path, BundleWriter::BundleContents& contents, std::string& error) {
  std::string text;
  if (!ReadFile(path, text)) {
    error = "cannot read " + path.string();
    return false;
  }
  // An empty parent path makes relative names resolve against the current folder.
  return Parse(text, path.parent_path(), contents, error);
}

}  // namespace BundleDescription
