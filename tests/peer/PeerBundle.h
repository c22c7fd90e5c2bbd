#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tools/BundleWriter.h"

// Bundles whose program is the peer (Peer.cpp), for tests that need a real second process.
namespace peer {

// Writes "<folder>/<name>.app" with the peer as its program "Contents/MacOS/<program>"
// (<name> when not given) and the script lines as its "peer.script".
BundleWriter::WrittenBundle WriteBundle(const std::filesystem::path& folder, const std::string& name,
                                        const std::vector<std::string>& script, const std::string& program = "");

// Waits until the peer started from `bundle` has ended; false when it has not within a bound
// far beyond any script's own sleeps.
bool WaitUntilFinished(const BundleWriter::WrittenBundle& bundle);

// The peer program itself: it runs the "peer.script" in the folder "../Resources" beside it.
std::filesystem::path Program();

// What the script's "save <file>" wrote.
std::string Saved(const BundleWriter::WrittenBundle& bundle, const std::string& file);

}  // namespace peer
