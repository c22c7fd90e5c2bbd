#pragma once
// Test hooks of the platform layer. Production code never includes this header.
//
// Each module that keeps process-wide state registers, in its own .cpp, how that state returns to
// the one every test starts from; the test main calls ResetAll() around each test. A new module
// adds its own registration and never touches the test main:
//
//   namespace { const fw::testhooks::OnReset kReset([] { ... }); }
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fw {

namespace testhooks {
// Runs every registered reset, in no particular order: a reset touches only its own module.
void ResetAll();
// Registers a reset at static initialisation.
struct OnReset {
  explicit OnReset(std::function<void()> reset);
};
}  // namespace testhooks

// Application (reset: no quit requested, and no executable file).
// The executable a test pretends to run: a system path text, or none.
void SetExecutableFileForTests(std::optional<std::string> systemPath);
void ResetQuitForTests();

// Desktop (reset: recording, nothing recorded). While recording, ShowURL, OpenWithDefaultHandler,
// BringProcessToFront and Beep only note what they were asked, and which windows would be raised.
struct DesktopRecord {
  std::vector<std::string> openedURLs;
  std::vector<std::string> openedDocuments;  // path texts in the installer's view
  int frontRequests = 0;
  int beeps = 0;
  std::vector<std::string> broughtToFront;  // titles of the windows raised and activated, in order
};
void RecordDesktopForTests(bool record);
DesktopRecord& RecordedDesktop();

// Ticks (reset: the real clock). Ticks() answers `ticks`, and every PauseBriefly() calls `pause`
// instead of sleeping (the test advances its clock there). Empty functions restore the real clock.
void SetTestClock(std::function<int64_t()> ticks, std::function<void()> pause);

// System queries (reset: the machine's own answers, no emulated version set in process).
// A fixed answer for a selector, or std::nullopt to make its query fail.
void SetGestaltAnswerForTests(const std::string& selector, std::optional<int64_t> answer);
void ResetSystemQueriesForTests();

// HTTP socket (reset: only the system's certificates are trusted, bodies up to
// HTTPSocket::kMaxBodyBytes). Trusts a PEM certificate besides the system's, for a test that runs
// its own TLS server; sets the largest body held, past which a request fails.
void TrustCertificateForTests(const std::string& pem);
void SetMaxBodyBytesForTests(uint64_t bytes);

// Shell (reset: recording, nothing recorded). While recording, every argument list run is kept
// (standard input never is) and no disc is ejected.
void RecordShellForTests(bool record);
std::vector<std::vector<std::string>>& RecordedShellCommands();

// Keyboard (reset: every key up). Tests press and release keys through the application's events.

// Zip handler (reset: every unpacking finished, none slowed). `beforePlacing` runs in each unpacking
// from then on (on the worker of one that fw::ZipHandler::Open starts), after the expansion and
// before the result is moved into place: a test holds the unpacking there to make it slow.
void SlowZipHandlerForTests(std::function<void()> beforePlacing);

// File trees (reset: no hook). `beforeRemoving` runs in fw::RemoveTree once the item at the path has
// been examined and before anything is removed: a test exchanges the item there.
void BeforeRemovingTreeForTests(std::function<void()> beforeRemoving);

// Leftovers (reset: no hooks, the machine's clock, the file system's own kind, signs kept at creation,
// no file system's probed answer kept). `afterMaking` runs in
// fw::MakeMarked (the zip handler's staging folder, the split join's working file) once the new item
// bears its name and before it is opened and marked as in use, with that name: a test exchanges the
// item there, or runs another run's clean-up of leftovers.
void AfterMakingForTests(std::function<void(const std::string& name)> afterMaking);
// `seconds` answers the second a making starts in (fw::MakeMarked), read from this machine's clock
// otherwise; `kind` is taken for the kind (statfs f_type) of the file system of every item made, asked
// of the system otherwise: a test sets the clock ahead of the file system's, or takes a local file
// system for a file server's share. An empty function and none restore them.
void SetMakingClockForTests(std::function<int64_t()> seconds);
void SetFileSystemKindForTests(std::optional<int64_t> kind);
// Every new file (`files`), or folder (`folders`), that fw::MakeMarked or its probes of the file system
// make loses the sticky bit right after its creation (an fchmod of the new item), as on a file system
// that keeps none at creation (exFAT, NTFS, bindfs).
void DropSignAtCreationForTests(bool files, bool folders);
// `afterProbe` runs once a folder probe of the file system (made where a new folder shows no sign)
// bears its name and before it is opened again, with that name: a test exchanges the probe there.
void AfterFolderProbeMadeForTests(std::function<void(const std::string& name)> afterProbe);

// Recorded moves (reset: no hook). `moment` runs in each move of an item of the installer's to or
// from one of its names (fw::MoveAndRecord, fw::PutBackSetAside), with the name the item leaves: once
// the move's record is written and before the rename (Recorded), once a put-back found the item under
// that name and before the rename (Checked), and once the item is renamed and before its record is
// written again or dropped (Moved): a test kills a run there, or exchanges the item.
enum class RecordedMoveMoment { Recorded, Checked, Moved };
void AroundRecordedMoveForTests(std::function<void(RecordedMoveMoment moment, const std::string& name)> moment);

// Exclusive moves (reset: the flag taken, no hook). While `error` is set, every rename with a flag that
// fw::ExclusiveMoveAt makes fails with it before reaching the system, as on a file system that takes
// no rename flags. `betweenLookAndRename` then runs in each move that found the name free, with that
// name, before the plain rename: a test puts an item there.
void RefuseRenameFlagsForTests(std::optional<int> error,
                               std::function<void(const std::string& name)> betweenLookAndRename = {});

// Held folders (reset: none hidden). The item `name` is left out of every listing that
// fw::HeldFolder::MoveContentsInto makes of the folder it moves from, as a file system serving a
// stale listing leaves an item out: a test sees what the merge makes of an item it never met.
void HideFromMergeListingForTests(std::optional<std::string> name);

// Item records (reset: no hook). `around` runs in each sweep of the records that a new record starts
// (fw::ItemRecords::Record), with true just before the records folder is listed and with false just
// after: a test takes the descriptors away for the listing alone.
void AroundRecordsListingForTests(std::function<void(bool before)> around);

// Launch (reset: no hook, nothing started remembered). `beforeLaunching` runs at the start of each
// fw::Launch with the item's path text in the installer's view: a test sees what stood at that moment.
void BeforeLaunchingForTests(std::function<void(const std::string&)> beforeLaunching);

// Apple event listener (reset: no hook). `beforePolling` runs before each wait on the sockets in
// fw::AppleEventListener::Receive, told whether the listening socket is among them: a test counts
// the waits.
void WatchEventPollsForTests(std::function<void(bool listening)> beforePolling);

// Host root (reset: "/"): fw::HostRoot::Set. Shared windows (reset: none): fw::DestroyImplicitInstances.

}  // namespace fw
