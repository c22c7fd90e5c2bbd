#include "framework/files/ItemRecords.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <functional>
#include <string_view>

#include "framework/base/Random.h"
#include "framework/base/TestHooks.h"
#include "framework/base/Ticks.h"
#include "framework/files/BoundedRead.h"
#include "framework/files/FileTree.h"
#include "framework/files/UserFolders.h"

namespace fw {
namespace {

constexpr char kFolderName[] = "records";
// A record being written; the writer holds a lock on it until it is moved into place.
constexpr char kPendingPrefix[] = ".pending-";
constexpr int kPendingAttempts = 8;
// The first field of a record of this format: a record of an earlier one matches nothing.
constexpr std::string_view kFormat = "item-record-2";
// A record holds a path text, a few names and short fields; anything longer is none of ours.
constexpr size_t kMaxRecordBytes = 2 * PATH_MAX + 256;
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// How long a record waits for the records' lock while another run holds it: a sweep takes far less,
// so a run that keeps it longer is stopped, and this record fails rather than freeze its run.
constexpr int64_t kLockWaitTicks = 5 * 60;

std::function<void(bool before)>& AroundListing() {
  static std::function<void(bool)> hook;
  return hook;
}
const testhooks::OnReset kReset([] { AroundListing() = nullptr; });

constexpr std::string_view kMadeForWords[] = {"none", "set-aside", "staging", "working", "removal", "temporary"};

std::string RecordName(const ItemIdentity& identity) {
  return std::to_string(identity.item.device) + "-" + std::to_string(identity.item.inode) + "-" +
         std::to_string(identity.bornSeconds) + "-" + std::to_string(identity.bornNanoseconds);
}

// A record's content: the format, its order, the folder's device, inode and path, then each name
// with what the item is there; every field ended by a NUL, which no path text holds.
struct Content {
  uint64_t order = 0;
  FileIdentity folder;
  std::string place;
  std::vector<RecordedName> names;
};

std::string Encode(const Content& content) {
  std::vector<std::string> fields = {std::string(kFormat), std::to_string(content.order),
                                     std::to_string(content.folder.device), std::to_string(content.folder.inode),
                                     content.place};
  for (const RecordedName& name : content.names) {
    fields.push_back(name.name);
    fields.emplace_back(kMadeForWords[static_cast<size_t>(name.madeFor)]);
  }
  std::string bytes;
  for (const std::string& field : fields) bytes += field + '\0';
  return bytes;
}

std::optional<uint64_t> Number(std::string_view field) {
  uint64_t number = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), number);
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return number;
}

std::optional<MadeFor> MadeForOf(std::string_view word) {
  const auto* found = std::find(std::begin(kMadeForWords), std::end(kMadeForWords), word);
  if (found == std::end(kMadeForWords)) return std::nullopt;
  return static_cast<MadeFor>(found - std::begin(kMadeForWords));
}

constexpr size_t kNamesStart = 5;

std::optional<Content> Decode(std::string_view bytes) {
  std::vector<std::string_view> fields;
  for (size_t end; (end = bytes.find('\0')) != std::string_view::npos; bytes.remove_prefix(end + 1))
    fields.push_back(bytes.substr(0, end));
  if (!bytes.empty() || fields.size() < kNamesStart + 2 || (fields.size() - kNamesStart) % 2 != 0 ||
      fields[0] != kFormat || fields[4].empty())
    return std::nullopt;
  const auto order = Number(fields[1]);
  const auto device = Number(fields[2]);
  const auto inode = Number(fields[3]);
  if (!order || !device || !inode) return std::nullopt;
  Content content{*order, {*device, *inode}, std::string(fields[4]), {}};
  for (size_t field = kNamesStart; field < fields.size(); field += 2) {
    const auto madeFor = MadeForOf(fields[field + 1]);
    if (fields[field].empty() || !madeFor) return std::nullopt;
    content.names.push_back({std::string(fields[field]), *madeFor});
  }
  return content;
}

std::optional<Content> ReadRecord(int file) {
  const auto bytes = ReadWithin(file, kMaxRecordBytes);
  return bytes ? Decode(*bytes) : std::nullopt;
}

