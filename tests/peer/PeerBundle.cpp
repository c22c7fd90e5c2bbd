/*
 * Builds app bundles whose program is the peer and reads back what a peer left in the bundle's
 * Resources folder. A test writes a bundle with WriteBundle, starts it, waits with
 * WaitUntilFinished for the marker file the peer creates after its last step, and then reads
 * results with Saved.
 */
#include "tests/peer/PeerBundle.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace peer {

BundleWriter::WrittenBundle WriteBundle(const std::filesystem::path& folder, const std::string& name,
                                        const std::vector<std::string>& script, const std::string& program) {
  BundleWriter::BundleContents contents;
  contents.appName = name;
  contents.executable = VORNEL_PEER_PROGRAM;
  // With no program name given, the program takes the bundle's name.
  contents.executableName = program.empty() ? name : program;
  std::string lines;
  // Each step ends in a newline so that the peer's line-by-line reading gets every step, the last
  // one included.
  for (const auto& line : script) lines += line + "\n";
  contents.extraFiles.push_back({"peer.script", lines, {}});
  std::filesystem::create_directories(folder);
  BundleWriter::WrittenBundle written;
  std::string error;
  // A failed write throws with the writer's error, so a test cannot go on with a half-made bundle.
  if (!BundleWriter::Write(contents, folder, written, error)) throw std::runtime_error("peer bundle: " + error);
  return written;
}

std::filesystem::path Program() { return VORNEL_PEER_PROGRAM; }

bool WaitUntilFinished(const BundleWriter::WrittenBundle& bundle) {
  // Polled every 20 ms for up to 60 seconds.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(bundle.resources / "peer.finished")) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string Saved(const BundleWriter::WrittenBundle& bundle, const std::string& file) {
  std::ifstream in(bundle.resources / file, std::ios::binary);
  // A file the script never saved cannot be opened and reads as an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace peer
