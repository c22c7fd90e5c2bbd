#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "help/SentrelController.h"

// The help-viewer client of an application with nested modal dialogs: each dialog makes its
// own topic current while it is open and gives the previous one back when it closes. It also
// finds the runtime folder in which the viewer and the help document are looked for.
class LmHelp : public SentrelController {
 public:
  void Init(std::string viewerPath, const std::string& helpFilePath, const std::string& topic) override;
  void Idle() override;
  bool MenuHelp(const std::string& topic) override;
  void ShowHelpFileAndTopic(const std::string& helpFilePath, const std::string& topic) override;

  // A dialog opens: its topic becomes current; the one it replaces is kept for DialogEnd.
  virtual void DialogStart(const std::string& topic);
  // Makes the topic current and shows it.
  virtual void Show(const std::string& topic);
  // A dialog closes: the topic that was current before it becomes current again. Beeps when
  // no dialog is open.
  virtual void DialogEnd();
  // Sets ViewConst::SentrelRuntimeFolderPath from the running executable: the folder "Data"
  // in the bundle's "Contents" when it exists, else the folder "Data" beside the bundle.
  virtual void SetSentrelRuntimeFolderPath();

 private:
  static constexpr int64_t kMaxDepth = 20;
  // Entry 0: the topic current when the outermost dialog opened; 1 to 20: the dialogs' topics.
  std::array<std::string, kMaxDepth + 1> fDialogHelpQueue;
  int64_t fDialogHelpTopic = 0;  // the depth
};