// Whether the item is, on evidence, no longer where it was recorded: the folder's path names nothing
// or reaches another folder (renamed, unmounted), or that folder holds the item at none of its names
// that carry a kind. What cannot be looked at (descriptors or memory run out, access, I/O) is no
// evidence.
bool Gone(const ItemIdentity& identity, const Content& content) {
  const UniqueFd folder(::open(content.place.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.Valid()) return errno == ENOENT || errno == ENOTDIR;
  const auto folderIdentity = FileIdentityOf(folder.Get());
  if (!folderIdentity) return false;
  if (*folderIdentity != content.folder) return true;
  return std::none_of(content.names.begin(), content.names.end(), [&](const RecordedName& name) {
    if (name.madeFor == MadeFor::None) return false;
    const auto there = IdentityAt(folder.Get(), name.name);
    // A name that holds nothing (the look failed with ENOENT) differs from one that cannot be looked at.
    return there ? *there == identity : errno != ENOENT && errno != ENOTDIR;
  });
}

std::optional<ItemIdentity> IdentityFromName(std::string_view name) {
  uint64_t numbers[4] = {};
  const char* at = name.data();
  const char* end = name.data() + name.size();
  for (size_t i = 0; i < 4; ++i) {
    if (i > 0 && (at == end || *at++ != '-')) return std::nullopt;
    const auto parsed = std::from_chars(at, end, numbers[i]);
    if (parsed.ec != std::errc()) return std::nullopt;
    at = parsed.ptr;
  }
  if (at != end) return std::nullopt;
  ItemIdentity identity{{numbers[0], numbers[1]}, static_cast<int64_t>(numbers[2]), static_cast<uint32_t>(numbers[3])};
  if (RecordName(identity) != name) return std::nullopt;
  return identity;
}

// Drops, under the records' lock, the records that no live run holds and whose items are Gone, or
// that hold no record of this format (an earlier one's, or more than a record holds), and the
// pending records of writers that were killed (no one holds their lock); a record that cannot be
// read stays. The greatest order among the records kept; none when the folder cannot be listed,
// which is no empty folder: a new record's order must exceed every kept one's.
std::optional<uint64_t> DropStale(int records, int listed) {
  if (AroundListing()) AroundListing()(true);
  const auto names = ListChildNamesAt(listed);
  if (AroundListing()) AroundListing()(false);
  if (!names) return std::nullopt;
  uint64_t greatest = 0;
  for (const std::string& name : *names) {
    const UniqueFd file(::openat(records, name.c_str(), kReadFlags));
    struct stat info {};
    if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const bool held = ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0;
    bool stale = !held;
    if (!name.starts_with(kPendingPrefix)) {
      const auto identity = IdentityFromName(name);
      const auto bytes = ReadWithin(file.Get(), kMaxRecordBytes);
      const auto content = bytes ? Decode(*bytes) : std::nullopt;
      // A file too long for a record is none; one that cannot be read may be one.
      const bool unread = !bytes && static_cast<uint64_t>(info.st_size) <= kMaxRecordBytes;
      stale = !held && !unread && (!identity || !content || Gone(*identity, *content));
      if (!stale && content) greatest = std::max(greatest, content->order);
    }
    // Only the file that was looked at goes, never one a writer has put there since.
    if (stale && StillNames(records, name, file.Get())) ::unlinkat(records, name.c_str(), 0);
  }
  return greatest;
}

// Takes the records' lock, waiting no longer than kLockWaitTicks for another run that holds it.
bool LockRecords(int listed) {
  const int64_t start = Ticks();
  while (::flock(listed, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || Ticks() - start > kLockWaitTicks) return false;
    PauseBriefly();
  }
  return true;
}

}  // namespace

std::optional<ItemRecords> ItemRecords::Open() {
  UniqueFd folder(OpenPrivateStateFolder(kFolderName));
  if (!folder.Valid()) return std::nullopt;
  return ItemRecords(std::move(folder));
}

std::optional<ItemRecords::Held> ItemRecords::Record(const ItemIdentity& identity, int folder,
                                                     const std::filesystem::path& place,
                                                     const std::vector<RecordedName>& names,
                                                     std::optional<uint64_t> order) const {
  const int records = folder_.Get();
  const auto folderIdentity = FileIdentityOf(folder);
  // The folder is held as a path descriptor, which can be neither read nor locked: an opening of
  // it is. Its lock keeps the orders of records made at once apart.
  const UniqueFd listed(::openat(records, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folderIdentity || !listed.Valid() || !LockRecords(listed.Get())) return std::nullopt;
  const auto greatest = DropStale(records, listed.Get());
  if (!greatest) return std::nullopt;
  const uint64_t given = order.value_or(*greatest + 1);
  const std::string bytes = Encode({given, *folderIdentity, place.string(), names});
  Random random;
  for (int attempt = 0; attempt < kPendingAttempts; ++attempt) {
    const std::string pending =
        kPendingPrefix + std::to_string(::getpid()) + "-" + std::to_string(random.InRange(0, INT64_MAX));
    UniqueFd file(::openat(records, pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.Valid() && errno == EEXIST) continue;
    if (!file.Valid()) return std::nullopt;
    // Locked before it takes the record's name, as every sweep keeps a record whose writer holds it.
    // No sweep meets it before: every sweep runs under the records' lock, which this run holds.
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) == 0 && WriteWhole(file.Get(), bytes) &&
        ::renameat(records, pending.c_str(), records, RecordName(identity).c_str()) == 0)
      return Held(std::move(file), given);
    ::unlinkat(records, pending.c_str(), 0);
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<ItemRecords::Entry> ItemRecords::Find(const ItemIdentity& identity, int folder,
                                                    const std::string& name) const {
  const UniqueFd file(::openat(folder_.Get(), RecordName(identity).c_str(), kReadFlags));
  const auto content = file.Valid() ? ReadRecord(file.Get()) : std::nullopt;
  if (!content || FileIdentityOf(folder) != content->folder) return std::nullopt;
  for (const RecordedName& recorded : content->names)
    if (recorded.name == name && recorded.madeFor != MadeFor::None) return Entry{recorded.madeFor, content->order};
  return std::nullopt;
}

void ItemRecords::Drop(const ItemIdentity& identity) const {
  ::unlinkat(folder_.Get(), RecordName(identity).c_str(), 0);
}

void AroundRecordsListingForTests(std::function<void(bool before)> around) { AroundListing() = std::move(around); }

}  // namespace fw
