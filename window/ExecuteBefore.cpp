#include <cstdint>
#include <optional>
#include <string>

#include "framework/base/Ticks.h"
#include "framework/files/FolderItem.h"
#include "framework/ui/Application.h"
#include "framework/ui/Clipboard.h"
#include "framework/ui/Launch.h"
#include "framework/ui/MsgBox.h"
#include "install/ClipboardProtocol.h"
#include "library/BundlePaths.h"
#include "library/Globals.h"
#include "library/PathTexts.h"
#include "window/MorvexWindow.h"

namespace {

// Ticks from the program's start to the first look at the clipboard, then between looks.
constexpr int64_t kFirstReadAfter = 180;
constexpr int64_t kNextReadAfter = 60;

std::string ReadAfter(const fw::Clipboard& clipboard, int64_t ticks) {
  fw::WaitPast(fw::Ticks(), ticks);
  return clipboard.Text();
}

}  // namespace

bool MorvexWindow::DoExecuteBefore() {
  if (fExecuteBeforeName.empty()) return true;
  if (!fw::Clipboard().SetText("")) {
    // A clipboard other users may write could stop or steer the installation.
    fw::MsgBox(CustomLabel("Installation Failed", Label(13)));
    return false;
  }
  SetVisible(false);

  bool result = true;
  std::optional<fw::FolderItem> program;
  if (SpecialPath(fExecuteBeforeName)) {
    if (const auto item = GlobalsLm::MyGetFolderItem(fExecuteBeforeName); item && item->Exists()) program = item;
  } else if (const auto resources = BundlePaths::ResourcesFolderOf(fw::Application::ExecutableFile())) {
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
    ClipboardProtocol::Reply reply;
    do {
      reply = ClipboardProtocol::Read(ReadAfter(clipboard, kNextReadAfter));
      fw::YieldToOtherThreads();
    } while (reply.request == ClipboardProtocol::Request::Wait);

    const bool stop = reply.request == ClipboardProtocol::Request::Abort;
    if ((stop || reply.request == ClipboardProtocol::Request::Done) && !reply.message.empty())
      fw::MsgBox(reply.message);
    if (stop) result = false;
  }
  if (result) {
    Show();
    MyProcessToTop();
  }
  return result;
}
