#pragma once
#include <string>
#include <vector>

namespace fw {

// Runs one command, given as its argument list (the program first), and waits for it to end.
// Nothing is ever handed to /bin/sh: every argument reaches the program as it is.
//
// The macOS tools that the installer runs are supplied here in-process, with their exit codes:
//   chmod MODE ITEM...                  octal or symbolic mode ("ugo+rwx"); links are left alone
//   ditto -xk ARCHIVE FOLDER            expands a zip archive (ExpandZipArchive)
//   xattr [-r] -d NAME ITEM..., xattr -w NAME VALUE ITEM..., xattr -p NAME ITEM
//   drutil tray eject, drutil eject     ejects the disc through util-linux's eject when present
//     (also as /usr/bin/drutil, and with "-drive internal")
//   sudo -S xattr -r -d com.apple.quarantine ITEM
//                                       the real sudo, running the quarantine helper installed
//                                       beside this program; the password comes on standard input
// Path arguments are path texts in the installer's view. Any other program: exit code 127.
class Shell {
 public:
  void Execute(const std::vector<std::string>& arguments, const std::string& standardInput = {});
  int ErrorCode() const { return errorCode_; }
  // What the command printed (its messages on failure).
  const std::string& Result() const { return result_; }

 private:
  int errorCode_ = 0;
  std::string result_;
};

// The name of the quarantine helper program, installed beside the installer.
inline constexpr const char* kQuarantineHelperName = "vornel-unquarantine";

}  // namespace fw
