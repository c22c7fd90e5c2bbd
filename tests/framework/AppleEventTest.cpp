#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/base/TestHooks.h"
#include "framework/system/AppleEvent.h"
#include "framework/system/AppleEventFrame.h"
#include "framework/system/AppleEventListener.h"
#include "framework/system/AppleEventSocket.h"
#include "tests/support/EventReceiver.h"
#include "tests/support/NoFreeDescriptors.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using fw::AppleEventMessage;
using Parameters = std::vector<std::pair<std::string, std::string>>;

// The wire format written out by hand, so that frames the encoder would never make can be built.
std::string U32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}
std::string Body(const std::string& eventClass, const std::string& eventID, const Parameters& parameters) {
  std::string body = eventClass + eventID + U32(10) + U32(static_cast<uint32_t>(parameters.size()));
  for (const auto& [keyword, text] : parameters) body += keyword + U32(static_cast<uint32_t>(text.size())) + text;
  return body;
}
std::string Frame(const std::string& body) { return "VAE1" + U32(static_cast<uint32_t>(body.size())) + body; }

AppleEventMessage Sample() {
  return {"Help", "TPID", 10, {{"----", "Macintosh HD:Users:J\xC3\xBCrg:Help.help/intro"}, {"optn", ""}}};
}

TEST(AppleEventFrame, CarriesClassIdTimeOutAndTextsUnchanged) {
  for (const AppleEventMessage& message : {Sample(), AppleEventMessage{"Help", "CMDS", 60, {}}}) {
    const auto frame = fw::EncodeAppleEventFrame(message);
    ASSERT_TRUE(frame);
    const auto decoded = fw::DecodeAppleEventFrame(*frame);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->eventClass, message.eventClass);
    EXPECT_EQ(decoded->eventID, message.eventID);
    EXPECT_EQ(decoded->timeoutSeconds, message.timeoutSeconds);
    EXPECT_EQ(decoded->parameters, message.parameters);
  }
  EXPECT_EQ(Sample().Parameter("optn"), "");
  EXPECT_EQ(Sample().Parameter("none"), std::nullopt);
}

TEST(AppleEventFrame, RefusesToFrameWhatAReceiverWouldDrop) {
  const std::vector<AppleEventMessage> refused = {
      {"Hel", "TPID", 10, {}},                               // class of three characters
      {"Help", "TP\nD", 10, {}},                             // control character in the ID
      {"Help", "TPID", 10, {{"---", "x"}}},                  // short keyword
      {"Help", "TPID", 10, {{"----", "\xFF"}}},              // text that is not UTF-8
      {"Help", "TPID", 10, {{"----", "a"}, {"----", "b"}}},  // keyword twice
      {"Help", "TPID", 10, {{"----", std::string(fw::kAppleEventMaxBodySize, 'x')}}},
  };
  for (const auto& message : refused) EXPECT_FALSE(fw::EncodeAppleEventFrame(message)) << message.eventID;
}

TEST(AppleEventFrame, DropsEveryMalformedFrame) {
  const std::string good = Frame(Body("Help", "TPID", {{"----", "text"}}));
  ASSERT_TRUE(fw::DecodeAppleEventFrame(good));
  std::string badMagic = good;
  badMagic[3] = '2';
  std::string countBeyondBody = good;
  countBeyondBody.replace(8 + 12, 4, U32(2));
  std::string lengthBeyondBody = good;
  lengthBeyondBody.replace(8 + 20, 4, U32(0xFFFFFFFF));
  const std::vector<std::pair<std::string, std::string>> frames = {
      {"empty", ""},
      {"bad magic", badMagic},
      {"truncated header", good.substr(0, 6)},
      {"truncated body", good.substr(0, good.size() - 1)},
      {"a byte after the body", good + "x"},
      {"body larger than allowed", "VAE1" + U32(fw::kAppleEventMaxBodySize + 1) + std::string(16, 'x')},
      {"more parameters than the body holds", countBeyondBody},
      {"text longer than the body", lengthBeyondBody},
      {"invalid UTF-8", Frame(Body("Help", "TPID", {{"----", "a\xFFz"}}))},
      {"overlong UTF-8", Frame(Body("Help", "TPID", {{"----", "\xC0\xAF"}}))},
      {"UTF-16 surrogate", Frame(Body("Help", "TPID", {{"----", "\xED\xA0\x80"}}))},
      {"code point beyond U+10FFFF", Frame(Body("Help", "TPID", {{"----", "\xF4\x90\x80\x80"}}))},
      {"control character in the class", Frame(Body("He\x01p", "TPID", {}))},
      {"keyword twice", Frame(Body("Help", "TPID", {{"----", "a"}, {"----", "b"}}))},
  };
  for (const auto& [name, frame] : frames) EXPECT_FALSE(fw::DecodeAppleEventFrame(frame)) << name;
}

