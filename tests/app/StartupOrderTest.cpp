/*
 * Checks that App is one instance registered as the framework's application with version 1.0.0,
 * and that Run calls the window-opening callback once, with the library globals already set, then
 * returns the quit code the callback gave.
 */
#include <gtest/gtest.h>

#include "app/App.h"
#include "library/Globals.h"

namespace {

TEST(Startup, TheApplicationOpensOnceBeforeTheDefaultWindowWithTheLibraryReady) {
  App& app = App::Instance();
  EXPECT_EQ(&app, &App::Instance());
  EXPECT_EQ(fw::TheApplication(), &app);
  EXPECT_EQ(app.Version(), "1.0.0");

  int windowsOpened = 0;
  std::string lineBreakThen;
  bool ignoreTranslocationThen = false;
  const int code = app.Run([&] {
    ++windowsOpened;
    lineBreakThen = ViewConst::gLineBreak;
    ignoreTranslocationThen = ViewConst::gIgnoreTranslocationError;
    fw::Quit(0);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(windowsOpened, 1);
  EXPECT_EQ(lineBreakThen, "\n");
  EXPECT_TRUE(ignoreTranslocationThen);
  EXPECT_NE(ViewConst::gRandom, nullptr);
}

}  // namespace
