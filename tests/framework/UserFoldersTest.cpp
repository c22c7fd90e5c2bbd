// The one check of the folders and files that must be the user's alone, against items made by a
// real second user.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "framework/base/HostRoot.h"
#include "framework/base/UniqueFd.h"
#include "framework/files/UserFolders.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;

// A file far over the bound that costs no disk.
constexpr uintmax_t kSparseLength = uintmax_t{256} << 20;

// A folder every user may create in, as /tmp is; "mine" holds a private folder and file of ours.
// The folders are reached from the host root.
class PrivateItems : public testing::Test {
 protected:
  void SetUp() override {
    fw::HostRoot::Set(root_.Path());
    fs::permissions(root_.Path(), fs::perms(0755));
    fs::create_directory(Shared());
    fs::permissions(Shared(), fs::perms(01777));
    fw::MakePrivateFolders(Mine());
    WritePrivate(Mine() / "text", "ours");
  }
  fs::path Shared() const { return root_.Path() / "shared"; }
  fs::path Mine() const { return root_.Path() / "mine"; }
  // Made by the other user, who may make them only in the shared folder.
  static void WritePrivate(const fs::path& file, const std::string& text) {
    testsupport::WriteBytes(file, text);
    fs::permissions(file, fs::perms(0600));
  }
  void MadeByAnotherUser(const std::function<bool()>& make) const {
    ASSERT_TRUE(testsupport::AsUnprivilegedUser(make));
  }

  testsupport::TempFolder root_;
};

