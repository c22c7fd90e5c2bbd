#pragma once
#include <string>

// A folder copied into the Applications folder as an application bundle is copied out and
// back, so that the system meets it as a newly written bundle. The copy goes through a folder
// only this user may enter, never through a folder other users can write.
namespace ApplicationRelay {

// Whether a copy to `destination` is relayed: it begins with "/Applications" and holds ".app",
// letter case ignored.
bool Wanted(const std::string& destination);

enum class Outcome {
  Relayed,     // the destination was written back whole
  Untouched,   // no relay: the destination stays as it was
  Incomplete,  // the destination was removed and its copy back failed
};

struct Result {
  Outcome outcome = Outcome::Untouched;
  // Incomplete: the private folder that holds the only whole copy, kept for the user.
  std::string keptFolder;
};

// Copies the folder at `destination` into a new private folder inside the user's temporary
// folder, removes the destination, waits a second, copies it back and removes the private
// folder, then waits a second. The destination is removed only once its copy is complete; when
// that copy fails, or the temporary folder is not the user's alone, or no private folder can be
// made, the destination stays as it was. When the copy back fails, the private folder stays:
// nothing ever removes a relay folder but the relay that made it.
Result Relay(std::string destination);

}  // namespace ApplicationRelay
