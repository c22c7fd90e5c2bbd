#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "choices/PickInstall.h"
#include "framework/files/FileIdentity.h"
#include "framework/files/FolderItem.h"
#include "framework/files/TargetLock.h"
#include "framework/ui/Canvas.h"
#include "framework/ui/Label.h"
#include "framework/ui/MenuBar.h"
#include "framework/ui/ProgressBar.h"
#include "framework/ui/PushButton.h"
#include "framework/ui/Window.h"
#include "install/PayloadStep.h"
#include "setup/InstallSettings.h"

// The installer's one main window. It owns the install settings; the install engine and the
// choices subsystem are its methods and share them directly.
class MorvexWindow : public fw::Window, public InstallSettings {
 public:
  MorvexWindow();

  // The application's one main window, made on first use.
  static MorvexWindow& Instance();

  // Window building.
  void Layout();
  void CreateControls();
  void _CreateControls0();

  // Controls.
  fw::PushButton& QuitBtn() const { return ControlAs<fw::PushButton>("QuitBtn"); }
  fw::PushButton& InstallBtn() const { return ControlAs<fw::PushButton>("InstallBtn"); }
  fw::Label& MessageLabel() const { return ControlAs<fw::Label>("MessageLabel"); }
  fw::ProgressBar& ProgressBar1() const { return ControlAs<fw::ProgressBar>("ProgressBar1"); }
  fw::Label& URLLabel() const { return ControlAs<fw::Label>("URLLabel"); }
  fw::Canvas& PictureCanvas() const { return ControlAs<fw::Canvas>("PictureCanvas"); }
  fw::Canvas& LogoCanvas() const { return ControlAs<fw::Canvas>("LogoCanvas"); }
  fw::Label& CopyrightLabel() const { return ControlAs<fw::Label>("CopyrightLabel"); }
  fw::PushButton& InfoBtn() const { return ControlAs<fw::PushButton>("InfoBtn"); }

  // Control handlers.
  void QuitBtn_Action(fw::PushButton& sender);
  void InstallBtn_Action(fw::PushButton& sender);
  bool URLLabel_MouseDown(fw::Label& sender, int64_t x, int64_t y);
  void InfoBtn_Action(fw::PushButton& sender);

  // Menu items, looked up by name through the window's menu bar.
  fw::MenuItem* EditMenu() const { return MenuItemNamed("EditMenu"); }
  fw::MenuItem* EditSelectAll() const { return MenuItemNamed("EditSelectAll"); }
  fw::MenuItem* UntitledMenu0() const { return MenuItemNamed("UntitledMenu0"); }
  fw::MenuItem* EditClear() const { return MenuItemNamed("EditClear"); }
  fw::MenuItem* EditPaste() const { return MenuItemNamed("EditPaste"); }
  fw::MenuItem* EditCopy() const { return MenuItemNamed("EditCopy"); }
  fw::MenuItem* EditCut() const { return MenuItemNamed("EditCut"); }
  fw::MenuItem* UntitledMenu1() const { return MenuItemNamed("UntitledMenu1"); }
  fw::MenuItem* EditUndo() const { return MenuItemNamed("EditUndo"); }
  fw::MenuItem* FileMenu() const { return MenuItemNamed("FileMenu"); }
  fw::QuitMenuItem* FileQuit() const { return dynamic_cast<fw::QuitMenuItem*>(MenuItemNamed("FileQuit")); }

  // Start-up.
  void Event_Open() override;

  // The installer's working methods.
  void ExpandFolder();
  void ZipFileProcess(const std::string& archivePath, const fw::FolderItem& archive);
  bool ReadData();
  void DoStartup();
  void OKBtnClicked();
  std::string CustomLabel(const std::string& defaultText, const std::string& customText) const;
  void InfoBtnClicked();
  std::string SelectTargetFolder(const std::string& startFolder, bool emptyOnCancel);
  bool DoExecuteBefore();
  void CombineSplitSetup(const std::string& firstPartPath, const std::string& archivePath);
  void CombineSplitSetupX(const std::string& firstPartPath, const std::string& archivePath);
  bool RelocateInstaller(const std::string& firstPartPath);
  bool RunningRelocatedInstaller();
  // A relocated copy of a split setup, handed over by the installer that made it.
  bool RunningAsRelocatedCopy();
  // The folder the relocated copy's hand-over names; none when it is missing or may not be
  // trusted (SplitSetup::ReadHandOver).
  std::optional<std::string> RelocatedSourceFolder();
  // Removes the relocated copy's numbered folder as the copy ends (SplitSetup::RemoveCopy).
  void RemoveRelocatedCopy();
  void EjectCD();
  bool SourceFolderIsCD(const std::string& folderPath);
  bool CheckAdminAccount();
  void ApplyInstallationPatch();
  void ApplyPatchFolder(const fw::FolderItem& folder, const std::string& fromRoot, const std::string& toRoot);
  void ZipFileDelete(const PayloadStep::Attempt& attempt, const std::optional<fw::FolderItem>& program);
  void ShowInstallinProgress();
  bool SelectChoiceAndOptions(std::string& choice, std::string& options);
  void ExpandChoiceAndOptions(const std::string& choice, const std::string& options);
  bool CheckMinOSorRAM();
  bool DownloadURL(const std::string& url, const std::string& archiveName, PickInstall::Destination& destination);
  std::string ReadPlainOrHtmlText(const std::string& text);
  void PostInstallCopy();
  bool SpecialPath(std::string& path);
  bool CommunicateWithExecuteBefore();
  void PreInstallCopy();

  // Set once this installer has relocated itself: the copy installs, this process does not.
  bool fRelocationUndertaken = false;
  // Taken by the payload step once the target is known, held until the install run ends.
  std::optional<fw::TargetLock> fTargetLock;
  // The folder the payload step left under fTargetFolder, as it left it; none when it left none. The
  // choice and option expansion goes into that folder only.
  std::optional<fw::FileIdentity> fTargetItem;

 private:
  fw::MenuItem* MenuItemNamed(const std::string& name) const;
};
