#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/Application.h"
#include "framework/Clipboard.h"
#include "framework/FolderItem.h"
#include "framework/Launch.h"
#include "framework/MsgBox.h"
#include "framework/Ticks.h"
#include "library/BundlePaths.h"
#include "library/Globals.h"
#include "library/PathTexts.h"
#include "library/PrefixText.h"
#include "library/TextHelpers.h"
#include "window/MorvexWindow.h"

namespace {

// The program's texts on the clipboard, letter case ignored.
constexpr std::string_view kWait = "VornelWait";
constexpr std::string_view kAbort = "VornelAbort:";
constexpr std::string_view kDone = "VornelDone:";

// Ticks from the program's start to the first look at the clipboard, then between looks.
constexpr int64_t kFirstReadAfter = 180;
constexpr int64_t kNextReadAfter = 60;

// Waits until more than `ticks` ticks have passed since `start`, sleeping in short slices.
void WaitPast(int64_t start, int64_t ticks) {
  while (fw::Ticks() - start <= ticks) {
    fw::YieldToOtherThreads();
    fw::PauseBriefly();
  }
}

std::string ReadAfter(const fw::Clipboard& clipboard, int64_t ticks) {
  WaitPast(fw::Ticks(), ticks);
  return clipboard.Text();
}

std::optional<fw::FolderItem> ExecutableFile() {
  const fw::Application* app = fw::TheApplication();
  return app != nullptr ? app->ExecutableFile() : std::nullopt;
}

}  // namespace

bool MorvexWindow::DoExecuteBefore() {
  if (fExecuteBeforeName.empty()) return true;
  fw::Clipboard().SetText("");
  SetVisible(false);

  bool result = true;
  std::optional<fw::FolderItem> program;
  if (SpecialPath(fExecuteBeforeName)) {
    if (const auto item = GlobalsLm::MyGetFolderItem(fExecuteBeforeName); item && item->Exists()) program = item;
  } else if (const auto resources = BundlePaths::ResourcesFolderOf(ExecutableFile())) {
    // A bare name is handed over even when nothing of that name is there.
    program = resources->Child(fExecuteBeforeName);
  }
  if (program) {
    fw::Launch(*program);
    result = CommunicateWithExecuteBefore();
  }

  SetVisible(true);
  return result;
}

bool MorvexWindow::CommunicateWithExecuteBefore() {
  const fw::Clipboard clipboard;
  bool result = true;
  // The first text only tells whether the program takes part; what counts is the text that
  // ends the waiting.
  if (!ReadAfter(clipboard, kFirstReadAfter).empty()) {
    std::string text;
    do {
      text = ReadAfter(clipboard, kNextReadAfter);
      fw::YieldToOtherThreads();
    } while (ViewConst::NonCaseMatch(text, kWait));

    if (const auto message = TextAfterPrefix(kAbort, text)) {
      if (!message->empty()) fw::MsgBox(*message);
      result = false;
    } else if (const auto doneMessage = TextAfterPrefix(kDone, text); doneMessage && !doneMessage->empty()) {
      fw::MsgBox(*doneMessage);
    }
  }
  if (result) {
    Show();
    MyProcessToTop();
  }
  return result;
}
