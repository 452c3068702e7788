/*
 * Drives SettingsStore, a keyed store of ints and floats kept in an SQLite file, from plain reads
 * in memory to files that are damaged, locked, linked or opened by two processes at once. The
 * persistence tests write, flush or save, destroy the store and then open the same path again,
 * because reading back from a store that is still open says nothing about the disk. Tests that
 * walk a table of cases build the input file first, note its bytes, open the store on it and then
 * compare both the new file and the one kept aside. Log lines count as behaviour here: many tests
 * check how many were written as well as what they say.
 */
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

#include "store_test_support.h"

namespace {

using engine::SettingsStore;
using store_test::LogLines;
using store_test::ScratchDir;
using store_test::StoreInFolder;
using store_test::read_file;
using store_test::run_in_crashing_child;
using store_test::write_file;
namespace fs = std::filesystem;

// Inheriting the helper lets test bodies use dir, log and open_store() unqualified. GoogleTest
// makes a new fixture object per test, so no folder or log is shared, and stores local to a test
// body close before the folder is removed.
class SettingsStoreTest : public ::testing::Test, protected store_test::StoreInFolder {};

// --- values in memory -------------------------------------------------------

TEST(SettingsStoreValues, MissingAndMismatchedKeysReadTheDefault) {
  enum class Stored { nothing, int_7, float_half };
  struct Case {
    Stored stored;
    // An empty optional selects the call without a default argument, which must then read as 0 or
    // 0.0f.
    std::optional<int> int_default;
    std::optional<float> float_default;
    int expected_int;
    float expected_float;
  };
  const Case cases[] = {
      {Stored::nothing, std::nullopt, std::nullopt, 0, 0.0f},    {Stored::nothing, 4, 2.5f, 4, 2.5f},
      {Stored::int_7, std::nullopt, std::nullopt, 7, 0.0f},      {Stored::int_7, 4, 2.5f, 7, 2.5f},
      {Stored::float_half, std::nullopt, std::nullopt, 0, 0.5f}, {Stored::float_half, 4, 2.5f, 4, 0.5f},
  };
  // Both getters run against the same stored value, so one of them mismatches whenever something
  // is stored. With 7 stored and defaults 4 and 2.5f, get_int gives 7 and get_float gives 2.5f:
  // the int is not converted to 7.0f.
  for (const Case& c : cases) {
    auto store = SettingsStore::open_in_memory();
    if (c.stored == Stored::int_7) store->set_int("k", 7);
    if (c.stored == Stored::float_half) store->set_float("k", 0.5f);
    const int got_int = c.int_default ? store->get_int("k", *c.int_default) : store->get_int("k");
    const float got_float = c.float_default ? store->get_float("k", *c.float_default) : store->get_float("k");
    SCOPED_TRACE(static_cast<int>(c.stored));
    EXPECT_EQ(got_int, c.expected_int);
    EXPECT_EQ(got_float, c.expected_float);
    EXPECT_EQ(store->has_key("k"), c.stored != Stored::nothing);
  }
}

TEST(SettingsStoreValues, KeysDifferingOnlyInCaseAreSeparate) {
  auto store = SettingsStore::open_in_memory();
  store->set_float("music", 0.5f);
  store->set_int("Music", 1);
  store->set_float("sensitivity", 0.25f);
  EXPECT_EQ(store->get_float("music"), 0.5f);
  EXPECT_EQ(store->get_int("Music"), 1);
  // A key of the other type reads as the default, so -1 here shows that "music" did not pick up
  // the int stored under "Music".
  EXPECT_EQ(store->get_int("music", -1), -1);
  EXPECT_EQ(store->get_float("Music", -1.0f), -1.0f);
  EXPECT_FALSE(store->has_key("Sensitivity"));
  EXPECT_FALSE(store->has_key("MUSIC"));
}

TEST(SettingsStoreValues, WriteChangesTheType) {
  auto store = SettingsStore::open_in_memory();
  store->set_int("k", 3);
  store->set_float("k", 1.5f);
  EXPECT_EQ(store->type_of("k"), SettingsStore::ValueType::real);
  EXPECT_EQ(store->get_int("k", -1), -1);
  EXPECT_EQ(store->get_float("k"), 1.5f);
  EXPECT_EQ(store->type_of("other"), SettingsStore::ValueType::missing);
}

TEST(SettingsStoreValues, KeysAreListedInByteOrder) {
  auto store = SettingsStore::open_in_memory();
  // Inserted out of order on purpose. In byte order digits come before capitals and capitals
  // before small letters, so "Vehicle 0" sorts ahead of "music", which an alphabetical order
  // ignoring case would reverse.
  for (const char* key : {"sound", "Cash", "music", "Music", "3FirstTime", "Vehicle 0"}) store->set_int(key, 1);
  const std::vector<std::string> expected = {"3FirstTime", "Cash", "Music", "Vehicle 0", "music", "sound"};
  EXPECT_EQ(store->keys(), expected);
}

TEST_F(SettingsStoreTest, RewritingTheSameValueLeavesNothingToWrite) {
  auto store = open_store();
  store->set_float("Sensitivity", 3.0f);
  store->set_int("Cash", 25);
  ASSERT_TRUE(store->flush());
  // What a slider component does every frame.
  store->set_float("Sensitivity", 3.0f);
  store->set_int("Cash", 25);
  // Both keys already hold these values and types since the flush, so the two sets must not mark
  // the store as changed; otherwise a value set every frame would cause a disk write every frame.
  EXPECT_FALSE(store->has_pending_changes());
  // A type change or a sign change of zero is a real change.
  store->set_float("Cash", 25.0f);
  // 25 and 25.0f compare equal as numbers, so the store has to compare the type as well as the
  // value.
  EXPECT_TRUE(store->has_pending_changes());
  ASSERT_TRUE(store->flush());
  store->set_float("zero", 0.0f);
  ASSERT_TRUE(store->flush());
  // 0.0f == -0.0f is true in C++, so a plain comparison would miss this change. The sign bit has
  // to count.
  store->set_float("zero", -0.0f);
  EXPECT_TRUE(store->has_pending_changes());
}

TEST_F(SettingsStoreTest, NanIsRefusedAndLogged) {
  auto store = open_store();
  store->set_float("music", 0.5f);
  // SQLite turns a bound NaN into NULL, so it could not be read back as a number. The earlier 0.5f
  // has to survive the refused write.
  store->set_float("music", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(store->get_float("music"), 0.5f);
  EXPECT_EQ(log.count_containing("NaN"), 1);
  // Nothing unwritable is left pending to make every later flush fail.
  EXPECT_TRUE(store->flush());
}

TEST(SettingsStoreValues, InMemoryStoreKeepsValuesAndSavesTrivially) {
  // The path ":memory:" must give the same kind of store as open_in_memory(). Flush and save
  // succeed on both although nothing reaches a disk, unlike a store that wanted a file and could
  // not have one, where both return false.
  std::unique_ptr<SettingsStore> stores[] = {SettingsStore::open_in_memory(), SettingsStore::open(":memory:", {})};
  for (auto& store : stores) {
    EXPECT_FALSE(store->is_persistent());
    store->set_int("Cash", 5);
    EXPECT_TRUE(store->flush());
    EXPECT_TRUE(store->save());
    EXPECT_EQ(store->get_int("Cash"), 5);
    store->delete_all();
    EXPECT_TRUE(store->keys().empty());
  }
}

// --- persistence ------------------------------------------------------------

TEST_F(SettingsStoreTest, CreatesMissingFoldersAndPersistsAcrossReopen) {
  // Neither "a" nor "b" exists yet, so open has to create the whole chain of folders.
  const fs::path nested = dir.path() / "a" / "b" / "prefs.db";
  {
    auto store = SettingsStore::open(nested, log.sink());
    EXPECT_TRUE(store->is_persistent());
    store->set_int("LockLevel", 3);
    store->set_float("music", 0.75f);
    EXPECT_TRUE(store->save());
  }
  auto store = SettingsStore::open(nested, log.sink());
  EXPECT_EQ(store->get_int("LockLevel"), 3);
  EXPECT_EQ(store->get_float("music"), 0.75f);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(SettingsStoreTest, ClosingWritesPendingChanges) {
  // The temporary store is destroyed at the end of this statement. With no flush or save called,
  // only closing the store can have written the value that the next line reads.
  open_store()->set_int("Cash", 40);
  EXPECT_EQ(open_store()->get_int("Cash"), 40);
}

TEST_F(SettingsStoreTest, ValuesAndTypesRoundTripExactly) {
  // Chosen for what a lossy path would spoil: fractions with no exact binary form, a whole number
  // that must stay a float, negative zero, the normal and subnormal extremes, and infinity. SQLite
  // keeps reals as doubles, which hold every one of these floats exactly.
  const float floats[] = {
      0.1f, 1.0f / 3.0f, 3.0f, -0.0f, FLT_MIN, FLT_MAX, FLT_TRUE_MIN, -1e-7f, std::numeric_limits<float>::infinity()};
  const int ints[] = {0, -1, INT_MAX, INT_MIN, 1 << 30};
  {
    auto store = open_store();
    for (std::size_t i = 0; i < std::size(floats); ++i) store->set_float("f" + std::to_string(i), floats[i]);
    for (std::size_t i = 0; i < std::size(ints); ++i) store->set_int("i" + std::to_string(i), ints[i]);
    ASSERT_TRUE(store->save());
  }
  auto store = open_store();
  for (std::size_t i = 0; i < std::size(floats); ++i) {
    const std::string key = "f" + std::to_string(i);
    EXPECT_EQ(store->type_of(key), SettingsStore::ValueType::real) << key;
    // Compares bits because == would accept 0.0f in place of -0.0f. The default 42.0f is not in
    // the list, so a lost key cannot pass as a match.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(store->get_float(key, 42.0f)), std::bit_cast<std::uint32_t>(floats[i]))
        << key;
  }
  for (std::size_t i = 0; i < std::size(ints); ++i) {
    const std::string key = "i" + std::to_string(i);
    EXPECT_EQ(store->type_of(key), SettingsStore::ValueType::integer) << key;
    EXPECT_EQ(store->get_int(key, 42), ints[i]) << key;
  }
}

TEST_F(SettingsStoreTest, TypeChangeIsPersisted) {
  {
    auto store = open_store();
    store->set_int("k", 2);
    ASSERT_TRUE(store->flush());
    // The number stays 2 and only the type changes, so a write skipped because the values are
    // equal would show up after the reopen as an integer.
    store->set_float("k", 2.0f);
    ASSERT_TRUE(store->save());
  }
  auto store = open_store();
  EXPECT_EQ(store->type_of("k"), SettingsStore::ValueType::real);
  EXPECT_EQ(store->get_int("k", -1), -1);
}

TEST_F(SettingsStoreTest, KeysAreStoredLiterallyNotAsSql) {
  // Covers quotes that would end an SQL string, a trailing space, the empty key, non-ASCII text, a
  // line break and the LIKE wildcards % and _.
  const std::vector<std::string> keys = {
      "x'); DROP TABLE settings; --", "\"; DELETE FROM settings; --", "Vehicle ", "", "ключ", "a\nb", "50%_"};
  {
    auto store = open_store();
    int n = 0;
    for (const auto& key : keys) store->set_int(key, ++n);
    ASSERT_TRUE(store->save());
  }
  auto store = open_store();
  int n = 0;
  for (const auto& key : keys) EXPECT_EQ(store->get_int(key, -1), ++n) << key;
  // Catches keys that were merged or added: a trimmed "Vehicle " would still be one key, but two
  // keys folded into one would lower the count.
  EXPECT_EQ(store->keys().size(), keys.size());
}

TEST_F(SettingsStoreTest, DeleteAllReachesTheFile) {
  {
    auto store = open_store();
    store->set_int("Cash", 10);
    store->set_int("LockLevel", 2);
    // Flushing first puts the two keys in the database, so the delete has to remove stored rows
    // and not just drop changes still waiting in memory.
    ASSERT_TRUE(store->flush());
    store->delete_all();
    store->set_int("FirstTime", 1);  // written after the clear, kept
    ASSERT_TRUE(store->save());
  }
  auto store = open_store();
  EXPECT_EQ(store->keys(), std::vector<std::string>{"FirstTime"});
}

TEST_F(SettingsStoreTest, CrashKeepsFlushedAndSavedWritesAndLosesTheRest) {
  for (const bool use_save : {false, true}) {
    SCOPED_TRACE(use_save ? "save" : "flush");
    const fs::path path = dir.path() / (use_save ? "saved.db" : "flushed.db");
    run_in_crashing_child([&] {
      // Opened inside the child because an SQLite connection must not be carried across fork().
      // The sink is left empty, as lines collected in the child's memory would be lost with it.
      auto store = SettingsStore::open(path, {});
      store->set_int("Cash", 25);
      store->set_float("music", 0.5f);
      // Returning without crashing makes the child exit with status 2, which the helper reports as
      // a failure, so a write that did not succeed cannot be mistaken for one that was lost.
      if (!(use_save ? store->save() : store->flush())) return;
      store->set_int("Cash", 30);  // never flushed
      store->set_int("LockLevel", 1);
      store_test::crash_now();
    });
    auto store = SettingsStore::open(path, log.sink());
    // 25 is the flushed value. Seeing 30 would mean that a change never flushed had reached the
    // file.
    EXPECT_EQ(store->get_int("Cash"), 25);
    EXPECT_EQ(store->get_float("music"), 0.5f);
    EXPECT_FALSE(store->has_key("LockLevel"));
  }
  EXPECT_TRUE(log.lines.empty());
}

// --- unreadable files -------------------------------------------------------

// Writes a healthy store with enough keys to span several pages, closed
// cleanly so everything is in the main file.
void write_healthy_store(const fs::path& path) {
  auto store = SettingsStore::open(path, {});
  for (int k = 0; k < 400; ++k) store->set_int("key number " + std::to_string(k), k);
  ASSERT_TRUE(store->save());
}

// A database made by SQLite directly, with `schema` and the given header
// fields, as another program (or an older or newer build) would leave it.
void write_database(const fs::path& path, const std::string& schema, int application_id, int user_version) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The header fields are set after the schema in the same run of statements. Both live in the
  // database file itself, so they remain after the connection closes.
  const std::string sql = schema + "; PRAGMA application_id=" + std::to_string(application_id) +
                          "; PRAGMA user_version=" + std::to_string(user_version);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Cases pass this id when the file should be taken for one of the store's own and be turned down
// for a different reason, such as its version or its tables; the foreign database passes 0
// instead.
constexpr int our_application_id = 0x4C534854;
constexpr const char* scores_table = "CREATE TABLE scores (name TEXT, points INTEGER)";

// Replaces a range with a fixed pattern, so a run can be repeated exactly: the first bytes are
// 0xA5, then 0xA5 ^ 31 = 0xBA. The file keeps its length, which leaves the damage as the only
// difference. No store may have the file open at this point.
void overwrite(const fs::path& path, std::size_t offset, std::size_t length) {
  std::string bytes = read_file(path);
  ASSERT_GE(bytes.size(), offset + length);
  for (std::size_t i = 0; i < length; ++i) bytes[offset + i] = static_cast<char>(0xA5 ^ (i * 31));
  write_file(path, bytes);
}

void set_byte(const fs::path& path, std::size_t offset, char value) {
  std::string bytes = read_file(path);
  ASSERT_GT(bytes.size(), offset);
  bytes[offset] = value;
  write_file(path, bytes);
}

// Header byte 18 is 2 for a database in WAL mode. Reading such a file makes
// its log files; a file in rollback mode must gain none.
bool in_wal_mode(const std::string& bytes) { return bytes.size() > 18 && bytes[18] == 2; }

// The four-iterator form of mismatch stops at the end of the shorter string. "abc" against "abd"
// gives 2, and "ab" against "abc" also gives 2, the length of the shared part.
std::size_t first_difference(const std::string& a, const std::string& b) {
  return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

// Counts through Linux's /proc. The directory iterator holds a descriptor of its own and is
// counted too, but that adds the same one to both readings, so comparing them still works.
std::size_t open_file_handles() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST_F(SettingsStoreTest, UnreadableFileIsKeptAsideAndReplacedByAnEmptyStore) {
  struct Case {
    const char* name;
    // Builds the bad file at the given path and must leave it closed, since its bytes are read
    // right afterwards as the original.
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"text file", [](const fs::path& p) { write_file(p, "music=0.5\nsound=1\n"); }},
      {"another program's database", [](const fs::path& p) { write_database(p, scores_table, 0, 0); }},
      {"newer format of ours", [](const fs::path& p) { write_database(p, scores_table, our_application_id, 7); }},
      {"ours without a settings table",
       [](const fs::path& p) { write_database(p, scores_table, our_application_id, 1); }},
      {"settings is a view",
       [](const fs::path& p) {
         // The view has the expected name and column names, so a test query alone would accept it,
         // yet rows cannot be inserted into it.
         write_database(p, "CREATE VIEW settings AS SELECT 'Cash' AS key, 5 AS value", our_application_id, 1);
       }},
      {"settings table of another shape",
       [](const fs::path& p) {
         write_database(p, "CREATE TABLE settings (name TEXT, amount REAL)", our_application_id, 1);
       }},
      {"unsupported schema format",
       [](const fs::path& p) {
         write_healthy_store(p);
         // Bytes 44 to 47 of the header hold the schema format number, high byte first. SQLite
         // knows formats 1 to 4, so a last byte of 5 makes it refuse the file.
         set_byte(p, 47, 5);
       }},
      {"damaged header",
       [](const fs::path& p) {
         write_healthy_store(p);
         // The first 16 bytes are the signature by which SQLite recognises a database file.
         overwrite(p, 0, 16);
       }},
      {"damaged table page",
       [](const fs::path& p) {
         write_healthy_store(p);
         // With 4096-byte pages this starts 8 bytes into page 2. Page 1, with the file header and
         // the schema, stays intact, so the damage shows only once the table's content is read.
         overwrite(p, 4096 + 8, 2000);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreInFolder at;
    const fs::path path = at.file(), aside = at.aside();
    c.make(path);
    const std::string original = read_file(path);
    // Taken before the store opens, for the comparison at the end of the case. A connection left
    // behind after rejecting the bad file would raise the later count.
    const std::size_t handles_before = open_file_handles();
    {
      auto store = at.open_store();
      EXPECT_TRUE(store->is_persistent());
      EXPECT_TRUE(store->keys().empty());
      store->set_int("Cash", 25);
      EXPECT_TRUE(store->save());
    }
    // EXPECT, not ASSERT: one failing case must not hide the others.
    EXPECT_EQ(at.log.lines.size(), 1u);
    if (!at.log.lines.empty()) {
      const std::string& line = at.log.lines[0];
      EXPECT_EQ(line.find('\n'), std::string::npos) << line;
      // The closing quote matters: the kept file's name begins with the same path, so searching
      // for the path alone would match that name and prove nothing about the original being named.
      EXPECT_NE(line.find(path.string() + "\""), std::string::npos) << line;
      EXPECT_NE(line.find(aside.string()), std::string::npos) << line;
    }
    const std::string kept = read_file(aside);
    // Compared with == inside EXPECT_TRUE so that a failure reports one offset instead of printing
    // two whole binary files.
    EXPECT_TRUE(kept == original) << "the kept file differs from byte " << first_difference(kept, original);
    if (!in_wal_mode(original)) {
      for (const char* suffix : {"-wal", "-shm"}) EXPECT_FALSE(fs::exists(aside.string() + suffix)) << suffix;
    }
    // The new file is a working store.
    LogLines reopen_log;
    EXPECT_EQ(SettingsStore::open(path, reopen_log.sink())->get_int("Cash"), 25);
    EXPECT_TRUE(reopen_log.lines.empty());
    EXPECT_EQ(open_file_handles(), handles_before) << "a connection was left open";
  }
}

TEST_F(SettingsStoreTest, EachUnreadableFileGetsTheNextFreeNameWithItsSidecars) {
  write_file(file(), "first broken file");
  // The returned store is destroyed at once; opening it is enough to move the broken file aside
  // and put a new store in its place.
  open_store();
  write_file(file(), "second broken file");
  // A log belongs to the database it was written for. Left behind, it would sit beside the new
  // prefs.db under the name SQLite looks for.
  write_file(dir.path() / "prefs.db-wal", "its log");
  open_store();
  EXPECT_EQ(read_file(dir.path() / "prefs.db.unreadable-1"), "first broken file");
  EXPECT_EQ(read_file(dir.path() / "prefs.db.unreadable-2"), "second broken file");
  // The suffix goes after the number, so SQLite would still find the log next to its database.
  EXPECT_EQ(read_file(dir.path() / "prefs.db.unreadable-2-wal"), "its log");
  EXPECT_EQ(log.count_containing("prefs.db.unreadable-2\""), 1);
  EXPECT_EQ(open_store()->keys().size(), 0u);
  // The third open found a healthy store and added nothing to the two lines from the broken files.
  EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(SettingsStoreTest, EmptyFileIsANewStoreNotAnUnreadableOne) {
  // SQLite takes a file of zero length as a new, empty database, so there is nothing worth keeping
  // aside.
  write_file(file(), "");
  auto store = open_store();
  EXPECT_TRUE(store->is_persistent());
  EXPECT_FALSE(fs::exists(dir.path() / "prefs.db.unreadable-1"));
  EXPECT_TRUE(log.lines.empty());
}

// --- disk trouble -----------------------------------------------------------

TEST_F(SettingsStoreTest, UnusableLocationKeepsValuesInMemoryAndSaveFails) {
  // A plain file where a folder is needed blocks creation even for root, which a folder without
  // write permission would not.
  write_file(dir.path() / "not-a-folder", "x");
  auto store = SettingsStore::open(dir.path() / "not-a-folder" / "prefs.db", log.sink());
  EXPECT_FALSE(store->is_persistent());
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("not-a-folder"), std::string::npos);
  store->set_int("Cash", 5);
  EXPECT_EQ(store->get_int("Cash"), 5);
  EXPECT_FALSE(store->flush());
  EXPECT_FALSE(store->save());
}

// Holds the write lock of the store file from a second connection.
class OtherWriter {
 public:
  // The caller's SQL decides how strong the lock is. Failures are reported with EXPECT because
  // ASSERT returns from the function, which a constructor does not allow.
  explicit OtherWriter(const fs::path& path, const char* lock_sql) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, lock_sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
  }
  // Ends the transaction without changing the file and closes the connection, so the lock lasts
  // exactly as long as this object's scope.
  ~OtherWriter() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  // A copy would close the same connection twice.
  OtherWriter(const OtherWriter&) = delete;
  OtherWriter& operator=(const OtherWriter&) = delete;

 private:
  sqlite3* db_ = nullptr;
};

TEST_F(SettingsStoreTest, FailedFlushIsReportedOnceKeptAndRetried) {
  auto store = open_store();
  {
    OtherWriter other(file(), "BEGIN IMMEDIATE");
    store->set_int("Cash", 25);
    EXPECT_FALSE(store->flush());
    // The second failure in a row adds no log line, so a lock lasting many frames does not fill
    // the log.
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(log.count_containing("failed"), 1);
    EXPECT_TRUE(store->has_pending_changes());
    EXPECT_FALSE(store->save());  // an explicit save always reports
    EXPECT_EQ(log.count_containing("failed"), 2);
  }
  // The lock is gone and nothing has been set again, so success here means the value was held over
  // from the failed attempts.
  EXPECT_TRUE(store->flush());
  EXPECT_EQ(log.count_containing("works again"), 1);
  // Closes this connection first, so the next read comes from the file.
  store.reset();
  EXPECT_EQ(open_store()->get_int("Cash"), 25);
}

TEST_F(SettingsStoreTest, FileLockedByAnotherProgramIsNotMovedAside) {
  {
    auto store = open_store();
    store->set_int("LockLevel", 4);
  }
  {
    // On a database in WAL mode, BEGIN EXCLUSIVE still lets other connections read. The exclusive
    // locking mode shuts out readers as well, so the store cannot even look at its file.
    OtherWriter other(file(), "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE");
    auto store = open_store();
    EXPECT_FALSE(store->is_persistent());
    EXPECT_FALSE(store->save());
  }
  // A busy file is not a damaged one: moving it aside would take a good store away from the
  // program using it.
  EXPECT_FALSE(fs::exists(dir.path() / "prefs.db.unreadable-1"));
  EXPECT_EQ(open_store()->get_int("LockLevel"), 4);
}

// --- two copies of the game on one profile ----------------------------------

// Both children block on the gate pipe until the parent closes its end, so
// they open the new store at the same moment.
pid_t start_writer_child(const int gate[2], const fs::path& file, const std::string& key, int value) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The read below ends once no process holds the write end, so a child that kept its own copy
  // would wait forever.
  close(gate[1]);
  char byte = 0;
  (void)!read(gate[0], &byte, 1);
  auto store = SettingsStore::open(file, {});
  // Distinct exit codes tell a store that could not use its file (3) from one whose flushes kept
  // failing (4).
  if (!store->is_persistent()) _exit(3);
  store->set_int(key, value);
  // A flush that finds the other game writing is kept and tried again, as the
  // game does on its next flush; on a busy machine that can take a few tries.
  bool flushed = false;
  for (int attempt = 0; attempt < 20 && !flushed; ++attempt) flushed = store->flush();
  if (!flushed) _exit(4);
  // _exit runs no destructors, so the store has to be closed explicitly.
  store.reset();
  _exit(0);
}

TEST_F(SettingsStoreTest, TwoGamesStartingOnANewProfileBothKeepTheirWrites) {
  // Before the table was created in one write transaction, the two runs
  // moved each other's store aside in more than half of these tries.
  constexpr int tries = 50;
  int reset_profiles = 0;
  int lost_keys = 0;
  int failed_children = 0;
  for (int i = 0; i < tries; ++i) {
    ScratchDir profile;
    const fs::path path = profile.path() / "prefs.db";
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    const pid_t a = start_writer_child(gate, path, "Cash", i);
    const pid_t b = start_writer_child(gate, path, "LockLevel", i + 1);
    close(gate[0]);
    // Closing the last write end outside the children lets both reads return, which starts the two
    // opens together.
    close(gate[1]);
    for (const pid_t pid : {a, b}) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      // Counts a child as failed unless it exited by itself with 0; death by a signal counts too.
      failed_children += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
    }
    reset_profiles += fs::exists(profile.path() / "prefs.db.unreadable-1") ? 1 : 0;
    auto store = SettingsStore::open(path, {});
    // Adds one for each key that is missing or wrong. In try 3 it expects Cash 3 and LockLevel 4;
    // the default -1 can match neither, as i starts at 0.
    lost_keys += (store->get_int("Cash", -1) == i ? 0 : 1) + (store->get_int("LockLevel", -1) == i + 1 ? 0 : 1);
  }
  EXPECT_EQ(reset_profiles, 0);
  EXPECT_EQ(lost_keys, 0);
  EXPECT_EQ(failed_children, 0);
}

// --- stores that open but cannot go on as they are ---------------------------

// Adds rows with SQLite directly, past the table's CHECK rule when asked.
void insert_rows(const fs::path& path, const std::string& rows_sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql = "PRAGMA ignore_check_constraints=1; " + rows_sql;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// A claimed profile: the reward taken, cash and a setting stored.
void write_claimed_profile(const fs::path& path) {
  auto store = SettingsStore::open(path, {});
  store->set_int("FirstTime", 1);
  store->set_int("Cash", 25);
  store->set_float("music", 0.25f);
  ASSERT_TRUE(store->save());
}

TEST_F(SettingsStoreTest, StoreThatCannotGoOnAsItIsMovesItsGoodKeysToANewStore) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::vector<std::string> dropped;  // keys the log names as dropped
  };
  const Case cases[] = {
      {"a newer writer asked for in the header (byte 18)",
       [](const fs::path& p) {
         write_claimed_profile(p);
         // Byte 18 is the write version. Byte 19, the read version, is left alone, so SQLite can
         // still read the rows but treats the file as read-only.
         set_byte(p, 18, 3);
       },
       {}},
      {"another CHECK list",
       [](const fs::path& p) {
         write_database(p,
                        "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value NOT NULL CHECK "
                        "(typeof(value) IN ('integer'))) WITHOUT ROWID; INSERT INTO settings VALUES "
                        "('FirstTime', 1), ('Cash', 25)",
                        our_application_id, 1);
         // The table's CHECK admits integers only, so this float has to be forced in. Every row
         // can then be read, but a normal write of a float would be refused.
         insert_rows(p, "INSERT INTO settings VALUES ('music', 0.25)");
       },
       {}},
      {"a trigger that refuses writes",
       [](const fs::path& p) {
         write_claimed_profile(p);
         // Reading is unaffected; only an insert sets the trigger off, so a check that merely
         // reads would find nothing wrong.
         insert_rows(p, "CREATE TRIGGER no_writes BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'no'); END");
       },
       {}},
      {"rows of the wrong type",
       [](const fs::path& p) {
         write_claimed_profile(p);
         // Text and a blob are neither ints nor floats, and 4294967296 is 2 to the power 32,
         // beyond INT_MAX (2147483647). The three good keys beside them must still be carried
         // over.
         insert_rows(p, "INSERT INTO settings VALUES ('Name', 'text'), ('Blob', x'00ff'), ('Big', 4294967296)");
       },
       {"Name", "Blob", "Big"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreInFolder at;
    const fs::path path = at.file(), aside = at.aside();
    c.make(path);
    const std::string original = read_file(path);
    {
      auto store = at.open_store();
      EXPECT_TRUE(store->is_persistent());
      EXPECT_EQ(store->keys(), (std::vector<std::string>{"Cash", "FirstTime", "music"}));
      EXPECT_EQ(store->get_int("Cash"), 25);
      EXPECT_EQ(store->get_float("music"), 0.25f);
      // One new int and one new float, because a file may accept one type and refuse the other, as
      // with the integer-only CHECK.
      store->set_int("LockLevel", 2);
      store->set_float("sound", 0.5f);
      EXPECT_TRUE(store->save());
    }
    EXPECT_EQ(at.log.count_containing("kept it as \"" + aside.string() + "\""), 1);
    // One line for the move plus one for each dropped key: four in the case with wrong types, one
    // in the others.
    EXPECT_EQ(at.log.lines.size(), c.dropped.size() + 1);
    for (const std::string& key : c.dropped) EXPECT_EQ(at.log.count_containing(": " + key + " ("), 1) << key;
    EXPECT_TRUE(read_file(aside) == original) << "the kept file was changed";
    LogLines reopen_log;
    auto reopened = SettingsStore::open(path, reopen_log.sink());
    EXPECT_EQ(reopened->keys(), (std::vector<std::string>{"Cash", "FirstTime", "LockLevel", "music", "sound"}));
    EXPECT_TRUE(reopen_log.lines.empty());
  }
}

TEST_F(SettingsStoreTest, SymbolicLinksAreNeverFollowed) {
  struct Case {
    const char* name;
    const char* link;  // which file of the store is the link
  };
  // The target never exists, so anything written through a link would create it and give itself
  // away.
  const Case cases[] = {{"the store, dangling", "prefs.db"}, {"its log", "prefs.db-wal"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreInFolder at;
    ScratchDir elsewhere;
    const fs::path target = elsewhere.path() / "target";
    // A link in place of the log needs a real store beside it; when the store itself is the link,
    // there is nothing to write first.
    if (std::string_view(c.link) != "prefs.db") write_claimed_profile(at.file());
    fs::create_symlink(target, at.dir.path() / c.link);
    {
      auto store = at.open_store();
      EXPECT_TRUE(store->is_persistent());
      store->set_int("Cash", 30);
      EXPECT_TRUE(store->save());
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "written through the link";
    EXPECT_EQ(at.log.count_containing("symbolic link"), 1);
    // Skips the 8 characters of "prefs.db", leaving "" or "-wal", so the link itself is expected
    // under the matching kept-aside name.
    EXPECT_TRUE(fs::is_symlink(at.aside().string() + (c.link + 8)));
    EXPECT_EQ(SettingsStore::open(at.file(), {})->get_int("Cash"), 30);
  }
}

// --- saving ------------------------------------------------------------------

TEST_F(SettingsStoreTest, AfterASaveTheMainFileAloneHoldsEverySavedValue) {
  auto store = open_store();
  store->set_int("Cash", 25);
  ASSERT_TRUE(store->flush());  // an earlier frame's flush, committed to the log only
  store->set_float("music", 0.25f);
  store->set_int("LockLevel", 3);
  ASSERT_TRUE(store->save());
  // Copied while the store is open, so no clean close folds the log in.
  ScratchDir copy;
  // Only the main file is copied. A value still held in the -wal file would be missing from the
  // copy and read as 0.
  fs::copy_file(file(), copy.path() / "prefs.db");
  auto alone = SettingsStore::open(copy.path() / "prefs.db", log.sink());
  EXPECT_EQ(alone->get_int("Cash"), 25);
  EXPECT_EQ(alone->get_float("music"), 0.25f);
  EXPECT_EQ(alone->get_int("LockLevel"), 3);
  EXPECT_TRUE(log.lines.empty());
}

// --- default location -------------------------------------------------------

class ScopedEnv {
 public:
  // Copies the old value into a string, because setenv may invalidate the pointer from getenv. A
  // null value means the variable is removed for the scope, which differs from setting it to "".
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    // Tells a variable that was empty from one that was not set, and puts back whichever it was.
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SettingsStoreLocation, ProfileDirFollowsXdgDataHome) {
  struct Case {
    // A null pointer unsets the variable. An empty or relative value must give the same fallback
    // under HOME, as the XDG rules accept absolute paths only.
    const char* xdg;
    const char* expected;
  };
  const Case cases[] = {
      {"/data/me", "/data/me/longshot"},
      {nullptr, "/home/tester/.local/share/longshot"},
      {"", "/home/tester/.local/share/longshot"},
      {"relative/dir", "/home/tester/.local/share/longshot"},
  };
  // Fixes HOME so that the fallback paths do not depend on who runs the test.
  ScopedEnv home("HOME", "/home/tester");
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(engine::default_profile_dir(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
  }
  // Pins the name on disk: with another name, the game would look past the stores that profiles
  // already have.
  EXPECT_EQ(engine::settings_file_name, "prefs.db");
}

}  // namespace