class AppleEvents : public testing::Test {
 protected:
  void SetUp() override { fw::HostRoot::Set(root_.Path()); }

  static fs::path Folder() { return fw::eventsocket::FolderForCurrentUser(); }
  static sockaddr_un Address(const fs::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    return address;
  }
  static bool SendText(const std::string& text, int timeout = 10) {
    fw::AppleEvent event = fw::NewAppleEvent("Help", "TPID", "wvtk");
    event.SetStringParam("----", text);
    event.SetTimeout(timeout);
    return event.Send();
  }
  // What became of an event sent with SendText from a thread of its own while this thread received
  // with `listener`, one wait of `wait` after another until an event came or the sender was done.
  struct Delivery {
    std::optional<std::string> received;  // the direct object of the event taken
    bool acknowledged = false;
    bool sent = false;
  };
  static Delivery SendWhileReceiving(fw::AppleEventListener& listener, const std::string& text,
                                     std::chrono::milliseconds wait) {
    Delivery delivery;
    std::atomic<bool> senderDone{false};
    std::thread sender([&] {
      delivery.sent = SendText(text);
      senderDone = true;
    });
    std::optional<fw::ReceivedAppleEvent> event;
    while (!event && !senderDone) event = listener.Receive(wait);
    if (event) {
      delivery.received = event->Message().Parameter("----");
      delivery.acknowledged = event->Acknowledge();
    }
    sender.join();
    return delivery;
  }

  testsupport::TempFolder root_;
};

unsigned Mode(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// Connections of this user to a receiver that never send a byte: made one after another on a
// thread of their own as the receiver's queue lets them in, and held open until this goes.
class SilentConnections {
 public:
  SilentConnections(const sockaddr_un& address, size_t count)
      : thread_([this, address, count] { Connect(address, count); }) {}
  ~SilentConnections() {
    stop_ = true;
    thread_.join();
  }
  SilentConnections(const SilentConnections&) = delete;
  SilentConnections& operator=(const SilentConnections&) = delete;

  // Waits until `count` are connected; false when they are not within a minute.
  bool WaitUntilConnected(size_t count) {
    std::unique_lock lock(mutex_);
    return connected_.wait_for(lock, std::chrono::minutes(1), [&] { return connections_.size() >= count; });
  }

 private:
  void Connect(const sockaddr_un& address, size_t count) {
    while (!stop_ && Connected() < count) {
      fw::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
      if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the receiver's queue is full
        continue;
      }
      const std::lock_guard lock(mutex_);
      connections_.push_back(std::move(socket));
      connected_.notify_all();
    }
  }
  size_t Connected() {
    const std::lock_guard lock(mutex_);
    return connections_.size();
  }

  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable connected_;
  std::vector<fw::UniqueFd> connections_;
  std::thread thread_;
};

TEST_F(AppleEvents, ReachTheReceiverOfTheirSignatureWhichAcknowledges) {
  testsupport::EventReceiver viewer("wvtk");
  testsupport::EventReceiver other("othr");
  ASSERT_TRUE(viewer.Listening());
  fw::AppleEvent open = fw::NewAppleEvent("Help", "TPID", "wvtk");
  open.SetStringParam("----", "first");
  open.SetStringParam("----", Sample().parameters[0].second);  // a second set replaces the text
  open.SetStringParam("optn", "");
  open.SetTimeout(10);
  EXPECT_TRUE(open.Send());
  fw::AppleEvent quit = fw::NewAppleEvent("Help", "CMDS", "wvtk");
  quit.SetStringParam("----", "SentrelWindow:Quit");
  EXPECT_TRUE(quit.Send());

  const auto arrivals = viewer.Arrivals();
  ASSERT_EQ(arrivals.size(), 2u);
  EXPECT_EQ(arrivals[0].message.eventClass, "Help");
  EXPECT_EQ(arrivals[0].message.eventID, "TPID");
  EXPECT_EQ(arrivals[0].message.timeoutSeconds, 10u);
  EXPECT_EQ(arrivals[0].message.parameters, Sample().parameters);
  EXPECT_EQ(arrivals[1].message.eventID, "CMDS");
  EXPECT_EQ(arrivals[1].message.timeoutSeconds, static_cast<uint32_t>(fw::kAppleEventDefaultTimeoutSeconds));
  EXPECT_TRUE(other.Arrivals().empty());
  EXPECT_EQ(Mode(Folder()), 0700u);
}

