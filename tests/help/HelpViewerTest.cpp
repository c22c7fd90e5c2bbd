// The client against a real second process that plays the help viewer, opened through the real
// launch as "Sentrel.app" beside the application, on the real clock.
#include <gtest/gtest.h>

#include <string>

#include "framework/system/AppleEventFrame.h"
#include "help/LmHelp.h"
#include "tests/help/HelpTest.h"
#include "tests/peer/PeerBundle.h"
#include "tests/support/EventReceiver.h"

namespace {

class HelpViewer : public helptest::HelpTest {
 protected:
  BundleWriter::WrittenBundle Viewer(const std::string& mode) {
    Make({"/Apps/Help.help"});
    return peer::WriteBundle(root_.Path() / "Apps", "Sentrel", {"viewer " + mode});
  }
};

TEST_F(HelpViewer, OpensTheViewerShowsATopicAndMakesItQuit) {
  const auto viewer = Viewer("ack");
  LmHelp help;
  help.Init("Sentrel", "/Apps/Help.help", "intro");
  help.ShowTopic();
  // A quit command in a frame cut short is dropped: the viewer keeps running.
  const auto quit = fw::EncodeAppleEventFrame({"Help", "CMDS", 60, {{"----", "SentrelWindow:Quit"}}});
  ASSERT_TRUE(quit);
  EXPECT_EQ(testsupport::SendRawBytes("wvtk", quit->substr(0, quit->size() - 1)), std::nullopt);
  help.Quit();

  ASSERT_TRUE(peer::WaitUntilFinished(viewer));
  EXPECT_EQ(peer::Saved(viewer, "events.log"),
            "Help TPID Macintosh HD:Apps:Help.help/intro\n"
            "Help CMDS SentrelWindow:Quit\n");
}

TEST_F(HelpViewer, AViewerThatNeverAnswersHoldsTheClientOnlyUntilTheTimeOut) {
  const auto viewer = Viewer("noack");
  LmHelp help;
  help.Init("Sentrel", "Help.help", "");
  help.ShowTopic();  // returns once the open event's ten seconds have passed
  help.Quit();       // returns when the viewer ends without answering
  ASSERT_TRUE(peer::WaitUntilFinished(viewer));
  EXPECT_EQ(peer::Saved(viewer, "events.log"),
            "Help TPID Help.help\n"
            "Help CMDS SentrelWindow:Quit\n");
}

}  // namespace
