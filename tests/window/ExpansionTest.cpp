// The expansion step of the install run on a real bundle: archives from Resources or downloaded
// from a server on 127.0.0.1, the messages a person sees, the release notes and the completion page.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/base/TestHooks.h"
#include "framework/files/HeldFolder.h"
#include "framework/files/SpecialFolder.h"
#include "http/HttpProgress.h"
#include "library/LicenseAgreementWindow.h"
#include "library/THtmlNotesDlg.h"
#include "tests/support/FileFixtures.h"
#include "tests/support/HttpServers.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/Unprivileged.h"
#include "tests/window/InstallerTest.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Snapshot;
using testsupport::ZipEntry;

class ExpansionTest : public installtest::InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    fw::RecordDesktopForTests(true);
    sources_.Write("basic/Demo/basic.txt", "basic");
    sources_.Write("pro/Demo/pro.txt", "pro");
    sources_.Write("pro/Pro Tools/tool.txt", "tool");
    sources_.Write("samples/sample.txt", "sample");
    sources_.Write("docs/Docs/manual.txt", "manual");
  }

  // An installer offering the given lists, with the target folder already installed.
  void Installer(std::vector<BundleWriter::PickEntry> choices, std::vector<BundleWriter::PickEntry> options,
                 std::map<int, std::string> textFields = {}) {
    BundleWriter::BundleContents contents;
    contents.choices = std::move(choices);
    contents.options = std::move(options);
    contents.textFields = std::move(textFields);
    contents.dataFields = {{2, "1"}};
    WriteInstaller(contents);
    root_.Write("Applications/Demo/app.txt", "payload");
    Window().fTargetFolder = "/Applications/Demo";
    Window().fTargetItem = fw::IdentityAtPath("/Applications/Demo");
  }

  fs::path Source(const std::string& name) const { return sources_.Path() / name; }
  std::map<std::string, std::string> Installed() const { return Snapshot(Host("/Applications")); }
  // The files only: a failed expansion may leave the empty folder it was to fill.
  std::map<std::string, std::string> InstalledFiles() const {
    auto items = Installed();
    std::erase_if(items, [](const auto& item) { return item.second.rfind("f ", 0) != 0; });
    return items;
  }

  testsupport::TempFolder sources_;
};

TEST_F(ExpansionTest, NothingAtAllHappensWithoutATargetFolder) {
  Installer({{"Basic", "basic.zip", "Demo", "", Source("basic")}}, {},
            {{28, "Thanks"}, {26, "https://127.0.0.1/done"}});
  Window().fTargetFolder = "";
  Window().MessageLabel().SetText("before");
  Window().ExpandChoiceAndOptions("Basic", "");
  EXPECT_EQ(Window().MessageLabel().Text(), "before");
  EXPECT_EQ(Installed(), (std::map<std::string, std::string>{{"Demo", "d 0755"}, {"Demo/app.txt", "f 0644 payload"}}));
  EXPECT_TRUE(fw::RecordedDesktop().openedURLs.empty());
  EXPECT_EQ(fw::RecordedDesktop().frontRequests, 0);
}

TEST_F(ExpansionTest, NoPicksLeaveTheWindowAloneAndStillOpenTheCompletionPage) {
  Installer({{"Basic", "basic.zip", "Demo", "", Source("basic")}}, {}, {{26, "https://127.0.0.1/done"}});
  Window().MessageLabel().SetText("before");
  Window().ExpandChoiceAndOptions("", "");
  EXPECT_EQ(Window().MessageLabel().Text(), "before");
  EXPECT_EQ(fw::RecordedDesktop().frontRequests, 0);
  EXPECT_EQ(fw::RecordedDesktop().openedURLs, std::vector<std::string>{"https://127.0.0.1/done"});
  EXPECT_EQ(InstalledFiles(), (std::map<std::string, std::string>{{"Demo/app.txt", "f 0644 payload"}}));
}

