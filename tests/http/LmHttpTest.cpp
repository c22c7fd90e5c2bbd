/*
 * Tests TLmHttp's outcomes in download and normal mode. Real requests against a local test server
 * run through TLmHttpThread, while outcomes a server cannot produce come from calling the
 * protected handlers directly through HandlerCalls. Results are read from the request's fDone,
 * fResponse and fFileLen fields, and a download from its file on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTest>

#include "http/LmHttpThread.h"
#include "tests/support/HttpServers.h"
#include "tests/support/TempFolder.h"

namespace {

// Runs a worker against `url` and waits on the event loop until the request is done (or 10 s).
std::shared_ptr<TLmHttp> RunWorker(const std::string& url, std::optional<fw::FolderItem> file = std::nullopt) {
  TLmHttpThread worker;
  worker.fURL = url;
  worker.fFile = std::move(file);
  // Download mode is on exactly when a file is given.
  worker.fFileDownload = worker.fFile.has_value();
  worker.Run();
  auto request = worker.fLmHttp;
  // qWaitFor keeps the event loop turning, which the request needs in order to progress; on
  // time-out the expectation fails, but the request is still returned for the caller's checks.
  EXPECT_TRUE(QTest::qWaitFor([&] { return request->fDone; }, 10000));
  return request;
}

// The handlers as the socket calls them, for outcomes a real server cannot produce.
class HandlerCalls : public TLmHttp {
 public:
  using TLmHttp::Event_Error;
  using TLmHttp::Event_PageReceived;
};

TEST(TLmHttp, DownloadModeWritesTheBodyToAPrivateFile) {
  testsupport::HttpServer server;
  testsupport::TempFolder folder;
  const fw::FolderItem file(testsupport::SystemPath(folder.Path() / "download.zip"));
  const auto request = RunWorker(server.Url("/status/200?body=12345"), file);
  EXPECT_TRUE(request->fDone);
  EXPECT_EQ(request->fResponse, "");
  EXPECT_EQ(request->fFileLen, 5);
  EXPECT_EQ(testsupport::ReadFile(file.FsPath()), "12345");
  struct stat info {};
  ASSERT_EQ(::stat(file.FsPath().c_str(), &info), 0);
  // Masking with 07777 keeps the special bits as well as the permissions, so only plain owner read
  // and write passes.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST(TLmHttp, DownloadModeFailuresAreReportedAsText) {
  const auto refused = RunWorker(testsupport::RefusedUrl(), fw::FolderItem("/nowhere/file"));
  EXPECT_TRUE(refused->fDone);
  // rfind from position 0 checks that the text starts with the prefix.
  EXPECT_EQ(refused->fResponse.rfind("Error=", 0), 0u) << refused->fResponse;
  EXPECT_NE(refused->fResponse.find(",Message="), std::string::npos);

  auto request = std::make_shared<HandlerCalls>();
  request->fFileDownload = true;
  request->Event_Error(fw::RuntimeException{12, "m"});
  EXPECT_EQ(request->fResponse, "Error=12,Message=m");
  EXPECT_TRUE(request->fDone);

  // A file that cannot be written leaves the request undone, to end at the time-out.
  testsupport::TempFolder folder;
  // The folder "missing" is never made, so writing the file fails.
  const fw::FolderItem unwritable(testsupport::SystemPath(folder.Path() / "missing" / "file"));
  auto undone = std::make_shared<HandlerCalls>();
  undone->fFileDownload = true;
  undone->fFile = unwritable;
  undone->Event_PageReceived("", 200, std::make_unique<std::string>("12345"));
  EXPECT_FALSE(undone->fDone);
  EXPECT_EQ(undone->fResponse, "");
}

TEST(TLmHttp, NormalModeOutcomes) {
  auto request = std::make_shared<HandlerCalls>();
  request->Event_PageReceived("", 200, nullptr);
  EXPECT_EQ(request->fResponse, "Exception") << "a body that could not be held";
  EXPECT_TRUE(request->fDone);

  auto failed = std::make_shared<HandlerCalls>();
  failed->fResponse = "stale";
  failed->Event_Error(fw::RuntimeException{12, "m"});
  EXPECT_EQ(failed->fResponse, "");
  EXPECT_TRUE(failed->fDone);
}

}  // namespace
