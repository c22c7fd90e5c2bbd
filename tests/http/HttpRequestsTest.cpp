#include <gtest/gtest.h>

#include "framework/TestHooks.h"
#include "http/HttpProgress.h"
#include "http/HttpRequests.h"
#include "tests/support/HttpServers.h"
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
