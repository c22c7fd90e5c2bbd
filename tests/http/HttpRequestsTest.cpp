#include <gtest/gtest.h>

#include <algorithm>

#include "framework/base/TestHooks.h"
#include "framework/system/Timer.h"
#include "framework/ui/Application.h"
#include "http/HttpProgress.h"
#include "http/HttpRequests.h"
#include "tests/support/HttpServers.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/ScriptedUser.h"

namespace {

// Runs one blocking call, letting its wait window end by itself; counts the wait's ticks.
struct Call {
  std::string result;
  int ticks = 0;
  bool invisible = false;
};

template <class F>
Call Blocking(F request) {
  Call call;
  testsupport::ScriptedUser user;
  user.Wait([&call](fw::Window& w) {
    auto& wait = dynamic_cast<THttpProgress&>(w);
    call.invisible = wait.Width() == 0 && wait.Height() == 0 && wait.Left() == -100 && wait.Top() == -100;
    fw::Timer& timer = wait.SecondTimer();
    timer.Action = [&call, &wait] {
      ++call.ticks;
      wait.SecondTimer_Action();
    };
  });
  call.result = request();
  EXPECT_TRUE(call.invisible) << "the wait window is shrunk to nothing and placed off-screen";
  return call;
}

Call Get(const std::string& url, int64_t timeout) {
  return Blocking([&] { return GlobalsLm::HttpGet(url, timeout); });
}

std::string EveryByte() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

TEST(HttpGet, ReturnsTheBodyExactlyWhateverTheStatusAtTheFirstTick) {
  testsupport::HttpServer server;
  const std::pair<const char*, std::string> cases[] = {
      {"/bytes", EveryByte()},
      {"/status/404?body=%3Chtml%3Enot%20here%3C/html%3E", "<html>not here</html>"},
      {"/status/500?body=%FF%FEbroken", "\xff\xfe" "broken"},
      {"/empty", ""},
  };
  for (const auto& [path, body] : cases) {
    SCOPED_TRACE(path);
    const Call call = Get(server.Url(path), 60);
    EXPECT_EQ(call.result, body);
    EXPECT_EQ(call.ticks, 1);
    EXPECT_EQ(server.LastRequest().userAgent, "Pemdarix");
  }
}

TEST(HttpGet, FailuresAndTimeOutsGiveAnEmptyTextAtTheirTick) {
  testsupport::SilentServer silent;
  struct Case {
    const char* name;
    std::string url;
    int64_t timeout;
    int endTick;
  };
  const Case cases[] = {
      {"refused connection", testsupport::RefusedUrl(), 60, 1},
      {"no answer, time-out 2", silent.Url(), 2, 2},
      {"no answer, time-out 1", silent.Url(), 1, 1},
      {"no answer, time-out 0", silent.Url(), 0, 1},
      {"no answer, time-out -1", silent.Url(), -1, 1},
      {"not a URL", "no such scheme", 60, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Call call = Get(c.url, c.timeout);
    EXPECT_EQ(call.result, "");
    EXPECT_EQ(call.ticks, c.endTick);
  }
}

TEST(HttpGet, AnAnswerWithinTheTimeOutIsTakenAtTheNextTick) {
  testsupport::HttpServer server;
  const Call call = Get(server.Url("/slow/1400"), 3);
  EXPECT_EQ(call.result, "late");
  EXPECT_EQ(call.ticks, 2);
}

TEST(HttpGet, ALateAnswerNeverReachesTheNextCall) {
  testsupport::HttpServer server;
  testsupport::SilentServer silent;
  EXPECT_EQ(Get(server.Url("/slow/1500"), 1).result, "");
  // The first request's answer arrives while the second call waits on a server that never answers.
  EXPECT_EQ(Get(silent.Url(), 2).result, "");
  EXPECT_EQ(server.SlowAnswersSent(), 1);
  EXPECT_EQ(Get(server.Url("/status/200?body=third"), 5).result, "third");
}

TEST(HttpGet, VerifiesTheServersCertificate) {
  testsupport::HttpsServer server;
  EXPECT_EQ(Get(server.Url("/status/200?body=secret"), 10).result, "") << "a self-signed certificate is refused";
  fw::TrustCertificateForTests(server.CertificatePem());
  EXPECT_EQ(Get(server.Url("/status/200?body=secret"), 10).result, "secret");
}

using testsupport::kMeasuresMemory;
using testsupport::kMiB;
using testsupport::PeakMemoryRise;
using testsupport::ResetPeakMemory;

// What the toolkit reads ahead of us on a connection, at most.
constexpr uint64_t kReadAhead = 4 * kMiB;

// Servers as a user's network could have them. Each ends as an error would (""), in its time,
// with the connection closed by us, or delivers its bytes as they were sent. No more than the
// bound is taken: the server sends at most the bound and what the connection holds in flight, and
// memory stays within 1.3 x the smaller of the bound and what was sent, + 64 MiB.
TEST(HttpGet, HostileServersEndInTimeWithBoundedMemory) {
  const std::string x(64 << 10, 'x');
  const std::string unannounced = "HTTP/1.1 200 OK\r\nConnection: close";
  const std::string overBound = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(4 * kMiB + 1);
  const std::string bomb = testsupport::GzipOfZeros(uint64_t{1} << 30);
  const std::string gzipped =
      "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size());
  const uint64_t overPowerOfTwo = 129 * kMiB;
  const std::string bodyOfBound(overPowerOfTwo, 'y');
  struct Case {
    const char* name;
    testsupport::StreamingServer::Answer answer;
    int64_t timeout;
    uint64_t bound;  // 0: the platform's
    int maxTicks;  // below the time-out: something else ended the wait
    bool whole;  // the body is the result; else "" with the connection closed by us
  };
  const Case cases[] = {
      {"an endless body at 20 MB/s ends at the time-out", {unannounced, x, true, 20'000'000}, 2, 0, 2, false},
      {"an endless fast body ends at the bound", {unannounced, x, true, 0}, 30, 64 * kMiB, 29, false},
      {"an announced body over the bound ends at its headers", {overBound, x, true, 0}, 30, 4 * kMiB, 29, false},
      {"a body of the bound, unannounced, is held once", {unannounced, bodyOfBound}, 30, overPowerOfTwo, 29, true},
      {"a gzip bomb arrives as its bytes", {gzipped, bomb}, 30, 0, 29, true},
  };
  // Beyond what the client took, the kernel's buffers of both ends hold what the server sent last.
  const uint64_t inFlight = testsupport::LoopbackBytesInFlight() + kReadAhead;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint64_t bound = c.bound != 0 ? c.bound : fw::HTTPSocket::kMaxBodyBytes;
    fw::SetMaxBodyBytesForTests(bound);
    testsupport::StreamingServer server(c.answer);
    const uint64_t before = ResetPeakMemory();
    const Call call = Get(server.Url(), c.timeout);
    EXPECT_GE(call.ticks, 1);
    EXPECT_LE(call.ticks, c.maxTicks);
    if (c.whole) {
      EXPECT_TRUE(call.result == c.answer.body) << call.result.size() << " bytes";
    } else {
      EXPECT_TRUE(call.result.empty()) << call.result.size() << " bytes";
      EXPECT_TRUE(server.ClientClosed()) << "the request goes on after its wait";
    }
    const uint64_t sent = server.BodyBytesSent();
    EXPECT_LE(sent, bound + inFlight);
    if (kMeasuresMemory) {
      EXPECT_LE(PeakMemoryRise(before), std::min(sent, bound) * 13 / 10 + 64 * kMiB) << sent << " bytes sent";
    }
    fw::SetMaxBodyBytesForTests(fw::HTTPSocket::kMaxBodyBytes);
  }
}

// Data flooding the event loop delays the one-second ticks: the time-out is also checked where
// data arrives. The test's clock passes the time-out once the body flows, before any tick.
TEST(HttpGet, TheTimeOutIsCountedInTimeWhereDataArrives) {
  testsupport::StreamingServer server({"HTTP/1.1 200 OK\r\nConnection: close", std::string(64 << 10, 'x'), true});
  fw::SetTestClock([&server] { return server.BodyBytesSent() > kMiB ? int64_t{3600} * 60 : 0; }, {});
  const Call call = Get(server.Url(), 10);
  EXPECT_EQ(call.result, "");
  EXPECT_EQ(call.ticks, 0);
  EXPECT_TRUE(server.ClientClosed());
}

TEST(HttpGet, AQuitEndsTheWaitAndTheRequest) {
  testsupport::StreamingServer server({"HTTP/1.1 200 OK\r\nConnection: close", std::string(64 << 10, 'x'), true});
  fw::Timer quit;
  quit.SetPeriod(10);
  quit.Action = [&server] {
    if (server.BodyBytesSent() > kMiB) fw::Quit(0);
  };
  quit.SetRunMode(fw::Timer::kModeMultiple);
  testsupport::ScriptedUser user;
  user.Wait();
  EXPECT_EQ(GlobalsLm::HttpGet(server.Url(), 60), "");
  EXPECT_TRUE(server.ClientClosed());
}

TEST(HttpPost, SendsTheFormDataUnchangedWithItsHeaders) {
  testsupport::HttpServer server;
  std::string form;
  GlobalsLm::PostDataAppend(form, "a", "1");
  EXPECT_EQ(form, "a=1");
  GlobalsLm::PostDataAppend(form, "b", "x&y z=\xc3\xa9");
  EXPECT_EQ(form, "a=1&b=x&y z=\xc3\xa9") << "names and values go in unescaped";

  for (auto post : {&GlobalsLm::HttpPostNew, &GlobalsLm::HttpPost}) {
    const Call call = Blocking([&] { return post(server.Url("/echo"), form, 10); });
    EXPECT_EQ(call.result, form);
    const auto seen = server.LastRequest();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, form);
    EXPECT_EQ(seen.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.userAgent, "Pemdarix");
  }

  Blocking([&] { return GlobalsLm::HttpPostNew(server.Url("/echo"), "", 10); });
  const auto seen = server.LastRequest();
  EXPECT_EQ(seen.method, "GET") << "empty form data sends a GET";
  EXPECT_FALSE(seen.hasContentLength);
  EXPECT_EQ(seen.userAgent, "Pemdarix");
}

}  // namespace