TEST_F(AppleEvents, FailAtOnceWithoutAReceiverOrWithWhatCannotBeFramed) {
  EXPECT_FALSE(SendText("nobody listens"));
  testsupport::EventReceiver viewer("wvtk");
  EXPECT_FALSE(SendText("\xFF not UTF-8"));
  EXPECT_FALSE(fw::NewAppleEvent("Hlp", "TPID", "wvtk").Send());
  EXPECT_FALSE(fw::NewAppleEvent("Help", "TPID", "wv/k").Send());
  EXPECT_FALSE(fw::NewAppleEvent("Help", "TPID", "wvt").Send());
  EXPECT_TRUE(viewer.Arrivals().empty());
}

TEST_F(AppleEvents, ASendGivesUpAfterItsTimeOutWhenNoAcknowledgementComes) {
  testsupport::EventReceiver viewer("wvtk", /*acknowledge=*/false);
  EXPECT_FALSE(SendText("unanswered", 1));
  EXPECT_EQ(viewer.Texts(), std::vector<std::string>{"unanswered"});
}

TEST_F(AppleEvents, TheReceiverDropsMalformedFramesUnansweredAndServesTheNextSender) {
  testsupport::EventReceiver viewer("wvtk");
  const std::string good = Frame(Body("Help", "CMDS", {{"----", "SentrelWindow:Quit"}}));
  ASSERT_EQ(testsupport::SendRawBytes("wvtk", good), fw::kAppleEventAcknowledgement);
  for (const std::string& frame : {std::string("VAE"), "VAE2" + good.substr(4), good.substr(0, good.size() - 1),
                                   Frame(Body("Help", "CMDS", {{"----", "SentrelWindow:Quit\xFF"}}))}) {
    EXPECT_EQ(testsupport::SendRawBytes("wvtk", frame), std::nullopt);
  }
  EXPECT_TRUE(SendText("after the malformed ones"));
  EXPECT_EQ(viewer.Texts(), (std::vector<std::string>{"SentrelWindow:Quit", "after the malformed ones"}));
}

TEST_F(AppleEvents, TheReceiverDropsSendersOfOtherUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "sending as another user needs root";
  testsupport::EventReceiver viewer("wvtk");
  // The private folder keeps other users out; open it up to reach the receiver's own check.
  for (fs::path level = Folder(); level != root_.Path().parent_path(); level = level.parent_path())
    ::chmod(level.c_str(), 0711);
  ::chmod((Folder() / "wvtk").c_str(), 0666);
  const std::string frame = *fw::EncodeAppleEventFrame({"Help", "TPID", 10, {{"----", "from another user"}}});
  const sockaddr_un address = Address(Folder() / "wvtk");

  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(20);  // never outlives a hung test
    const gid_t nogroup = 65534;
    const uid_t nobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(nogroup, nogroup, nogroup) != 0 ||
        ::setresuid(nobody, nobody, nobody) != 0)
      ::_exit(3);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(4);
    // The receiver may close before the frame is all written: that too is a drop.
    if (::send(socket, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) ::_exit(1);
    char answer = 0;
    ::_exit(::read(socket, &answer, 1) == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "1: connected and closed unanswered";
  EXPECT_TRUE(viewer.Arrivals().empty());

  ::chmod(Folder().c_str(), 0700);
  EXPECT_TRUE(SendText("from this user"));
  EXPECT_EQ(viewer.Texts(), std::vector<std::string>{"from this user"});
}

TEST_F(AppleEvents, NeitherHalfUsesAnEventFolderThatIsNotTheUsersAlone) {
  const fs::path privateElsewhere = root_.Path() / "elsewhere";
  fs::create_directories(privateElsewhere);
  ::chmod(privateElsewhere.c_str(), 0700);
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"open to others",
       [] {
         fs::create_directories(Folder());
         ::chmod(Folder().c_str(), 0755);
       }},
      {"a link to a private folder",
       [&] {
         fs::create_directories(Folder().parent_path());
         fs::create_directory_symlink(privateElsewhere, Folder());
       }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(Folder());
    make();
    const fw::AppleEventListener listener("wvtk");
    EXPECT_FALSE(listener.Listening());
    EXPECT_FALSE(SendText("x", 1));
  }
  EXPECT_TRUE(fs::is_empty(privateElsewhere));
}

