/*
 * Checks the help client's stack of dialog topics, its Show call and where it finds its runtime
 * folder. Play drives one client through listed steps and checks the topic and beeps after each
 * one. The fixture tests build items under the temporary root and use RecordingHelp, so a launch
 * is only recorded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/TestHooks.h"
#include "help/LmHelp.h"
#include "library/Globals.h"
#include "tests/help/HelpTest.h"

namespace {

using helptest::HelpTest;

// One step of a dialog nesting: the topic current after it and the beeps so far.
struct Step {
  enum { kStart, kEnd, kSet } op;
  std::string topic;  // the dialog's topic for kStart and kSet
  std::string current;
  // The recorded desktop's beep count, which adds up over the whole test.
  int beeps;
};

// Runs the steps in order and checks both values after each one, naming the step's index on
// failure.
void Play(LmHelp& help, const std::vector<Step>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    if (step.op == Step::kStart) help.DialogStart(step.topic);
    if (step.op == Step::kEnd) help.DialogEnd();
    if (step.op == Step::kSet) help.SetTopic(step.topic);
    EXPECT_EQ(help.GetTopic(), step.current) << "after step " << i;
    EXPECT_EQ(fw::RecordedDesktop().beeps, step.beeps) << "after step " << i;
  }
}

// Main, A, B and two ends walk back to Main. The third and fourth ends find nothing saved, leave
// Main current and add one beep each.
TEST(DialogTopics, NestedDialogsGiveThePreviousTopicBackAndAnUnmatchedEndBeeps) {
  LmHelp help;
  Play(help, {{Step::kSet, "Main", "Main", 0},
             {Step::kStart, "A", "A", 0},
             {Step::kStart, "B", "B", 0},
             {Step::kEnd, "", "A", 0},
             {Step::kEnd, "", "Main", 0},
             {Step::kEnd, "", "Main", 1},
             {Step::kEnd, "", "Main", 2}});
}

// The second outermost dialog returns to Other, not Main, so the topic to go back to is taken when
// that dialog starts.
TEST(DialogTopics, AnOutermostDialogSavesTheTopicCurrentWhenItOpens) {
  LmHelp help;
  Play(help, {{Step::kSet, "Main", "Main", 0},
             {Step::kStart, "A", "A", 0},
             {Step::kEnd, "", "Main", 0},
             {Step::kSet, "Other", "Other", 0},
             {Step::kStart, "B", "B", 0},
             {Step::kEnd, "", "Other", 0}});
}

TEST(DialogTopics, TwentyLevelsAreRecordedAndDeeperTopicsOnlyMadeCurrent) {
  LmHelp help;
  std::vector<Step> steps = {{Step::kSet, "Main", "Main", 0}};
  for (int depth = 1; depth <= 21; ++depth) {
    const std::string topic = "T" + std::to_string(depth);
    steps.push_back({Step::kStart, topic, topic, 0});
  }
  // The twenty-first was not recorded, so the first end goes back to depth 19.
  for (int depth = 19; depth >= 1; --depth) steps.push_back({Step::kEnd, "", "T" + std::to_string(depth), 0});
  // The twentieth end pops what the first start saved. The next end finds nothing left and beeps.
  steps.push_back({Step::kEnd, "", "Main", 0});
  steps.push_back({Step::kEnd, "", "Main", 1});
  Play(help, steps);
}

// "Sentrel" becomes "Sentrel.app" and is found in the executable's folder "/Apps/", so that bundle
// is launched.
TEST_F(HelpTest, ShowMakesTheTopicCurrentAndShowsIt) {
  Make({"/Apps/Sentrel.app", "/Apps/Help.help"});
  helptest::RecordingHelp help;
  help.Init("Sentrel", "Help.help", "main");
  help.Show("shown");
  EXPECT_EQ(help.GetTopic(), "shown");
  EXPECT_EQ(help.launched, std::vector<std::string>{"/Apps/Sentrel.app"});
}

struct RuntimeCase {
  std::optional<std::string> executable;
  std::vector<std::string> existing;
  std::string runtimeFolder;
};

// Each case empties the root and makes only its listed items. With the fixture's executable, the
// first case finds "Contents/Data/" inside Setup.app; without it, the second falls back to "Data/"
// in "/Apps/", which holds the bundle.
TEST_F(HelpTest, TheRuntimeFolderIsDataInTheBundleOrElseBesideIt) {
  const std::string inBackup = "/Users/u/Contents Backup/Setup.app/Contents/MacOS/Setup";
  const RuntimeCase cases[] = {
      {helptest::kExecutable, {"/Apps/Setup.app/Contents/Data/"}, "/Apps/Setup.app/Contents/Data/"},
      {helptest::kExecutable, {}, "/Apps/Data/"},
      // The first "Contents" is the one in the folder's own name.
      {inBackup, {"/Users/u/Contents/Data/"}, "/Users/u/Contents/Data/"},
      {inBackup, {"/Users/u/Contents Backup/Setup.app/Contents/Data/"}, "/Users/u/Contents Backup/Data/"},
      // An executable outside a bundle named like it: nothing is found before, so the folder is
      // "Data" beside the application.
      {"/opt/tool", {}, "Data/"},
      {std::nullopt, {}, "Data/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.executable.value_or("no executable") + " -> " + c.runtimeFolder);
    for (const auto& entry : std::filesystem::directory_iterator(root_.Path())) std::filesystem::remove_all(entry);
    fw::SetExecutableFileForTests(c.executable);
    Make(c.existing);
    LmHelp help;
    help.SetSentrelRuntimeFolderPath();
    EXPECT_EQ(ViewConst::SentrelRuntimeFolderPath, c.runtimeFolder);
  }
}

// The folder found here prefixes both bare names in Init.
TEST_F(HelpTest, InitTakesTheViewerAndHelpFileFromTheRuntimeFolderFound) {
  Make({"/Apps/Setup.app/Contents/Data/Sentrel.app", "/Apps/Setup.app/Contents/Data/Help.help"});
  helptest::RecordingHelp help;
  help.SetSentrelRuntimeFolderPath();
  help.Init("Sentrel", "Help.help", "intro");
  help.ShowTopic();
  EXPECT_EQ(help.launched, std::vector<std::string>{"/Apps/Setup.app/Contents/Data/Sentrel.app"});
  EXPECT_EQ(help.fHelpFilePath, "/Apps/Setup.app/Contents/Data/Help.help");
}

}  // namespace
