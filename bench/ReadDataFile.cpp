// read-data make FOLDER SIZE_MIB: writes into FOLDER a bundle whose setup data holds
//   SIZE_MIB of MacRoman text in one field, and the same setup data unscrambled as
//   FOLDER/plain.txt; prints the bundle executable's path.
// read-data read EXECUTABLE: reads that bundle's setup files as the installer does at
//   start-up.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "framework/base/HostRoot.h"
#include "framework/files/FolderItem.h"
#include "setup/InstallSettings.h"
#include "setup/Scrambler.h"
#include "setup/SetupFiles.h"
#include "tools/BundleWriter.h"

namespace {

// Words of plain and accented letters (about one character in ten outside ASCII, as in
// French or German text), blanks and line breaks; no field separator.
std::string MacRomanText(size_t size) {
  static constexpr char kAccented[] = "\x8E\x8F\x88\x8A\x9A\x9F\x87\xA7\x8D\x80\x85\x86";
  std::string text;
  text.reserve(size);
  uint32_t state = 2463534242u;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  };
  size_t column = 0;
  while (text.size() < size) {
    const uint32_t r = next();
    const size_t length = 2 + r % 8;
    for (size_t i = 0; i < length; ++i) {
      const uint32_t c = next();
      text += c % 10 == 0 ? kAccented[(c >> 8) % (sizeof(kAccented) - 1)] : static_cast<char>('a' + (c >> 8) % 26);
    }
    column += length + 1;
    text += column > 70 ? '\n' : ' ';
    if (column > 70) column = 0;
  }
  text.resize(size);
  return text;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    std::cerr << "cannot write " << path << "\n";
    std::exit(1);
  }
}

int Make(const std::filesystem::path& folder, size_t mebibytes) {
  BundleWriter::BundleContents contents;
  contents.appName = "Large";
  contents.textFields[9] = "Large";
  BundleWriter::WrittenBundle written;
  std::string error;
  if (!BundleWriter::Write(contents, folder, written, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  std::string data = "$|~1$|~" + MacRomanText(mebibytes << 20) + "$|~$|~$|~$|~$|~$|~$|~$|~$|~";
  WriteFile(folder / "plain.txt", data);
  WriteFile(written.resources / "Data", ViewConst::Encrypt(std::move(data)));
  std::cout << written.executable.string() << "\n";
  return 0;
}

int Read(const std::string& executable) {
  InstallSettings settings;
  const bool read = SetupFiles::ReadData(fw::GetFolderItem(fw::HostRoot::FromHost(executable)), settings);
  if (!read || settings.fExecuteAfterName.empty()) {
    std::cerr << "the setup data was not read\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "make" && argc == 4) return Make(argv[2], std::stoul(argv[3]));
  if (mode == "read" && argc == 3) return Read(argv[2]);
  std::cerr << "usage: read-data make FOLDER SIZE_MIB | read-data read EXECUTABLE\n";
  return 2;
}
