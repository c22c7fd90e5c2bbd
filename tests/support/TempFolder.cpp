/*
 * Creates a uniquely named folder with mkdtemp, keeps its canonical path and removes the whole
 * tree on destruction. The free functions read and write whole files as raw bytes and turn host
 * paths into the installer's path text.
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "framework/base/HostRoot.h"

namespace testsupport {

TempFolder::TempFolder(const std::filesystem::path& within) {
  std::string pattern = (within / "vornel-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // canonical resolves symlinks in `within`, so Path() compares equal to the paths the code under
  // test resolves.
  path_ = std::filesystem::canonical(pattern);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // Gives the owner full rights on the top folder first, so a test that took them away does not
  // block removal; errors go to `ec` instead of throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempFolder::Write(const std::string& relative, const std::string& bytes) const {
  const auto file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  WriteBytes(file, bytes);
  return file;
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string SystemPath(const std::filesystem::path& hostPath) { return fw::HostRoot::FromHost(hostPath); }

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testsupport
