// The execute-before program as a real second process, opened through the real launch and
// talking over the shared clipboard, on the real clock.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/base/TestHooks.h"
#include "framework/ui/Desktop.h"
#include "tests/peer/PeerBundle.h"
#include "tests/support/ScriptedUser.h"
#include "tests/window/InstallerTest.h"

namespace {

using installtest::kDisk;

// One run of the peer program: the peer's script lines, the result DoExecuteBefore must give, the
// texts of the message boxes in the order they are shown, and the clipboard the peer must find
// when it starts, where nullopt means empty.
struct ProgramCase {
  std::string name;
  std::string executeBeforeName;
  bool besideTheInstaller;  // else inside the installer's Resources folder
  std::vector<std::string> script;
  bool result;
  std::vector<std::string> messages;
  std::optional<std::string> clipboardAtStart;  // what the program found when it started
};

// Googletest calls this to print a parameter, so failure output names the case rather than dumping
// its fields.
void PrintTo(const ProgramCase& c, std::ostream* out) { *out << c.name; }

class ExecuteBeforeProgram : public installtest::InstallerTest, public testing::WithParamInterface<ProgramCase> {};

TEST_P(ExecuteBeforeProgram, TalksWithTheInstallerOverTheClipboard) {
  const ProgramCase& c = GetParam();
  BundleWriter::BundleContents contents;
  // Data field 8 holds the name the installer opens as its execute-before program.
  contents.dataFields = {{8, c.executeBeforeName}};
  const auto installer = WriteInstaller(contents);
  auto script = c.script;
  // Put first so the peer records the clipboard before any write of its own; that saved text is
  // what clipboardAtStart is checked against.
  script.insert(script.begin(), "save at-start");
  // Only the NamedWithAPrefix case places the peer beside the installer on the host disk; every
  // other case puts it in the installer's Resources folder.
  const auto program = peer::WriteBundle(c.besideTheInstaller ? Host(kDisk) : installer.resources, "Peer", script);

  testsupport::ScriptedUser user;
  // One OK is queued per expected message, so every message box is answered; Silent and
  // AbortWithoutText queue none.
  for (size_t i = 0; i < c.messages.size(); ++i) user.Press("OK");
  EXPECT_EQ(Window().DoExecuteBefore(), c.result);
  // The text the peer saved under "at-start" is read only after the peer has finished, so the
  // check below sees its final file.
  ASSERT_TRUE(peer::WaitUntilFinished(program));

  std::vector<std::string> messages;
  // Only the first text of each window seen is compared.
  for (const auto& seen : user.Seen()) messages.push_back(seen.texts.front());
  EXPECT_EQ(messages, c.messages);
  EXPECT_EQ(peer::Saved(program, "at-start"), c.clipboardAtStart.value_or(""));
  EXPECT_TRUE(Window().Visible());
  // A program that lets the installation go on brings the window to the front exactly once; an
  // abort never does.
  EXPECT_EQ(fw::RecordedDesktop().frontRequests, c.result ? 1 : 0);
}

// The lambda names each instance after its case, such as WaitInLowerCase, so every case name must
// stay a valid test-name identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExecuteBeforeProgram,
    testing::Values(ProgramCase{"Silent", "Peer.app", false, {}, true, {}, std::nullopt},
                    ProgramCase{"WaitThenDone",
                                "Peer.app",
                                false,
                                {"write VornelWait", "sleep 4500", "write VornelDone:Ready"},
                                true,
                                {"Ready"},
                                std::nullopt},
                    ProgramCase{"WaitInLowerCase",
                                "Peer.app",
                                false,
                                {"write vornelwait", "sleep 4500", "write VornelDone:Later"},
                                true,
                                {"Later"},
                                std::nullopt},
                    ProgramCase{"AbortWithText",
                                "Peer.app",
                                false,
                                {"write VornelAbort:This product needs a newer system."},
                                false,
                                {"This product needs a newer system."},
                                std::nullopt},
                    ProgramCase{"AbortWithoutText", "Peer.app", false, {"write VornelAbort:"}, false, {}, std::nullopt},
                    // The prefix expansion leaves the installer's folder and the rest of the name on the
                    // clipboard; the program that leaves it there takes no part in the protocol.
                    ProgramCase{"NamedWithAPrefix", "SetupFolder/Peer.app", true, {}, true, {}, kDisk + "Peer.app"}),
    [](const testing::TestParamInfo<ProgramCase>& param) { return param.param.name; });

}  // namespace
