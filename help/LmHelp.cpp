/*
 * Implements LmHelp on top of SentrelController: the four overrides only forward to the base
 * class, dialogs keep a stack of help topics in fDialogHelpQueue with fDialogHelpTopic as its
 * depth, and the runtime folder is worked out from the executable's path. DialogStart and
 * DialogEnd are meant to come in pairs, each restoring what the matching start replaced.
 */
#include "help/LmHelp.h"

#include "framework/ui/Application.h"
#include "framework/ui/Desktop.h"
#include "library/Globals.h"
#include "library/PathTexts.h"
#include "library/TextHelpers.h"
#include "library/Utf8.h"

namespace {

// The text before the character position `position` (1-based); empty when the position is 0,
// that is when what was looked for does not occur.
std::string TextBefore(const std::string& text, int64_t position) {
  // The 1-based character position becomes a byte offset: in "/Apps/X.app/Contents/MacOS/",
  // "Contents" is at 13, so the 12 characters "/Apps/X.app/" are kept.
  if (position < 1) return std::string();
  return text.substr(0, utf8::ByteOffset(text, static_cast<size_t>(position - 1)));
}

}  // namespace

void LmHelp::Init(std::string viewerPath, const std::string& helpFilePath, const std::string& topic) {
  SentrelController::Init(std::move(viewerPath), helpFilePath, topic);
}

void LmHelp::Idle() { SentrelController::Idle(); }

bool LmHelp::MenuHelp(const std::string& topic) { return SentrelController::MenuHelp(topic); }

void LmHelp::ShowHelpFileAndTopic(const std::string& helpFilePath, const std::string& topic) {
  SentrelController::ShowHelpFileAndTopic(helpFilePath, topic);
}

void LmHelp::DialogStart(const std::string& topic) {
  // At depth 0 the topic current before any dialog is saved, so the outermost DialogEnd can
  // restore it.
  if (fDialogHelpTopic == 0) fDialogHelpQueue[0] = SentrelController::GetTopic();
  // Past kMaxDepth the depth stays at 20 and the topic is made current without being stored.
  if (fDialogHelpTopic < kMaxDepth) fDialogHelpQueue[static_cast<size_t>(++fDialogHelpTopic)] = topic;
  SetTopic(topic);
}

void LmHelp::Show(const std::string& topic) {
  SentrelController::SetTopic(topic);
  SentrelController::ShowTopic();
}

void LmHelp::DialogEnd() {
  if (fDialogHelpTopic < 1) {
    fw::Beep();
    return;
  }
  // The depth is lowered first, so depth 2 restores entry 1 (the outer dialog's topic) and depth 1
  // restores entry 0.
  SetTopic(fDialogHelpQueue[static_cast<size_t>(--fDialogHelpTopic)]);
}

void LmHelp::SetSentrelRuntimeFolderPath() {
  const std::string executable = ViewConst::MyAbsolutePath(fw::Application::ExecutableFile());
  const std::string folder = ViewConst::ExtractFilePath(executable);
  // When the folder has no "Contents", TextBefore gives an empty text and the candidate is the
  // relative "Contents/Data".
  ViewConst::SentrelRuntimeFolderPath = TextBefore(folder, ViewConst::Pos("Contents", folder)) + "Contents/Data";
  if (ViewConst::FileExists(ViewConst::SentrelRuntimeFolderPath)) {
    ViewConst::SentrelRuntimeFolderPath += ViewConst::GetPathSeparator();
    return;
  }
  // The folder beside a bundle named like its executable.
  const std::string bundleStem = ViewConst::ChangeFileExt(ViewConst::ExtractFileName(executable), ".");
  // The literal "Data/" already ends in a separator, so this branch adds none.
  ViewConst::SentrelRuntimeFolderPath = TextBefore(executable, ViewConst::Pos(bundleStem, executable)) + "Data/";
}
