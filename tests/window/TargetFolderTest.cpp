// The target folder chooser: the rules for the dialog's answer without a window, then the
// real folder dialog answered through the scripted user.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/files/SpecialFolder.h"
#include "install/TargetFolderChoice.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/Unprivileged.h"
#include "tests/window/InstallerTest.h"

namespace {

namespace fs = std::filesystem;

// The label table of a setup text: cut at every "|".
std::vector<std::string> LabelTable(const std::string& field) {
  // Each "|" ends one label and starts the next, so n bars give n + 1 labels: "a||b" gives "a", ""
  // and "b", and the empty text gives one empty label.
  std::vector<std::string> labels;
  size_t start = 0;
  // The search resumes one past the bar just found, and the text after the last bar is pushed once
  // the loop ends.
  for (size_t bar; (bar = field.find('|', start)) != std::string::npos; start = bar + 1)
    labels.push_back(field.substr(start, bar - start));
  labels.push_back(field.substr(start));
  return labels;
}

// Creates the Apps folder before each test, so that the folder the cases pick exists.
class TargetFolder : public installtest::InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    fs::create_directories(Host("/Volumes/Disk/Apps"));
  }
};

TEST_F(TargetFolder, TheAnswerGivesAPathWithoutATrailingSlashOrTheEmptyText) {
  struct Case {
    const char* name;
    std::optional<std::string> chosen;  // none: cancelled
    bool emptyOnCancel;
    std::string folder;
  };
  // Only a single trailing slash is removed: "Apps//" keeps one slash, and "/" becomes the empty
  // text. A cancel gives the empty text, or the start folder unchanged when emptyOnCancel is
  // false.
  const Case cases[] = {
      {"cancelled", std::nullopt, true, ""},
      {"cancelled, the start folder kept", std::nullopt, false, "/Volumes/Disk/"},
      {"a folder", "/Volumes/Disk/Apps", true, "/Volumes/Disk/Apps"},
      {"one trailing slash dropped", "/Volumes/Disk/Apps//", true, "/Volumes/Disk/Apps/"},
      {"the root", "/", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An absent pick stands for a cancelled dialog and reaches FromDialog as std::nullopt.
    const auto chosen = c.chosen ? std::optional(fw::FolderItem(*c.chosen)) : std::nullopt;
    const auto outcome = TargetFolderChoice::FromDialog(chosen, "/Volumes/Disk/", c.emptyOnCancel);
    EXPECT_EQ(outcome.folder, c.folder);
    // None of these answers is flagged as unwritable.
    EXPECT_FALSE(outcome.unwritable);
  }
}

struct ChooserCase {
  const char* name;
  std::string labels;
  std::string startFolder;
  bool emptyOnCancel;
  std::optional<std::string> pick;  // none: cancel
  testsupport::SeenModal shown;
  std::string result;
};

TEST_F(TargetFolder, TheDialogShowsItsCaptionsAndGivesTheChosenFolder) {
  const std::string home = fw::SpecialFolder::UserHome().NativePath();
  // The home folder must exist, because the dialog opens there when the start folder is empty or
  // relative.
  fs::create_directories(Host(home));
  // Label 3 names the cancel button, 14 the title, 15 the action button.
  const std::string labels = "|||Not now|||||||||||Install where?|Use this";
  // The captions expected when no label gives one; the dialog opens on the start folder without
  // its trailing slash.
  const testsupport::SeenModal plain{"Find Directory", {"Select", "Cancel"}, "/Volumes/Disk"};
  const ChooserCase cases[] = {
      {"cancelled", "", "/Volumes/Disk/", true, std::nullopt, plain, ""},
      {"cancelled, the start folder kept", "", "/Volumes/Disk/", false, std::nullopt, plain, "/Volumes/Disk/"},
      {"a writable folder", "", "/Volumes/Disk/", true, "/Volumes/Disk/Apps", plain, "/Volumes/Disk/Apps"},
      {"the root", "", "/Volumes/Disk/", true, "/", plain, ""},
      {"labels", labels, "/Volumes/Disk", true, "/Volumes/Disk/Apps",
       {"Install where?", {"Use this", "Not now"}, "/Volumes/Disk"}, "/Volumes/Disk/Apps"},
      {"no start folder", "", "", true, std::nullopt, {"Find Directory", {"Select", "Cancel"}, home}, ""},
      {"a relative start folder", "", "Volumes/Disk/", false, std::nullopt,
       {"Find Directory", {"Select", "Cancel"}, home}, "Volumes/Disk/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty label text still yields one empty label, and the cases expect the default captions
    // in that case.
    Window().fLabels = LabelTable(c.labels);
    testsupport::ScriptedUser user;
    if (c.pick) {
      user.PickFolder(*c.pick);
    } else {
      user.CancelFolder();
    }
    EXPECT_EQ(Window().SelectTargetFolder(c.startFolder, c.emptyOnCancel), c.result);
    // The folder dialog must be the only window the user sees in every case.
    ASSERT_EQ(user.Seen().size(), 1u) << "a writable choice shows no message";
    EXPECT_EQ(user.Seen()[0].title, c.shown.title);
    EXPECT_EQ(user.Seen()[0].texts, c.shown.texts);
    EXPECT_EQ(user.Seen()[0].folder, c.shown.folder);
  }
}

// As a user who may not write there: exactly one message, and no folder.
TEST_F(TargetFolder, AFolderTheUserMayNotWriteGivesOneMessageAndNoFolder) {
  // With mode 0755 only the owner may write, so a user without privileges cannot write into the
  // picked folder.
  fs::permissions(root_.Path(), fs::perms(0755));
  for (const auto* folder : {"/Volumes", "/Volumes/Disk", "/Volumes/Disk/Apps"})
    fs::permissions(Host(folder), fs::perms(0755));
  struct Case {
    const char* name;
    std::vector<std::string> labels;
    std::string message;
  };
  const Case cases[] = {
      {"default", {}, "Cannot write to selected location."},
      {"label 0", {"No room for it here."}, "No room for it here."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window().fLabels = c.labels;
    MorvexWindow& window = Window();
    // The body runs as a user without privileges, and the test passes only when the body returns
    // true.
    EXPECT_TRUE(testsupport::AsUnprivilegedUser([&window, &c] {
      testsupport::ScriptedUser user;
      // After the folder pick, the scripted user presses OK on the message that follows.
      user.PickFolder("/Volumes/Disk/Apps").Press("OK");
      const std::string result = window.SelectTargetFolder("/Volumes/Disk/", true);
      // A refused folder gives the empty text, and the second window seen is the message. Its text
      // is label 0 when one is given, otherwise the default text, and OK is its only button.
      return result.empty() && user.Seen().size() == 2 &&
             user.Seen()[1].texts == std::vector<std::string>{c.message, "OK"};
    }));
  }
}

}  // namespace
