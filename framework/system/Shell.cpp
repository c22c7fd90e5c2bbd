/*
 * Emulates a few macOS shell commands for Execute: chmod, ditto -xk, xattr, drutil tray eject and
 * one form of sudo. Each handler fills an Outcome with output text and an exit code, and anything
 * else gets 127 and "command not found". Absolute path arguments are mapped with HostRoot::ToHost,
 * and relative ones are used as given. Execute stores the code in errorCode_ and the text in
 * result_. In recording mode every argument list is kept in RecordedShellCommands and drutil skips
 * the real eject; the test reset hook turns recording on.
 */
#include "framework/system/Shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>

#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/files/ExtendedAttributes.h"
#include "framework/files/ZipExpansion.h"

namespace fs = std::filesystem;

namespace fw {
namespace {

using Args = std::span<const std::string>;

bool gRecording = false;
const testhooks::OnReset kReset([] { RecordShellForTests(true); });

struct Outcome {
  int code = 0;
  std::string output;
  // Fail appends one line, sets the code to 1 and returns it, so handlers can write return
  // out.Fail(...). Handlers that loop over files keep going, and the 1 stays set.
  int Fail(const std::string& message) {
    output += message + "\n";
    code = 1;
    return code;
  }
};

fs::path HostPath(const std::string& text) {
  return !text.empty() && text.front() == '/' ? HostRoot::ToHost(text) : fs::path(text);
}

// A symbolic chmod clause list ("ugo+rwx", "a-w,u+x") or an octal mode applied to `mode`.
bool ApplyModeText(const std::string& text, mode_t& mode, bool folder) {
  // An octal mode replaces all bits. For example, "755" gives 0755 and "4755" gives 04755, while
  // "12345" is refused as longer than four digits.
  if (!text.empty() && text.find_first_not_of("01234567") == std::string::npos) {
    if (text.size() > 4) return false;
    mode = static_cast<mode_t>(std::stoul(text, nullptr, 8));
    return true;
  }
  size_t i = 0;
  while (i < text.size()) {
    mode_t who = 0;
    for (; i < text.size() && std::strchr("ugoa", text[i]); ++i)
      who |= text[i] == 'u' ? 04700 : text[i] == 'g' ? 02070 : text[i] == 'o' ? 01007 : 07777;
    if (who == 0) who = 07777;  // no one named: everyone
    if (i >= text.size() || !std::strchr("+-=", text[i])) return false;
    // A clause may chain operators, as in "u+r-w".
    while (i < text.size() && std::strchr("+-=", text[i])) {
      const char op = text[i++];
      mode_t bits = 0;
      for (; i < text.size() && std::strchr("rwxXst", text[i]); ++i) {
        switch (text[i]) {
          case 'r': bits |= 0444; break;
          case 'w': bits |= 0222; break;
          case 'x': bits |= 0111; break;
          // X adds execute only for a folder, or when the mode already has an execute bit,
          // including one set by an earlier clause.
          case 'X': if (folder || (mode & 0111)) bits |= 0111; break;
          case 's': bits |= 06000; break;
          case 't': bits |= 01000; break;
        }
      }
      bits &= who;
      if (op == '+') mode |= bits;
      if (op == '-') mode &= ~bits;
      // '=' first clears every bit of the named classes. For example, "g=" removes group rwx and
      // setgid.
      if (op == '=') mode = (mode & ~who) | bits;
    }
    // Clauses are separated by commas; a trailing comma ends the loop with success.
    if (i < text.size()) {
      if (text[i] != ',') return false;
      ++i;
    }
  }
  return true;
}

int Chmod(Args args, Outcome& out) {
  if (args.size() < 2) return out.Fail("usage: chmod mode file ...");
  mode_t probe = 0;
  // The text is parsed once against a dummy mode, so a bad mode changes no file.
  if (!ApplyModeText(args[0], probe, false)) return out.Fail("chmod: invalid file mode: " + args[0]);
  for (const std::string& item : args.subspan(1)) {
    const fs::path path = HostPath(item);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      out.Fail("chmod: " + item + ": " + std::strerror(errno));
      continue;
    }
    // Symbolic clauses apply relative to the file's current permission bits.
    mode_t mode = st.st_mode & 07777;
    ApplyModeText(args[0], mode, S_ISDIR(st.st_mode));
    if (::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0)
      out.Fail("chmod: " + item + ": " + std::strerror(errno));
  }
  return out.code;
}

int Ditto(Args args, Outcome& out) {
  bool extract = false, zip = false;
  size_t i = 0;
  // Flags may be grouped ("-xk") or separate ("-x -k"); a lone "-" is taken as an operand.
  for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
    for (char flag : args[i].substr(1)) {
      if (flag == 'x') extract = true;
      else if (flag == 'k') zip = true;
      else return out.Fail(std::string("ditto: unsupported option -") + flag);
    }
  }
  // Both -x and -k are required, with exactly an archive and a destination.
  if (!extract || !zip || args.size() - i != 2) return out.Fail("usage: ditto -xk archive folder");
  std::string error;
  if (!ExpandZipArchive(HostPath(args[i]), HostPath(args[i + 1]), error)) return out.Fail("ditto: " + error);
  return 0;
}

