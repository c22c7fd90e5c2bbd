#pragma once
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Writes installer bundles for tests and demos, the way the installer builder lays them
// out: "<App>.app/Contents/MacOS/<executable>", "Contents/Info.plist" naming that executable
// and, in "Contents/Resources", the scrambled setup data "Data", the setup text "TextData"
// and any further files.
namespace BundleWriter {

struct ExtraFile {
  std::string name;              // file name inside Resources
  std::string content;           // written as it is, unless `source` is given
  std::filesystem::path source;  // a file to copy instead
};

// An install choice or option: its entry in the setup's list and the folder whose contents
// become its archive in Resources, named by the last component of `archive`.
struct PickEntry {
  std::string caption;
  std::string archive;  // file name in Resources, or for a downloaded option its URL
  std::string target;   // folder inside the target folder that receives the archive
  std::string tooltip;
  std::filesystem::path folder;  // zipped into Resources; no archive is written when empty
};

struct BundleContents {
  std::string appName = "Setup";          // the bundle folder is "<appName>.app"
  std::filesystem::path executable;       // copied into Contents/MacOS; none when empty
  std::string executableName;             // its name there; empty: the source's name
  std::map<int, std::string> dataFields;  // "Data" fields by number from 1, UTF-8
  std::map<int, std::string> textFields;  // "TextData" fields by number from 1, UTF-8
  std::set<int> htmlTextFields;           // text fields to write in the "$HTML$" form
  std::vector<ExtraFile> extraFiles;      // further files in Resources
  std::vector<PickEntry> choices;         // text field 22 and their archives, when not empty
  std::vector<PickEntry> options;         // text field 23 and their archives, when not empty
  // The product: "Data2", this folder's contents in a scrambled zip archive under a top folder
  // named like the target folder (text field 7), followed by "Patch" for a patch setup (text
  // field 13 is "1"). None when empty.
  std::filesystem::path payload;
  // The execute-after program: copied into Resources under its own name, which data field 3
  // names unless that field is given. None when empty.
  std::filesystem::path executeAfter;
  // A split payload: with 2 or more, the stored "Data2" is cut into this many parts of about
  // one size, "Data#1" in Resources and "Data#2", ..., "Data#End" beside the bundle, and no
  // "Data2" is kept. Parts of an earlier split beside the bundle are removed first.
  int payloadParts = 0;
};

struct WrittenBundle {
  std::filesystem::path bundle;      // ".../<appName>.app"
  std::filesystem::path resources;   // ".../Contents/Resources"
  std::filesystem::path executable;  // ".../Contents/MacOS/<name>", even when none was copied
};

// The stored bytes of "Data": the fields joined by "$|~", in MacRoman (characters without
// a MacRoman form are dropped), scrambled.
std::string DataFileContent(const BundleContents& contents);

// The bytes of "TextData": the fields joined by "|#|", each in the "$HTML$" form when asked;
// fields 22 and 23 are the choice and option lists when the bundle has choices or options.
std::string TextDataFileContent(const BundleContents& contents);

// "$HTML$" followed by the text's UTF-16 code units, low byte first, as upper-case digits.
std::string HexForm(std::string_view text);

// Fields that are written as given but that the installer will not show as given, one line each
// for make-bundle's standard error: a plain setup text holding characters MacRoman lacks, named
// with those characters (each once) and the "$HTML$" form (html.N) that keeps them.
std::vector<std::string> LostCharacterWarnings(const BundleContents& contents);

// Writes the bundle into `folder`, replacing a bundle of the same name. False with a
// reason in `error` when the description is not valid, a setup file would not read back
// field for field as given (a field holding its file's separator, or ending in part of it),
// a payload has no usable target folder name, or a file cannot be written.
bool Write(const BundleContents& contents, const std::filesystem::path& folder, WrittenBundle& written,
           std::string& error);

}  // namespace BundleWriter