TEST_F(ExpansionTest, PickedArchivesAreExpandedAndMergedIntoTheirFolders) {
  root_.Write("Applications/Demo/Samples/mine.txt", "mine");
  Installer({{"Basic", "basic.zip", "Demo", "", Source("basic")}, {"Pro", "sub/pro.zip", "demo", "", Source("pro")}},
            {{"Samples", "samples.zip", "Samples", "", Source("samples")},
             {"Docs", "docs.zip", "", "", Source("docs")},
             {"Extras", "extras.zip", "Extras", "", Source("samples")},
             {"Unpicked", "basic.zip", "Unpicked", "", Source("basic")}});
  Window().ExpandChoiceAndOptions("pro", "Samples,Docs,Extras");
  const std::map<std::string, std::string> expected = {
      {"Demo", "d 0755"},
      {"Demo/app.txt", "f 0644 payload"},
      {"Demo/Demo", "d 0755"},  // the choice's items go into the target folder itself
      {"Demo/Demo/pro.txt", "f 0644 pro"},
      {"Demo/Pro Tools", "d 0755"},
      {"Demo/Pro Tools/tool.txt", "f 0644 tool"},
      {"Demo/Samples", "d 0755"},  // an existing sub-folder keeps its items
      {"Demo/Samples/mine.txt", "f 0644 mine"},
      {"Demo/Samples/sample.txt", "f 0644 sample"},
      {"Demo/Docs", "d 0755"},  // an empty target: the target folder itself, through two separators
      {"Demo/Docs/manual.txt", "f 0644 manual"},
      {"Demo/Extras", "d 0755"},  // a missing sub-folder: expanded straight into it
      {"Demo/Extras/sample.txt", "f 0644 sample"},
  };
  EXPECT_EQ(Installed(), expected);
  EXPECT_EQ(Window().MessageLabel().Text(), "Please Wait");
  EXPECT_EQ(fw::RecordedDesktop().frontRequests, 1);
}