int Xattr(Args args, Outcome& out) {
  bool recursive = false;
  char action = 0;
  size_t i = 0;
  for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
    for (char flag : args[i].substr(1)) {
      if (flag == 'r') recursive = true;
      else if (std::strchr("dwp", flag) && action == 0) action = flag;
      else return out.Fail(std::string("xattr: unsupported option -") + flag);
    }
  }
  // -w takes a name and a value before the files, while -d and -p take a name; at least one file
  // must follow. A second action letter fails as an unsupported option, and -r is allowed only
  // with -d.
  const size_t operands = action == 'w' ? 2 : 1;
  if (action == 0 || args.size() - i <= operands || (recursive && action != 'd'))
    return out.Fail("usage: xattr [-r] -d name file ... | -w name value file ... | -p name file ...");
  const std::string name = HostAttributeName(args[i]);
  for (const std::string& item : args.subspan(i + operands)) {
    const fs::path path = HostPath(item);
    std::error_code ec;
    // symlink_status lets a dangling link count as an existing file.
    if (!fs::exists(fs::symlink_status(path, ec))) {
      out.Fail("xattr: No such file: " + item);
    } else if (action == 'w') {
      if (!WriteAttribute(path, name, args[i + 1])) out.Fail("xattr: [Errno " + std::to_string(errno) + "] " + item);
    } else if (action == 'p') {
      const auto value = ReadAttribute(path, name);
      if (!value) out.Fail("xattr: " + item + ": No such xattr: " + args[i]);
      else out.output += *value + "\n";
    } else if (recursive) {
      if (!RemoveAttributeInTree(path, name)) out.Fail("xattr: cannot remove " + args[i] + " below " + item);
    } else if (!ReadAttribute(path, name)) {
      out.Fail("xattr: " + item + ": No such xattr: " + args[i]);
    } else if (!RemoveAttribute(path, name)) {
      out.Fail("xattr: [Errno " + std::to_string(errno) + "] " + item);
    }
  }
  return out.code;
}

// Runs a real program from PATH with an argument list; its standard input gets `input`.
int RunProgram(const std::string& program, const QStringList& arguments, const std::string& input, Outcome& out) {
  // Following shell conventions, 127 means not found and 126 means not startable.
  const QString found = QStandardPaths::findExecutable(QString::fromStdString(program));
  if (found.isEmpty()) {
    out.output += program + ": command not found\n";
    return out.code = 127;
  }
  QProcess process;
  // Merged channels put standard output and error into one text.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(found, arguments);
  if (!process.waitForStarted(-1)) {
    out.output += program + ": cannot start\n";
    return out.code = 126;
  }
  if (!input.empty()) process.write(input.data(), static_cast<qint64>(input.size()));
  // Closing the write channel gives the program end of input, so one that reads standard input can
  // finish.
  process.closeWriteChannel();
  process.waitForFinished(-1);
  out.output += process.readAll().toStdString();
  // A program that crashed reports 1.
  out.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
  return out.code;
}

int Drutil(Args args, Outcome& out) {
  // The one drive a machine here has is the internal one.
  if (args.size() >= 2 && args[args.size() - 2] == "-drive" && args.back() == "internal")
    args = args.first(args.size() - 2);
  const bool eject = (args.size() == 1 && args[0] == "eject") ||
                     (args.size() == 2 && args[0] == "tray" && args[1] == "eject");
  if (!eject) return out.Fail("drutil: only \"tray eject\" is supported here");
  // In recording mode, or with no eject program installed, the request succeeds without running
  // anything.
  if (gRecording || QStandardPaths::findExecutable("eject").isEmpty()) return 0;
  RunProgram("eject", {}, {}, out);
  return out.code = 0;  // a drive without a disc or tray is no failure of the request
}

fs::path QuarantineHelper() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path() / kQuarantineHelperName;
}

int Sudo(Args args, const std::string& input, Outcome& out) {
  // This accepts only "sudo -S xattr -r -d com.apple.quarantine <path>"; "sudo" itself is not in
  // args, hence the six items.
  const bool quarantine = args.size() == 6 && args[0] == "-S" && args[1] == "xattr" && args[2] == "-r" &&
                          args[3] == "-d" && args[4] == "com.apple.quarantine";
  if (!quarantine) return out.Fail("sudo: only the quarantine removal is supported here");
  // The helper beside the running executable replaces xattr. -S makes sudo read its password from
  // standard input, which receives standardInput.
  return RunProgram("sudo", {"-S", QString::fromStdString(QuarantineHelper().string()),
                             QString::fromStdString(HostPath(args[5]).string())},
                    input, out);
}

}  // namespace

void Shell::Execute(const std::vector<std::string>& arguments, const std::string& standardInput) {
  // The command is recorded before dispatch, so empty and unknown commands are kept too.
  if (gRecording) RecordedShellCommands().push_back(arguments);
  Outcome out;
  if (arguments.empty()) {
    // An empty argument list gives 127 with no output.
    out.code = 127;
  } else {
    const std::string& program = arguments.front();
    const Args rest = Args(arguments).subspan(1);
    if (program == "chmod") Chmod(rest, out);
    else if (program == "ditto") Ditto(rest, out);
    else if (program == "xattr") Xattr(rest, out);
    else if (program == "drutil" || program == "/usr/bin/drutil") Drutil(rest, out);
    else if (program == "sudo") Sudo(rest, standardInput, out);
    else {
      out.output = program + ": command not found\n";
      out.code = 127;
    }
  }
  errorCode_ = out.code;
  result_ = std::move(out.output);
}

void RecordShellForTests(bool record) {
  gRecording = record;
  // Each call, switching on or off, also empties the recorded list.
  RecordedShellCommands().clear();
}

std::vector<std::vector<std::string>>& RecordedShellCommands() {
  static std::vector<std::vector<std::string>> commands;
  return commands;
}

}  // namespace fw