TEST_F(AppleEvents, OneLiveReceiverPerSignatureAndTheSocketOfAnEndedOneIsReplaced) {
  {
    const fw::AppleEventListener first("wvtk");
    const fw::AppleEventListener second("wvtk");
    EXPECT_TRUE(first.Listening());
    EXPECT_FALSE(second.Listening());
  }
  EXPECT_FALSE(fs::exists(Folder() / "wvtk")) << "a receiver removes its socket when it goes";

  // A receiver that ended without removing its socket.
  {
    const fw::UniqueFd stale(::socket(AF_UNIX, SOCK_STREAM, 0));
    const sockaddr_un address = Address(Folder() / "wvtk");
    ASSERT_EQ(::bind(stale.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  }
  ASSERT_TRUE(fs::exists(Folder() / "wvtk"));
  testsupport::EventReceiver viewer("wvtk");
  EXPECT_TRUE(viewer.Listening());
  EXPECT_TRUE(SendText("to the new receiver"));
}

// A receiving program waits for events one wait after another; 40 connections that never send
// hold up neither its waits nor a genuine sender among them, whose time-out is far below what
// the silent ones would cost one after another.
TEST_F(AppleEvents, SilentConnectionsHoldUpNeitherTheReceiverNorAGenuineSender) {
  fw::AppleEventListener listener("wvtk");
  ASSERT_TRUE(listener.Listening());
  SilentConnections silent(Address(Folder() / "wvtk"), 40);
  ASSERT_TRUE(silent.WaitUntilConnected(16)) << "the receiver's queue is full of silent connections";
  const Delivery delivery = SendWhileReceiving(listener, "behind the silent ones", std::chrono::milliseconds(1000));
  EXPECT_EQ(delivery.received, "behind the silent ones");
  EXPECT_TRUE(delivery.acknowledged);
  EXPECT_TRUE(delivery.sent);
}

// A sender that gave up before the receiver came to its frame reported a failure: the event is
// not delivered afterwards. One that still waits is.
TEST_F(AppleEvents, AnEventIsDeliveredOnlyWhileItsSenderStillWaits) {
  fw::AppleEventListener listener("wvtk");
  EXPECT_FALSE(SendText("given up", 1)) << "nobody took the event within its time-out";
  EXPECT_FALSE(listener.Receive(std::chrono::milliseconds(500)));

  const Delivery delivery = SendWhileReceiving(listener, "still waiting", std::chrono::seconds(10));
  EXPECT_EQ(delivery.received, "still waiting");
  EXPECT_TRUE(delivery.acknowledged);
  EXPECT_TRUE(delivery.sent);
}

// A connection that the system refuses to hand over (no descriptor left) stays in the socket's
// queue, and the socket stays readable: for the rest of that wait the receiver no longer looks at
// it, rather than being woken by it over and over until the wait ends. The next wait, with
// descriptors again, takes the connection and its event.
TEST_F(AppleEvents, AConnectionThatCannotBeTakenWakesNoMoreOfThatWait) {
  fw::AppleEventListener listener("wvtk");
  ASSERT_TRUE(listener.Listening());
  const fw::UniqueFd sender(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_un address = Address(Folder() / "wvtk");
  ASSERT_EQ(::connect(sender.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const std::string frame = *fw::EncodeAppleEventFrame({"Help", "TPID", 10, {{"----", "queued"}}});
  ASSERT_EQ(::send(sender.Get(), frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
  std::vector<bool> waits;  // whether each looked at the listening socket
  fw::WatchEventPollsForTests([&waits](bool listening) { waits.push_back(listening); });

  std::optional<fw::ReceivedAppleEvent> refused;
  {
    const testsupport::NoFreeDescriptors none;
    refused = listener.Receive(std::chrono::milliseconds(300));
  }

  EXPECT_FALSE(refused);
  ASSERT_FALSE(waits.empty());
  EXPECT_TRUE(waits.front());
  EXPECT_EQ(std::count(waits.begin(), waits.end(), true), 1) << "in " << waits.size() << " waits";
  auto event = listener.Receive(std::chrono::seconds(10));
  ASSERT_TRUE(event);
  EXPECT_EQ(event->Message().Parameter("----"), "queued");
  EXPECT_TRUE(event->Acknowledge());
  char answer = 0;
  EXPECT_EQ(::recv(sender.Get(), &answer, 1, 0), 1);
  EXPECT_EQ(answer, fw::kAppleEventAcknowledgement);
}

// A receiver whose socket file went (the user's cache cleared) lets a newer receiver bind under the
// same signature; its end leaves the newer one's socket in place.
TEST_F(AppleEvents, AReceiverThatEndsLeavesTheSocketOfANewerOne) {
  auto older = std::make_unique<testsupport::EventReceiver>("wvtk");
  ASSERT_TRUE(older->Listening());
  ASSERT_TRUE(fs::remove(Folder() / "wvtk"));
  testsupport::EventReceiver newer("wvtk");
  ASSERT_TRUE(newer.Listening());
  older.reset();
  EXPECT_TRUE(fs::exists(Folder() / "wvtk"));
  EXPECT_TRUE(SendText("to the newer receiver"));
  EXPECT_EQ(newer.Texts(), std::vector<std::string>{"to the newer receiver"});
}

}  // namespace