// One option's archive places a link "Docs"; a later option's archive is to be merged into
// "Docs": only where the link leads inside the target folder, and out of it nothing is placed.
TEST_F(ExpansionTest, AMergeFolderReachedThroughALinkOutOfTheTargetFolderTakesNothing) {
  testsupport::TempFolder outside;
  struct Case {
    std::string what;
    std::string link;  // the target of "Docs"
    std::vector<std::string> messages;
    std::map<std::string, std::string> installedDocs;  // below the target folder
  };
  const Case cases[] = {
      {"a link up out of the target folder",
       "../../Users/Shared",
       {"Install failed for option Manual"},
       {{"Demo/Docs", "l ../../Users/Shared"}}},
      {"a link out of the host root",
       outside.Path().string(),
       {"Install failed for option Manual"},
       {{"Demo/Docs", "l " + outside.Path().string()}}},
      {"a link to a folder of the installation",
       "Manuals",
       {},
       {{"Demo/Docs", "l Manuals"}, {"Demo/Manuals/manual.txt", "f 0644 manual"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("/Applications"));
    root_.Write("Users/Shared/mine.txt", "mine");
    fs::create_directories(Host("/Applications/Demo/Manuals"));
    fs::remove_all(Source("links"));
    fs::create_directories(Source("links"));
    fs::create_symlink(c.link, Source("links/Docs"));
    Installer({},
              {{"Links", "links.zip", "", "", Source("links")}, {"Manual", "docs.zip", "Docs", "", Source("docs/Docs")}});
    testsupport::ScriptedUser user;
    for (size_t i = 0; i < c.messages.size(); ++i) user.Press("OK");
    Window().ExpandChoiceAndOptions("", "Links,Manual");
    EXPECT_EQ(installtest::Messages(user), c.messages);
    std::map<std::string, std::string> expected = {
        {"Demo", "d 0755"}, {"Demo/Manuals", "d 0755"}, {"Demo/app.txt", "f 0644 payload"}};
    expected.insert(c.installedDocs.begin(), c.installedDocs.end());
    EXPECT_EQ(Installed(), expected);
    EXPECT_EQ(Snapshot(Host("/Users/Shared")), (std::map<std::string, std::string>{{"mine.txt", "f 0644 mine"}}));
    EXPECT_TRUE(Snapshot(outside.Path()).empty());
  }
}

// A link in the target folder is not a folder to merge into, even when it leads to a folder with
// contents: nothing of the choice goes through it.
TEST_F(ExpansionTest, TheMergeDoesNotFollowALinkBelowTheMergeFolder) {
  testsupport::TempFolder outside;
  testsupport::WriteBytes(outside.Path() / "theirs.txt", "theirs");
  sources_.Write("docs choice/Docs/new.txt", "new");
  Installer({{"Docs", "docs.zip", "Demo", "", Source("docs choice")}}, {});
  fs::create_symlink(outside.Path(), Host("/Applications/Demo/Docs"));
  testsupport::ScriptedUser user;

  Window().ExpandChoiceAndOptions("Docs", "");

  EXPECT_EQ(Snapshot(outside.Path()), (std::map<std::string, std::string>{{"theirs.txt", "f 0644 theirs"}}));
  EXPECT_EQ(installtest::Messages(user), std::vector<std::string>{});
  EXPECT_EQ(Installed(), (std::map<std::string, std::string>{{"Demo", "d 0755"},
                                                             {"Demo/app.txt", "f 0644 payload"},
                                                             {"Demo/Docs", "d 0755"},
                                                             {"Demo/Docs/new.txt", "f 0644 new"}}));
}

// An item of the choice that the merge's listing missed (hidden here, as a stale listing leaves it
// out) did not arrive: the person is told, as for an item that could not be moved, and the rest of the
// choice is in place.
TEST_F(ExpansionTest, AnItemTheMergeNeverMetIsReported) {
  Installer({{"Pro", "pro.zip", "Demo", "", Source("pro")}}, {});
  fw::HideFromMergeListingForTests("Pro Tools");
  testsupport::ScriptedUser user;
  user.Press("OK");

  Window().ExpandChoiceAndOptions("Pro", "");

  EXPECT_EQ(installtest::Messages(user), std::vector<std::string>{"Failed to create /Applications/Demo/Pro Tools"});
  EXPECT_EQ(InstalledFiles(), (std::map<std::string, std::string>{{"Demo/app.txt", "f 0644 payload"},
                                                                  {"Demo/Demo/pro.txt", "f 0644 pro"}}));
  EXPECT_FALSE(fs::exists(Host("/Applications/Demo_Choice")));
}

TEST_F(ExpansionTest, FailuresAreReportedAndTheNotesAndCompletionPageStillFollow) {
  struct Case {
    const char* what;
    std::string notes;
    std::string choice;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"archive missing from Resources, plain notes",
       "Thank you.|Enjoy.",
       "Missing",
       {"Install failed for selected choice", "Install failed for option Broken"}},
      {"choice text matching no entry, HTML notes",
       "<html><body>Thank <b>you</b></body></html>",
       "Nothing",
       {"Install failed for selected choice", "Install failed for option Broken"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fw::RecordedDesktop() = {};
    Installer({{"Missing", "missing.zip", "Demo", "", {}}}, {{"Broken", "nothing.zip", "Broken", "", {}}},
              {{26, "https://127.0.0.1/done"}, {28, c.notes}});
    Window().fLabels.assign(27, "");
    Window().fLabels[26] = "What is new";
    testsupport::ScriptedUser user;
    std::vector<std::string> okCaptions;
    bool quitShown = true;
    for (size_t i = 0; i < c.messages.size(); ++i) user.Press("OK");
    user.Then([&](fw::Window& w) {
      if (auto* plain = dynamic_cast<LicenseAgreementWindow*>(&w)) {
        okCaptions.push_back(plain->OKBtn().Caption());
        quitShown = plain->QuitBtn().Visible();
        testsupport::PressControl(w, "OKBtn");
      } else if (auto* html = dynamic_cast<THtmlNotesDlg*>(&w)) {
        okCaptions.push_back(html->ContinueBtn().Caption());
        quitShown = html->QuitBtn().Visible();
        testsupport::PressControl(w, "ContinueBtn");
      }
    });
    Window().ExpandChoiceAndOptions(c.choice, "Broken");
    ASSERT_EQ(user.Seen().size(), c.messages.size() + 1);
    for (size_t i = 0; i < c.messages.size(); ++i) EXPECT_TRUE(user.Seen()[i].Shows(c.messages[i])) << c.messages[i];
    EXPECT_EQ(user.Seen().back().title, "What is new");
    EXPECT_TRUE(user.Seen().back().Shows("Thank you.\nEnjoy.") || user.Seen().back().Shows("Thank you"));
    EXPECT_EQ(okCaptions, std::vector<std::string>{"OK"});
    EXPECT_FALSE(quitShown) << "the notes offer only their OK button";
    EXPECT_EQ(fw::RecordedDesktop().openedURLs, std::vector<std::string>{"https://127.0.0.1/done"});
    EXPECT_EQ(InstalledFiles(), (std::map<std::string, std::string>{{"Demo/app.txt", "f 0644 payload"}}));
  }
}

// A choice archive whose data differs from its checksum fails as a missing one does; the items
// expanded before the damaged one stay where they were expanded.
TEST_F(ExpansionTest, AChoiceArchiveWithDamagedDataFails) {
  struct Case {
    const char* what;
    bool stored;
    testsupport::ZipDamage damage;
  };
  const Case cases[] = {
      {"a bit flipped in a stored entry", true, testsupport::ZipDamage::FlippedDataBit},
      {"the CRC of a deflated entry changed", false, testsupport::ZipDamage::ChangedCrc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("/Applications"));
    Installer({{"Damaged", "damaged.zip", "Fresh", "", {}}}, {});
    const fs::path archive = Host(installtest::kInstaller + "/Contents/Resources/damaged.zip");
    testsupport::WriteZip(archive, {{"first.txt", ZipEntry::File, "first", 0644, c.stored},
                                    {"damaged.txt", ZipEntry::File, "the data that was packed", 0644, c.stored},
                                    {"last.txt", ZipEntry::File, "last", 0644, c.stored}});
    std::string bytes = testsupport::ReadFile(archive);
    testsupport::DamageZipEntry(bytes, "damaged.txt", c.damage);
    testsupport::WriteBytes(archive, bytes);
    testsupport::ScriptedUser user;
    user.Press("OK");

    Window().ExpandChoiceAndOptions("Damaged", "");

    EXPECT_EQ(installtest::Messages(user), std::vector<std::string>{"Install failed for selected choice"});
    EXPECT_EQ(testsupport::ReadFile(Host("/Applications/Demo/Fresh/first.txt")), "first");
    EXPECT_FALSE(fs::exists(Host("/Applications/Demo/Fresh/last.txt")));
    EXPECT_EQ(testsupport::ReadFile(Host("/Applications/Demo/app.txt")), "payload");
  }
}

// A zip archive of exactly `size` bytes holding one file "Downloaded/<name>".
std::string ZipOfSize(size_t size, const std::string& name) {
  testsupport::TempFolder temp;
  std::string filler;
  uint32_t seed = 12345;
  size_t length = size / 2;
  for (int round = 0; round < 8; ++round) {
    filler.resize(length);
    for (char& ch : filler) ch = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);  // incompressible
    testsupport::WriteZip(temp.Path() / "a.zip", {{"Downloaded/" + name, ZipEntry::File, filler}});
    const std::string bytes = testsupport::ReadFile(temp.Path() / "a.zip");
    if (bytes.size() == size) return bytes;
    length = length + size - bytes.size();
  }
  ADD_FAILURE() << "no zip archive of " << size << " bytes";
  return {};
}

// "Docs" in the target folder is a link: a choice or option whose target lies below it goes
// there only when the link stays inside the target folder. Out of it, nothing is expanded,
// deleted (a stale temporary folder there stays) or downloaded, whether the sub-folder exists.
TEST_F(ExpansionTest, NoArchiveGoesThroughALinkOutOfTheTargetFolder) {
  testsupport::TempFolder outside;
  testsupport::HttpServer server;
  server.Serve("/files/online.zip", ZipOfSize(12000, "online.txt"));
  struct Case {
    std::string what;
    std::string link;  // the target of "Docs"
    fs::path linked;   // the folder it leads to
    bool inside;
  };
  const Case cases[] = {
      {"a link up out of the target folder", "../../Users/Shared", Host("/Users/Shared"), false},
      {"a link out of the host root", outside.Path().string(), outside.Path(), false},
      {"a link to a folder of the installation", "Manuals", Host("/Applications/Demo/Manuals"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Host("/Applications"));
    fs::remove_all(c.linked);
    fs::create_directories(c.linked / "Sub");
    testsupport::WriteBytes(c.linked / "Sub/mine.txt", "mine");
    if (!c.inside) testsupport::WriteBytes(c.linked / "Sub_Choice/stale.txt", "stale");
    Installer({{"Basic", "basic.zip", "Docs/Sub", "", Source("basic")}},
              {{"Samples", "samples.zip", "Docs/Sub", "", Source("samples")},
               {"Fresh", "samples.zip", "Docs/New", "", Source("samples")},
               {"Online", server.Url("/files/online.zip"), "Docs/Sub", "", {}}});
    fs::create_directories(Host("/Applications/Demo/Manuals"));
    fs::create_symlink(c.link, Host("/Applications/Demo/Docs"));
    const auto linkedBefore = Snapshot(c.linked);
    const auto installedBefore = Installed();
    testsupport::ScriptedUser user;
    if (c.inside) {
      user.Wait();  // the download
    } else {
      for (int i = 0; i < 4; ++i) user.Press("OK");
    }

    Window().ExpandChoiceAndOptions("Basic", "Samples,Fresh,Online");

    if (c.inside) {
      EXPECT_EQ(user.Seen().size(), 1u) << "the download's wait alone";
      EXPECT_EQ(testsupport::ReadFile(c.linked / "Sub/Demo/basic.txt"), "basic");
      EXPECT_EQ(testsupport::ReadFile(c.linked / "Sub/sample.txt"), "sample");
      EXPECT_TRUE(fs::exists(c.linked / "Sub/Downloaded/online.txt"));
      EXPECT_EQ(testsupport::ReadFile(c.linked / "New/sample.txt"), "sample");
      EXPECT_FALSE(fs::exists(c.linked / "Sub_Choice"));
    } else {
      EXPECT_EQ(installtest::Messages(user),
                (std::vector<std::string>{"Install failed for selected choice", "Install failed for option Samples",
                                          "Install failed for option Fresh", "Install failed for option Online"}));
      EXPECT_EQ(Snapshot(c.linked), linkedBefore);
      EXPECT_EQ(Installed(), installedBefore);
      EXPECT_EQ(server.LastRequest().path, "") << "nothing is downloaded";
    }
  }
}

// Another user who may rename items in the Applications folder (as its admin group may) puts a link
// to a private folder of the user's, or a folder of the user's, under the names of the temporary
// folders beside the target folder; no race is needed. The choice, a bundle option and a downloaded
// option that go into the target folder fail with their messages; what stands under those names stays
// as it is, and nothing of it goes into the product.
TEST_F(ExpansionTest, AnythingButTheInstallersOwnLeftoverUnderATemporaryFolderNameFailsItsArchive) {
  testsupport::HttpServer server;
  server.Serve("/files/online.zip", ZipOfSize(12000, "online.txt"));
  fs::permissions(root_.Path(), fs::perms(0755));
  const fs::path apps = Host("/Applications");
  const fs::path privateFolder = Host("/Users/Shared/Private");
  struct Case {
    const char* what;
    // What the other user puts under the name, given a folder of the user's beside it.
    std::function<bool(const fs::path& name, const fs::path& usersFolder)> put;
  };
  const Case cases[] = {
      {"a link to a private folder of the user's",
       [&](const fs::path& name, const fs::path&) { return ::symlink(privateFolder.c_str(), name.c_str()) == 0; }},
      {"a folder of the user's",
       [&](const fs::path& name, const fs::path& usersFolder) {
         return ::rename(usersFolder.c_str(), name.c_str()) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(apps);
    fs::remove_all(privateFolder);
    root_.Write("Users/Shared/Private/letter.txt", "dear diary");
    fs::permissions(privateFolder, fs::perms(0700));
    Installer({{"Basic", "basic.zip", "Demo", "", Source("basic")}},
              {{"Samples", "samples.zip", "Demo", "", Source("samples")},
               {"Online", server.Url("/files/online.zip"), "demo", "", {}}});
    root_.Write("Applications/Notes/mine.txt", "the user's notes");
    root_.Write("Applications/Letters/mine.txt", "the user's letters");
    testsupport::ShareWithUnprivilegedGroup(apps);
    ASSERT_TRUE(testsupport::AsUnprivilegedUser(
        [&] { return c.put(apps / "Demo_Choice", apps / "Notes") && c.put(apps / "Demo_Option", apps / "Letters"); }));
    const auto before = Installed();
    testsupport::ScriptedUser user;
    user.Press("OK").Press("OK").Wait().Press("OK");

    Window().ExpandChoiceAndOptions("Basic", "Samples,Online");

    ASSERT_EQ(user.Seen().size(), 4u);
    EXPECT_TRUE(user.Seen()[0].Shows("Install failed for selected choice"));
    EXPECT_TRUE(user.Seen()[1].Shows("Install failed for option Samples"));
    EXPECT_TRUE(user.Seen()[3].Shows("Install failed for option Online")) << "after the download's wait";
    EXPECT_EQ(Installed(), before);
    EXPECT_EQ(Snapshot(privateFolder), (std::map<std::string, std::string>{{"letter.txt", "f 0644 dear diary"}}));
  }
}

// Between the payload step and the expansion, another user who may rename items in the Applications
// folder moves the product away and puts a link to a private folder of the user's, or a folder of the
// user's, under its name: each archive fails with its message, nothing goes into what stands there now,
// and the release notes and the completion page still follow.
TEST_F(ExpansionTest, ATargetFolderThatIsNoLongerTheOneThePayloadStepLeftTakesNothing) {
  fs::permissions(root_.Path(), fs::perms(0755));
  const fs::path apps = Host("/Applications");
  const fs::path privateFolder = Host("/Users/Shared/Private");
  const std::pair<const char*, std::string> cases[] = {
      {"a link to a private folder of the user's", "ln"},
      {"a folder of the user's", "mv"},
  };
  for (const auto& [what, how] : cases) {
    SCOPED_TRACE(what);
    fs::remove_all(apps);
    fs::remove_all(privateFolder);
    fw::RecordedDesktop() = {};
    root_.Write("Users/Shared/Private/letter.txt", "dear diary");
    fs::permissions(privateFolder, fs::perms(0700));
    Installer({{"Basic", "basic.zip", "Demo", "", Source("basic")}},
              {{"Samples", "samples.zip", "", "", Source("samples")}},
              {{26, "https://127.0.0.1/done"}, {28, "Thank you."}});
    root_.Write("Applications/Notes/mine.txt", "the user's notes");
    testsupport::ShareWithUnprivilegedGroup(apps);
    ASSERT_TRUE(testsupport::AsUnprivilegedUser([&] {
      const fs::path product = apps / "Demo";
      if (::rename(product.c_str(), (apps / "Demo moved").c_str()) != 0) return false;
      return how == "ln" ? ::symlink(privateFolder.c_str(), product.c_str()) == 0
                         : ::rename((apps / "Notes").c_str(), product.c_str()) == 0;
    }));
    const auto before = Installed();
    testsupport::ScriptedUser user;
    user.Press("OK").Press("OK").Press("OKBtn");

    Window().ExpandChoiceAndOptions("Basic", "Samples");

    ASSERT_EQ(user.Seen().size(), 3u);
    EXPECT_TRUE(user.Seen()[0].Shows("Install failed for selected choice"));
    EXPECT_TRUE(user.Seen()[1].Shows("Install failed for option Samples"));
    EXPECT_TRUE(user.Seen()[2].Shows("Thank you."));
    EXPECT_EQ(fw::RecordedDesktop().openedURLs, std::vector<std::string>{"https://127.0.0.1/done"});
    EXPECT_EQ(Installed(), before);
    EXPECT_EQ(Snapshot(privateFolder), (std::map<std::string, std::string>{{"letter.txt", "f 0644 dear diary"}}));
  }
}

class DownloadTest : public ExpansionTest {
 protected:
  // Runs the option expansion of one URL option, the download's wait ending by itself; the
  // message boxes are answered with OK. The texts of the messages shown, in order.
  std::vector<std::string> Download(const std::string& url, size_t messages) {
    Installer({}, {{"Extras", url, "Demo", "", {}}});
    testsupport::ScriptedUser user;
    user.Wait([this](fw::Window&) { labelDuringDownload_ = Window().MessageLabel().Text(); });
    for (size_t i = 0; i < messages; ++i) user.Press("OK");
    Window().ExpandChoiceAndOptions("", "Extras");
    std::vector<std::string> shown;
    for (size_t i = 1; i < user.Seen().size(); ++i)
      for (const auto& text : user.Seen()[i].texts)
        if (text != "OK") shown.push_back(text);
    return shown;
  }
  std::string labelDuringDownload_;
};

TEST_F(DownloadTest, AnArchiveOfTenThousandBytesIsStoredExpandedAndRemoved) {
  testsupport::HttpServer server;
  server.Serve("/files/extras.zip", ZipOfSize(10000, "a.txt"));
  EXPECT_EQ(Download(server.Url("/files/extras.zip"), 0), std::vector<std::string>{});
  EXPECT_EQ(labelDuringDownload_, "Installing Options Extras");
  EXPECT_EQ(Window().MessageLabel().Text(), "Please Wait");
  EXPECT_TRUE(fs::exists(Host("/Applications/Demo/Downloaded/a.txt")));
  EXPECT_TRUE(fs::exists(Host("/Applications/Demo/app.txt")));
  EXPECT_FALSE(fs::exists(Host("/Applications/Demo_Option")));
  EXPECT_FALSE(fs::exists(Host("/Applications/extras.zip")));
  EXPECT_EQ(server.LastRequest().path, "/files/extras.zip");
}

TEST_F(DownloadTest, ShortAnswersAndErrorPagesInstallNothing) {
  testsupport::HttpServer server;
  server.Serve("/files/short.zip", ZipOfSize(9999, "a.txt"));
  server.Serve("/files/missing.zip", "<html>" + std::string(20000, ' ') + "not found</html>", 404);
  struct Case {
    std::string url;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {server.Url("/files/short.zip"), {"Setup file download failed.", "Install failed for option Extras"}},
      {server.Url("/files/missing.zip"), {"Install failed for option Extras"}},
      {testsupport::RefusedUrl() + "/x.zip", {"Setup file download failed.", "Install failed for option Extras"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(Download(c.url, c.messages.size()), c.messages);
    EXPECT_EQ(InstalledFiles(), (std::map<std::string, std::string>{{"Demo/app.txt", "f 0644 payload"}}));
  }
}

// The archive is kept in the private temporary folder: an item beside the target folder that
// bears the URL's last component is the user's.
TEST_F(DownloadTest, NothingBesideTheTargetFolderIsTouchedAndAUrlEndingInASlashNamesNoFile) {
  testsupport::HttpServer server;
  server.Serve("/files/latest", ZipOfSize(12000, "latest.txt"));
  server.Serve("/files/", ZipOfSize(12000, "slash.txt"));
  root_.Write("Applications/latest", "the user's latest");
  const fs::path temporary = fw::SpecialFolder::Temporary().FsPath();
  testsupport::WriteBytes(temporary / "latest", "the user's temporary file");
  // A download that fails half way leaves its temporary folder, with what it expanded so far.
  testsupport::TempFolder damaged;
  testsupport::WriteZip(damaged.Path() / "a.zip",
                        {{"kept.txt", ZipEntry::File, "leftover"},
                         {"damaged.bin", ZipEntry::File, testsupport::Noise(12000), 0644, true}});
  std::string bytes = testsupport::ReadFile(damaged.Path() / "a.zip");
  testsupport::DamageZipEntry(bytes, "damaged.bin", testsupport::ZipDamage::FlippedDataBit);
  server.Serve("/files/damaged.zip", bytes);
  EXPECT_EQ(Download(server.Url("/files/damaged.zip"), 1),
            std::vector<std::string>{"Install failed for option Extras"});
  ASSERT_TRUE(fs::exists(Host("/Applications/Demo_Option/kept.txt")));

  EXPECT_EQ(Download(server.Url("/files/latest"), 0), std::vector<std::string>{});
  EXPECT_EQ(testsupport::ReadFile(Host("/Applications/latest")), "the user's latest");
  EXPECT_EQ(testsupport::ReadFile(temporary / "latest"), "the user's temporary file");
  EXPECT_EQ(Snapshot(temporary), (std::map<std::string, std::string>{{"latest", "f 0644 the user's temporary file"}}));
  EXPECT_TRUE(fs::exists(Host("/Applications/Demo/Downloaded/latest.txt")));
  EXPECT_TRUE(fs::exists(Host("/Applications/Demo/kept.txt"))) << "a download merges a leftover as well";

  EXPECT_EQ(Download(server.Url("/files/"), 2),
            (std::vector<std::string>{"Install of download failed.  Check account permissions.",
                                      "Install failed for option Extras"}));
  EXPECT_FALSE(fs::exists(Host("/Applications/Demo/Downloaded/slash.txt")));
  EXPECT_EQ(testsupport::ReadFile(Host("/Applications/latest")), "the user's latest");
}

// A temporary folder open to others takes no download, and the option fails as a failed store does.
TEST_F(DownloadTest, ATemporaryFolderOpenToOthersTakesNoDownload) {
  testsupport::HttpServer server;
  server.Serve("/files/extras.zip", ZipOfSize(12000, "a.txt"));
  const fs::path temporary = fw::SpecialFolder::Temporary().FsPath();
  fs::permissions(temporary, fs::perms(0777));
  EXPECT_EQ(Download(server.Url("/files/extras.zip"), 2),
            (std::vector<std::string>{"Install of download failed.  Check account permissions.",
                                      "Install failed for option Extras"}));
  EXPECT_TRUE(fs::is_empty(temporary));
  EXPECT_FALSE(fs::exists(Host("/Applications/Demo/Downloaded")));
}

TEST_F(DownloadTest, ATrustedHttpsServerServesTheArchive) {
  testsupport::HttpsServer server;
  server.Serve("/files/extras.zip", ZipOfSize(12000, "secure.txt"));
  fw::TrustCertificateForTests(server.CertificatePem());
  EXPECT_EQ(Download(server.Url("/files/extras.zip"), 0), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(Host("/Applications/Demo/Downloaded/secure.txt")));
}

}  // namespace
