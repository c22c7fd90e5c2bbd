// A download that the server sends on to another host (a mirror) still arrives whole.
#include <gtest/gtest.h>

#include <QUrl>
#include <string>

#include "http/HttpRequests.h"
#include "tests/support/HttpServers.h"
#include "tests/support/ScriptedUser.h"

namespace {

TEST(HttpRedirect, ADownloadSentOnToAnotherHostArrivesWhole) {
  testsupport::HttpServer origin;
  testsupport::HttpServer mirror;
  std::string archive = "PK\x03\x04";
  archive.append(40000, '\x5a');
  mirror.Serve("/files/Extras.zip", archive);
  // Another host name, not only another port: "localhost" against the origin's 127.0.0.1.
  std::string elsewhere = mirror.Url("/files/Extras.zip");
  elsewhere.replace(elsewhere.find("127.0.0.1"), 9, "localhost");
  const std::string url =
      origin.Url("/redirect?to=" + QUrl::toPercentEncoding(QString::fromStdString(elsewhere)).toStdString());

  testsupport::ScriptedUser user;
  user.Wait();
  const std::string body = GlobalsLm::HttpGet(url, 5);
  EXPECT_TRUE(body == archive) << body.size() << " bytes arrived";
  EXPECT_EQ(mirror.LastRequest().path, "/files/Extras.zip");
}

}  // namespace