TEST_F(PrivateItems, AFolderIsTheUsersAloneOnlyWhenOwnedAndClosedToEveryoneElse) {
  const fs::path other = Shared() / "other";
  MadeByAnotherUser([other] { return ::mkdir(other.c_str(), 0700) == 0; });
  fs::create_directory_symlink(Mine(), root_.Path() / "link");
  // Ours in the shared folder, in one open to all without the sticky bit, and in another user's
  // sticky folder (made in the shared folder, and moved beside it).
  const fs::path open = root_.Path() / "open";
  const fs::path theirs = root_.Path() / "theirs";
  MadeByAnotherUser([this] {
    const fs::path made = Shared() / "theirs";
    return ::mkdir(made.c_str(), 0700) == 0 && ::chmod(made.c_str(), 01777) == 0;
  });
  fs::rename(Shared() / "theirs", theirs);
  fs::create_directory(open);
  fs::permissions(open, fs::perms(0777));
  for (const fs::path& folder : {Shared(), open, theirs}) {
    fs::create_directory(folder / "ours");
    fs::permissions(folder / "ours", fs::perms(0700));
  }
  struct Case {
    const char* name;
    fs::path folder;
    int mode;  // set first unless 0
    bool alone;
  };
  const std::vector<Case> cases = {
      {"made private", Mine(), 0, true},
      {"the same, named with a trailing slash", Mine().string() + "/", 0, true},
      {"readable by the group", Mine(), 0740, false},
      {"enterable by others", Mine(), 0701, false},
      {"writable by everyone", Mine(), 0777, false},
      {"another user's, however closed", other, 0, false},
      {"ours, in root's sticky folder every user may write", Shared() / "ours", 0, true},
      {"ours, in a folder every user may write without the sticky bit", open / "ours", 0, false},
      {"ours, in another user's sticky folder every user may write", theirs / "ours", 0, false},
      {"a link to a private folder", root_.Path() / "link", 0, false},
      {"the link named with a trailing slash", (root_.Path() / "link").string() + "/", 0, false},
      {"a file", Mine() / "text", 0, false},
      {"missing", root_.Path() / "none", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.mode != 0) ::chmod(c.folder.c_str(), static_cast<mode_t>(c.mode));
    EXPECT_EQ(fw::IsPrivateFolder(c.folder), c.alone);
    const int fd = fw::OpenPrivateFolder(c.folder);
    EXPECT_EQ(fd >= 0, c.alone);
    if (fd >= 0) ::close(fd);
    if (c.alone) {
      // The same folder, made the unprivileged user's: the levels above are root's to them.
      const passwd* nobody = ::getpwnam("nobody");
      ASSERT_NE(nobody, nullptr);
      ASSERT_EQ(::chown(c.folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
      const fs::path folder = c.folder;
      EXPECT_TRUE(testsupport::AsUnprivilegedUser([folder] { return fw::IsPrivateFolder(folder); }))
          << "walked by an unprivileged user";
      ASSERT_EQ(::chown(c.folder.c_str(), ::geteuid(), ::getegid()), 0);
    }
    ::chmod(Mine().c_str(), 0700);
  }
}

TEST_F(PrivateItems, AFileIsReadOnlyWhenItIsTheUsersAlone) {
  const fs::path other = Shared() / "other";
  MadeByAnotherUser([other] {
    std::ofstream(other) << "VornelAbort:theirs";
    return ::chmod(other.c_str(), 0600) == 0;
  });
  std::ofstream(Mine() / "open") << "ours, readable by all";
  fs::permissions(Mine() / "open", fs::perms(0644));
  fs::create_symlink(Mine() / "text", Mine() / "link");
  ASSERT_EQ(::mkfifo((Mine() / "fifo").c_str(), 0600), 0);
  const std::string longest(fw::kMaxPrivateFileBytes, 'x');
  WritePrivate(Mine() / "longest", longest);
  WritePrivate(Mine() / "longer", longest + "x");
  WritePrivate(Mine() / "sparse", "");
  fs::resize_file(Mine() / "sparse", kSparseLength);
  struct Case {
    const char* name;
    fs::path file;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {"private", Mine() / "text", "ours"},
      {"readable by others", Mine() / "open", std::nullopt},
      {"another user's", other, std::nullopt},
      {"a link to a private file", Mine() / "link", std::nullopt},
      {"a FIFO, never waited on", Mine() / "fifo", std::nullopt},
      {"a folder", Mine(), std::nullopt},
      {"missing", Mine() / "none", std::nullopt},
      {"as long as the bound", Mine() / "longest", longest},
      {"a byte over the bound", Mine() / "longer", std::nullopt},
      {"a sparse file far over the bound", Mine() / "sparse", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto text = fw::ReadPrivateFile(c.file);
    EXPECT_EQ(text.has_value(), c.text.has_value()) << (text ? text->size() : 0) << " bytes read";
    if (text && c.text) {
      EXPECT_TRUE(*text == *c.text) << text->size() << " bytes read";
    }
  }
}

// A file over the bound is turned away before its bytes are read: its length costs no memory.
TEST_F(PrivateItems, AFileOverTheBoundIsNotReadIntoMemory) {
  if (!testsupport::kMeasuresMemory) GTEST_SKIP() << "memory is measured only without the sanitizers";
  WritePrivate(Mine() / "sparse", "");
  fs::resize_file(Mine() / "sparse", kSparseLength);
  const uint64_t before = testsupport::ResetPeakMemory();
  EXPECT_FALSE(fw::ReadPrivateFile(Mine() / "sparse").has_value());
  EXPECT_LT(testsupport::PeakMemoryRise(before), 4 * testsupport::kMiB);
}

// The user's private group as the system has it (the primary group bearing the user's name), if any.
std::optional<gid_t> UsersPrivateGroup() {
  const passwd* user = ::getpwuid(::geteuid());
  if (user == nullptr) return std::nullopt;
  const std::string login = user->pw_name;
  const gid_t primary = user->pw_gid;
  const group* primaryGroup = ::getgrgid(primary);
  if (primaryGroup == nullptr || login != primaryGroup->gr_name) return std::nullopt;
  return primary;
}

// The levels from the home folder down to the state folders, below the host root of PrivateItems, of
// the user who walks them: the tests' own, or the unprivileged user, whose home folder the tests make
// and hand over. The other user makes things in its shared folder, from where the user's own renames
// take them into the home folder, as they keep their owner.
class HomeWalk : public PrivateItems {
 protected:
  struct Walker {
    std::string login;
    uid_t uid;
    gid_t gid;
  };
  void SetUp() override {
    PrivateItems::SetUp();
    fs::create_directories(Store());
    walker_ = WalkerOf(::getpwuid(::geteuid()));
  }
  static Walker WalkerOf(const passwd* user) {
    if (user == nullptr) throw std::runtime_error("no password database entry");
    return {user->pw_name, user->pw_uid, user->pw_gid};
  }
  // From here on the unprivileged user walks.
  void WalkAsUnprivilegedUser() { walker_ = WalkerOf(::getpwnam("nobody")); }

  fs::path Home() const { return root_.Path() / "Users" / walker_.login; }
  fs::path Vornel() const { return Home() / ".cache/vornel"; }
  // A place of the user's beside the home folder that a linked ".cache" leads to, reached from it as
  // "../../store".
  fs::path Store() const { return root_.Path() / "store"; }
  // A fresh home folder of the user's (0755) with its ".cache/vornel" levels (0700) and nothing else;
  // the shared folder root's again, with the sticky bit, and empty.
  void FreshHome() const {
    fs::remove_all(Home());
    fs::remove_all(Store() / "cache");
    for (const auto& entry : fs::directory_iterator(Shared())) fs::remove_all(entry.path());
    ASSERT_EQ(::chown(Shared().c_str(), 0, 0), 0);
    fs::permissions(Shared(), fs::perms(01777));
    fs::create_directories(Home());
    fs::permissions(Home(), fs::perms(0755));
    fw::MakePrivateFolders(Vornel());
    TheWalkersOwn(Store());
    TheWalkersOwn(Home());
  }
  // `item`, and all in it when it is a folder, the walker's (without following a link).
  void TheWalkersOwn(const fs::path& item) const {
    if (!fs::exists(fs::symlink_status(item))) return;
    ASSERT_EQ(::lchown(item.c_str(), walker_.uid, walker_.gid), 0) << item;
    if (!fs::is_directory(fs::symlink_status(item))) return;
    for (const auto& entry : fs::recursive_directory_iterator(item))
      ASSERT_EQ(::lchown(entry.path().c_str(), walker_.uid, walker_.gid), 0) << entry.path();
  }
  // What the arrangement made or moved for the user, made by the tests' own user, is the walker's.
  void MadeTheWalkers() const {
    for (const fs::path& item : {Home(), Store() / "cache", Shared() / "cache"}) TheWalkersOwn(item);
  }
  // ".cache" as a link of the user's to `target`.
  void LinkCache(const fs::path& target) const {
    fs::remove_all(Home() / ".cache");
    fs::create_directory_symlink(target, Home() / ".cache");
  }
  // `make` run by the other user in the shared folder; what it made there under `name` then goes
  // to `place`.
  void MovedInFromAnotherUser(const std::string& name, const fs::path& place,
                              const std::function<bool(const fs::path&)>& make) const {
    const fs::path made = Shared() / name;
    ASSERT_TRUE(testsupport::AsUnprivilegedUser([&] { return make(made); }));
    fs::remove_all(place);
    fs::rename(made, place);
  }

  Walker walker_;
};

// Why the state folder "locks" that the walk opens is not the folder `made`, private and the
// effective user's; empty when it is.
std::string WhyNotTheLocksMadeAt(const fs::path& made) {
  const fw::UniqueFd folder(fw::OpenPrivateStateFolder("locks"));
  struct stat madeInfo {};
  struct stat opened {};
  if (!folder.Valid()) return "refused";
  if (::stat(made.c_str(), &madeInfo) != 0) return made.string() + " was not made";
  if (::fstat(folder.Get(), &opened) != 0 || opened.st_ino != madeInfo.st_ino)
    return "the descriptor is another folder";
  if ((madeInfo.st_mode & 07777) != 0700 || madeInfo.st_uid != ::geteuid()) return "not made private";
  return std::string();
}

// Each level from the home folder down must be the user's or root's and changeable by no one else,
// a link followed only when the user or root made it, and what it leads to checked as well; a
// folder that others may write is on the way when it bears the sticky bit and is the user's or
// root's, as a shared temporary folder is. Refused, the state folder is not made below the level
// that failed. The working ways are walked by an unprivileged user too.
TEST_F(HomeWalk, EveryLevelFromTheHomeFolderDownIsTheUsersOrRootsAlone) {
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const uid_t otherUser = nobody->pw_uid;
  const group* nogroup = ::getgrnam("nogroup");
  ASSERT_NE(nogroup, nullptr);
  const gid_t otherGroup = nogroup->gr_gid;
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool passes;
    std::function<fs::path()> made;  // where the state folder is made when it passes; never made when refused
  };
  const auto inShared = [this] { return Shared() / "cache/vornel/locks"; };
  // ".cache" moved into the shared folder, and a link of the user's to it.
  const auto cacheInShared = [this] {
    fs::rename(Home() / ".cache", Shared() / "cache");
    LinkCache(Shared() / "cache");
  };
  const std::vector<Case> cases = {
      {"a home folder of the user's, 0755", [] {}, true, [this] { return Vornel() / "locks"; }},
      {"a home folder made by another user",
       [&] {
         MovedInFromAnotherUser("home", Home(), [](const fs::path& made) { return ::mkdir(made.c_str(), 0755) == 0; });
       },
       false, [this] { return Home() / ".cache"; }},
      {"\".cache/vornel\" made by another user, open to all (0777)",
       [&] {
         MovedInFromAnotherUser("vornel", Vornel(), [](const fs::path& made) {
           return ::mkdir(made.c_str(), 0777) == 0 && ::chmod(made.c_str(), 0777) == 0;
         });
       },
       false, [this] { return Vornel() / "locks"; }},
      {"\".cache\" writable by another group",
       [&] {
         ASSERT_EQ(::chown((Home() / ".cache").c_str(), static_cast<uid_t>(-1), otherGroup), 0);
         fs::permissions(Home() / ".cache", fs::perms(0770));
       },
       false, [this] { return Vornel() / "locks"; }},
      {"\".cache\" a link of the user's to a private folder",
       [&] {
         fs::rename(Home() / ".cache", Store() / "cache");
         LinkCache("../../store/cache");
       },
       true, [this] { return Store() / "cache/vornel/locks"; }},
      {"\".cache\" a link of the user's to a folder not made yet", [&] { LinkCache("../../store/cache"); }, true,
       [this] { return Store() / "cache/vornel/locks"; }},
      {"\".cache\" a link made by another user to a private folder of the user's",
       [&] {
         fs::rename(Home() / ".cache", Store() / "cache");
         MovedInFromAnotherUser("cache", Home() / ".cache",
                                [](const fs::path& made) { return ::symlink("../../store/cache", made.c_str()) == 0; });
       },
       false, [this] { return Store() / "cache/vornel/locks"; }},
      {"\".cache\" a link of the user's to a private folder in root's sticky folder open to all", cacheInShared, true,
       inShared},
      {"the same, the link's target not there yet (a temporary folder after a restart)",
       [&] { LinkCache(Shared() / "cache"); }, true, inShared},
      {"the same in a sticky folder open to all of the user's own",
       [&] {
         ASSERT_EQ(::chown(Shared().c_str(), walker_.uid, walker_.gid), 0);
         fs::permissions(Shared(), fs::perms(01777));
         cacheInShared();
       },
       true, inShared},
      {"the same in a folder open to all without the sticky bit",
       [&] {
         fs::permissions(Shared(), fs::perms(0777));
         cacheInShared();
       },
       false, inShared},
      {"the same in another user's sticky folder open to all",
       [&] {
         ASSERT_EQ(::chown(Shared().c_str(), otherUser, otherGroup), 0);
         fs::permissions(Shared(), fs::perms(01777));
         cacheInShared();
       },
       false, inShared},
      {"the same, its name taken there first by another user",
       [&] {
         const fs::path taken = Shared() / "cache";
         ASSERT_TRUE(testsupport::AsUnprivilegedUser([taken] { return ::mkdir(taken.c_str(), 0777) == 0; }));
         LinkCache(taken);
       },
       false, [this] { return Shared() / "cache/vornel"; }},
      {"\".cache\" a link to itself", [&] { LinkCache(".cache"); }, false, [this] { return Home() / "vornel"; }},
      {"\".cache\" and \"loop\" links to each other",
       [&] {
         LinkCache("loop");
         fs::create_directory_symlink(".cache/vornel", Home() / "loop");
       },
       false, [this] { return Home() / "vornel"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshHome();
    c.arrange();
    if (c.passes) {
      EXPECT_EQ(WhyNotTheLocksMadeAt(c.made()), "");
    } else {
      EXPECT_FALSE(fw::UniqueFd(fw::OpenPrivateStateFolder("locks")).Valid());
      EXPECT_FALSE(fs::exists(fs::symlink_status(c.made()))) << c.made() << " was made";
      EXPECT_FALSE(fw::IsPrivateFolder(Vornel() / "locks"));
    }
  }

  // The working ways walked by a user who is not root, to whom root's levels are not their own.
  WalkAsUnprivilegedUser();
  for (const Case& c : cases) {
    if (!c.passes) continue;
    SCOPED_TRACE(std::string(c.name) + ", walked by an unprivileged user");
    FreshHome();
    c.arrange();
    MadeTheWalkers();
    const fs::path made = c.made();
    EXPECT_TRUE(testsupport::AsUnprivilegedUser([made] {
      const std::string why = WhyNotTheLocksMadeAt(made);
      if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
      return why.empty();
    }));
  }
}

// The group database, /etc/group, as it is but for the member list of one group: a copy at `copy`
// bind-mounted over the system's in the test process's private mount namespace (none is made
// without one), and unmounted at the end.
class GroupMembers {
 public:
  explicit GroupMembers(fs::path copy) : copy_(std::move(copy)) {
    if (const auto failure = testsupport::PrivateMountNamespaceFailure()) {
      why_ = *failure;
      return;
    }
    std::ifstream system("/etc/group");
    for (std::string line; std::getline(system, line);) lines_.push_back(line);
    Set(static_cast<gid_t>(-1), "");
    mounted_ = ::mount(copy_.c_str(), "/etc/group", nullptr, MS_BIND, nullptr) == 0;
    if (!mounted_) why_ = std::string("the group database cannot be bind-mounted: ") + std::strerror(errno);
  }
  ~GroupMembers() {
    if (mounted_) ::umount2("/etc/group", MNT_DETACH);
  }
  GroupMembers(const GroupMembers&) = delete;
  GroupMembers& operator=(const GroupMembers&) = delete;
  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  // Rewritten in place, so that the mount shows it.
  void Set(gid_t gid, const std::string& members) const {
    std::ofstream file(copy_, std::ios::trunc);
    const std::string field = ":" + std::to_string(gid) + ":";
    for (const std::string& line : lines_) {
      const size_t at = line.find(field, line.find(':') + 1);
      file << (at == std::string::npos ? line : line.substr(0, at + field.size()) + members) << '\n';
    }
  }

 private:
  fs::path copy_;
  std::vector<std::string> lines_;
  bool mounted_ = false;
  std::string why_;
};

// An access ACL on `folder` that gives the user or group (`tag` ACL_USER or ACL_GROUP) `id` the rights
// `perm`, as `setfacl -m` on a 0775 folder leaves it: the owning group keeps rwx, and the mask, shown
// as the group bits of the mode, is rwx.
bool GiveAccess(const fs::path& folder, uint16_t tag, uint32_t id, uint16_t perm) {
  constexpr auto kNoId = static_cast<__u32>(ACL_UNDEFINED_ID);
  const posix_acl_xattr_header header{POSIX_ACL_XATTR_VERSION};
  std::vector<posix_acl_xattr_entry> entries = {
      {ACL_USER_OBJ, 7, kNoId},
      {ACL_GROUP_OBJ, 7, kNoId},
      {ACL_MASK, 7, kNoId},
      {ACL_OTHER, 5, kNoId},
      {static_cast<__le16>(tag), static_cast<__le16>(perm), id},
  };
  // The system takes the entries in the order of their tags only.
  std::ranges::sort(entries, {}, &posix_acl_xattr_entry::e_tag);
  std::string value(reinterpret_cast<const char*>(&header), sizeof header);
  for (const auto& entry : entries) value.append(reinterpret_cast<const char*>(&entry), sizeof entry);
  return ::setxattr(folder.c_str(), "system.posix_acl_access", value.data(), value.size(), 0) == 0;
}

// Group write on a level is the user's alone only in the user's private group when that group lists
// no member but the user, and no access ACL names a user or a group that may write: a colleague added
// to the group, or given write in an ACL, could otherwise move the lock folder away while a run holds
// its lock. One given read (a web server, a backup agent) changes nothing.
TEST_F(HomeWalk, GroupWriteIsTheUsersAloneOnlyInTheirPrivateGroupWithNoOtherMember) {
  const auto privateGroup = UsersPrivateGroup();
  if (!privateGroup) GTEST_SKIP() << "the user has no private group here";
  const GroupMembers members(root_.Path() / "group");
  if (!members.Mounted()) GTEST_SKIP() << members.Why();
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const uid_t otherUser = nobody->pw_uid;
  const gid_t otherGroup = nobody->pw_gid;
  const std::string login = walker_.login;
  const std::vector<fs::path> levels = {Home(), Home() / ".cache", Vornel()};
  const auto groupWritable = [&] {
    for (const fs::path& level : levels) {
      ASSERT_EQ(::chown(level.c_str(), static_cast<uid_t>(-1), *privateGroup), 0);
      fs::permissions(level, fs::perms(0775));
    }
  };
  // The home folder in the private group, its other levels 0700, and an ACL entry on it.
  const auto homeAcl = [&](uint16_t tag, uint32_t id, uint16_t perm) {
    return [&, tag, id, perm] {
      ASSERT_EQ(::chown(Home().c_str(), static_cast<uid_t>(-1), *privateGroup), 0);
      ASSERT_TRUE(GiveAccess(Home(), tag, id, perm)) << std::strerror(errno);
      ASSERT_EQ(fs::status(Home()).permissions(), fs::perms(0775)) << "the mask shows as the group's bits";
    };
  };
  struct Case {
    const char* name;
    std::string members;
    std::function<void()> arrange;
    bool passes;
  };
  const std::vector<Case> cases = {
      {"the levels 0775 in the private group", "", groupWritable, true},
      {"the same, the group naming the user as its member", login, groupWritable, true},
      {"the same, the group with another member", "nobody", groupWritable, false},
      {"the same, the group with the user and another member", login + ",nobody", groupWritable, false},
      {"a home folder whose access ACL gives another user rwx", "", homeAcl(ACL_USER, otherUser, 7), false},
      {"a home folder whose access ACL gives another group rwx", "", homeAcl(ACL_GROUP, otherGroup, 7), false},
      {"a home folder whose access ACL gives another user r-x", "", homeAcl(ACL_USER, otherUser, 5), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshHome();
    members.Set(*privateGroup, c.members);
    c.arrange();
    EXPECT_EQ(fw::UniqueFd(fw::OpenPrivateStateFolder("locks")).Valid(), c.passes);
    EXPECT_EQ(fs::exists(Vornel() / "locks"), c.passes) << "made below a level another user may write";
  }
}

// The levels on the way may be root's; a primary group that does not bear the user's name is not
// the user's own. Seen from a user who is not root.
TEST_F(HomeWalk, AnotherUsersWalkPassesLevelsOfRootsButNotAGroupSharedWithOthers) {
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  const fs::path home = root_.Path() / "Users/nobody";
  fs::create_directories(home / ".cache/vornel");
  for (const fs::path& level : {root_.Path() / "Users", home, home / ".cache"}) fs::permissions(level, fs::perms(0755));
  fs::permissions(home / ".cache/vornel", fs::perms(0700));
  // Home and "vornel" are the user's, ".cache" between them root's.
  ASSERT_EQ(::chown(home.c_str(), uid, gid), 0);
  ASSERT_EQ(::chown((home / ".cache/vornel").c_str(), uid, gid), 0);
  EXPECT_TRUE(testsupport::AsUnprivilegedUser([] {
    const fw::UniqueFd folder(fw::OpenPrivateStateFolder("locks"));
    return folder.Valid();
  }));
  EXPECT_TRUE(fs::is_directory(home / ".cache/vornel/locks"));

  // Writable by the user's primary group, "nogroup", which is no group of the user's own.
  fs::permissions(home / ".cache/vornel", fs::perms(0770));
  EXPECT_FALSE(testsupport::AsUnprivilegedUser(
      [] { return fw::IsPrivateFolder(fw::HostRoot::ToHost(fw::UserHomeText() + "/.cache/vornel/locks")); }));
}

// The installer's state folders are made private, and one that is not the user's alone is never used.
TEST(PrivateStateFolder, IsMadePrivateAndRefusedWhenOpenOrALink) {
  const testsupport::TempFolder root;
  fw::HostRoot::Set(root.Path());
  const fs::path home = fw::HostRoot::ToHost(fw::UserHomeText()) / ".cache/vornel";
  const int made = fw::OpenPrivateStateFolder("locks");
  ASSERT_GE(made, 0);
  ::close(made);
  for (const fs::path& level : {home.parent_path(), home, home / "locks"})
    EXPECT_EQ(fs::status(level).permissions(), fs::perms::owner_all) << level;

  fs::permissions(home / "locks", fs::perms(0770));
  EXPECT_EQ(fw::OpenPrivateStateFolder("locks"), -1);
  EXPECT_EQ(fs::status(home / "locks").permissions(), fs::perms(0770)) << "an existing folder keeps its mode";

  fw::MakePrivateFolders(root.Path() / "elsewhere");
  fs::create_directory_symlink(root.Path() / "elsewhere", home / "records");
  EXPECT_EQ(fw::OpenPrivateStateFolder("records"), -1);
}

}  // namespace

// Under the machine's own root the walk starts at the home folder $HOME names, whatever lies above it,
// and checks every level from there down; a folder outside the home folder is walked from "/", through
// every level above it (here through the temporary folder, which the walk passes as root's sticky one).
TEST(PrivateStateFolder, UnderTheMachinesRootTheWalkStartsAtTheHomeFolder) {
  const testsupport::TempFolder home;
  const testsupport::TempFolder elsewhere;
  fs::permissions(home.Path(), fs::perms(0755));
  // $HOME as it was, whatever the test ends with.
  struct KeptHome {
    std::optional<std::string> text =
        std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
    ~KeptHome() {
      if (text)
        ::setenv("HOME", text->c_str(), 1);
      else
        ::unsetenv("HOME");
    }
  } const kept;
  ::setenv("HOME", home.Path().c_str(), 1);
  fw::HostRoot::Set("/");

  const fw::UniqueFd locks(fw::OpenPrivateStateFolder("locks"));
  EXPECT_TRUE(locks.Valid());
  EXPECT_TRUE(fs::is_directory(home.Path() / ".cache/vornel/locks"));
  fs::permissions(home.Path() / ".cache/vornel", fs::perms(0777));
  EXPECT_EQ(fw::OpenPrivateStateFolder("locks"), -1) << "a level below the home folder open to all";

  // Outside it, a level open to all in a folder the walk passes, beside one that is closed.
  const fs::path open = elsewhere.Path() / "open";
  const fs::path closed = elsewhere.Path() / "closed";
  for (const fs::path& level : {open, closed}) fs::create_directory(level);
  fs::permissions(open, fs::perms(0777));
  fs::permissions(closed, fs::perms(0755));
  fw::MakePrivateFolders(closed / "private");
  EXPECT_TRUE(fw::IsPrivateFolder(closed / "private")) << "made and passed below the closed level";
  fw::MakePrivateFolders(open / "private");
  EXPECT_FALSE(fs::exists(open / "private")) << "made below a level open to all";
  fs::create_directory(open / "private");
  fs::permissions(open / "private", fs::perms::owner_all);
  EXPECT_FALSE(fw::IsPrivateFolder(open / "private")) << "a level above it open to all";
}
