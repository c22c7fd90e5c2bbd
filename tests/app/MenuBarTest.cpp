#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include "app/App.h"
#include "app/MenuBar1.h"
#include "framework/Application.h"
#include "window/MorvexWindow.h"

namespace {

TEST(MenuBar, OneSharedBarForTheApplicationAndTheWindow) {
  App& app = App::Instance();
  MorvexWindow& window = MorvexWindow::Instance();
  EXPECT_EQ(app.GetMenuBar(), &MenuBar1::Instance());
  EXPECT_EQ(window.GetMenuBar(), &MenuBar1::Instance());
}

TEST(MenuBar, MenusAndItemsInOrder) {
  struct Item {
    const char* name;
    const char* caption;
    const char* shortcut;
  };
  const Item file[] = {{"FileQuit", "&Quit", "Cmd+Q"}};
  const Item edit[] = {{"EditUndo", "&Undo", "Cmd+Z"},     {"UntitledMenu1", "-", ""},
                       {"EditCut", "Cu&t", "Cmd+X"},       {"EditCopy", "&Copy", "Cmd+C"},
                       {"EditPaste", "&Paste", "Cmd+V"},   {"EditClear", "&Delete", ""},
                       {"UntitledMenu0", "-", ""},         {"EditSelectAll", "Select &All", "Cmd+A"}};
  const auto& menus = MenuBar1::Instance().Menus();
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0]->Name(), "FileMenu");
  EXPECT_EQ(menus[0]->Caption(), "&File");
  EXPECT_EQ(menus[1]->Name(), "EditMenu");
  EXPECT_EQ(menus[1]->Caption(), "&Edit");
  auto check = [](const fw::MenuItem& menu, const auto& expected) {
    ASSERT_EQ(menu.Items().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
      SCOPED_TRACE(expected[i].name);
      EXPECT_EQ(menu.Items()[i]->Name(), expected[i].name);
      EXPECT_EQ(menu.Items()[i]->Caption(), expected[i].caption);
      EXPECT_EQ(menu.Items()[i]->Shortcut(), expected[i].shortcut);
    }
  };
  check(*menus[0], file);
  check(*menus[1], edit);
  EXPECT_NE(MorvexWindow::Instance().FileQuit(), nullptr);
  EXPECT_EQ(MorvexWindow::Instance().EditClear()->Action()->shortcut(), QKeySequence());
}

TEST(MenuBar, CtrlQQuitsWithStatusZero) {
  MorvexWindow& window = MorvexWindow::Instance();
  EXPECT_EQ(window.FileQuit()->Action()->shortcut(), QKeySequence("Ctrl+Q"));
  window.FileQuit()->Action()->trigger();
  EXPECT_TRUE(fw::QuitRequested());
  EXPECT_EQ(fw::QuitCode(), 0);
}

}  // namespace
