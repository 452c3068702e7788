#include "platform/engine/settings_store.h"

#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#include <pwd.h>
#include <unistd.h>
#endif

namespace engine {

namespace fs = std::filesystem;

namespace {

// Marks a SQLite file as ours ("LSHT"), so another program's database is
// never mistaken for an empty store and overwritten.
constexpr int application_id = 0x4C534854;
constexpr int schema_version = 1;

// Waiting for another connection's lock: longer at open, short at the end
// of a frame so a busy file does not stall the game.
constexpr int open_busy_timeout_ms = 1000;
constexpr int write_busy_timeout_ms = 100;

// The value column has no declared type on purpose: it keeps each value's
// storage class exactly (INTEGER for ints, REAL for floats), so the type of
// a key survives a round trip and no float is ever turned into an integer.
constexpr std::string_view settings_table =
    "settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " value NOT NULL CHECK (typeof(value) IN ('integer', 'real'))"
    ") WITHOUT ROWID";

// Files SQLite keeps beside the database. A moved-aside store takes them
// along: a stale log or journal left next to a new file would be replayed
// into it.
constexpr const char* sidecar_suffixes[] = {"-wal", "-shm", "-journal"};

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

std::string sqlite_message(sqlite3* db, int rc) {
  std::string text = sqlite3_errstr(rc);
  if (db != nullptr) {
    const char* detail = sqlite3_errmsg(db);
    if (detail != nullptr && text != detail) text += " (" + std::string(detail) + ")";
  }
  return text;
}

// Results that prove the file is not a store SQLite can read: damaged, not a
// database, or a format this SQLite does not know. Anything else (locked,
// busy, an I/O error, no permission, a full disk, no memory, a passing SQL
// error...) is not proof and never moves the file.
bool proves_unreadable(sqlite3* db, int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT: return true;
    // A schema format newer than this SQLite knows comes as a plain error.
    case SQLITE_ERROR: return db != nullptr && std::string_view(sqlite3_errmsg(db)) == "unsupported file format";
    default: return false;
  }
}

}  // namespace

// Outside the anonymous namespace, since SettingsDatabase holds two.
namespace detail {
struct Statement {
  sqlite3_stmt* handle = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(handle); }
};
}  // namespace detail

namespace {

using detail::Statement;

int prepare(sqlite3* db, const char* sql, Statement& out) {
  sqlite3_finalize(out.handle);
  out.handle = nullptr;
  return sqlite3_prepare_v2(db, sql, -1, &out.handle, nullptr);
}

// Runs a statement that yields at most one integer.
int query_int(sqlite3* db, const char* sql, std::int64_t& out) {
  Statement stmt;
  int rc = prepare(db, sql, stmt);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(stmt.handle);
  if (rc == SQLITE_ROW) {
    out = sqlite3_column_int64(stmt.handle, 0);
    return SQLITE_OK;
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int query_text(sqlite3* db, const char* sql, std::string& out) {
  Statement stmt;
  int rc = prepare(db, sql, stmt);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(stmt.handle);
  if (rc == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(stmt.handle, 0);
    out = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    return SQLITE_OK;
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The integrity report spans many lines; the log wants one.
std::string first_problem(const std::string& report) {
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(start, end - start);
    if (!line.empty() && line.rfind("***", 0) != 0) return line;
    start = end + 1;
  }
  return "integrity check failed";
}

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

bool path_taken(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

fs::path with_suffix(const fs::path& path, const char* suffix) {
  fs::path out = path;
  out += suffix;
  return out;
}

// First "<file>.unreadable-N" that is free, together with its sidecars.
fs::path free_unreadable_name(const fs::path& file) {
  for (int n = 1;; ++n) {
    fs::path candidate = file;
    candidate += ".unreadable-" + std::to_string(n);
    bool taken = path_taken(candidate);
    for (const char* suffix : sidecar_suffixes) taken = taken || path_taken(with_suffix(candidate, suffix));
    if (!taken) return candidate;
  }
}

}  // namespace

namespace detail {

struct SettingsDatabase {
  sqlite3* handle = nullptr;
  Statement upsert;
  Statement remove_all;
  bool wal = false;

  SettingsDatabase() = default;
  SettingsDatabase(const SettingsDatabase&) = delete;
  SettingsDatabase& operator=(const SettingsDatabase&) = delete;
  ~SettingsDatabase() {
    // Statements first: a connection with live statements does not close.
    sqlite3_finalize(upsert.handle);
    upsert.handle = nullptr;
    sqlite3_finalize(remove_all.handle);
    remove_all.handle = nullptr;
    // _v2: should a statement still be live after all, the connection
    // closes when it is finalized instead of leaking with its file.
    sqlite3_close_v2(handle);
  }
};

}  // namespace detail

namespace {

using Database = detail::SettingsDatabase;
using StoredValue = std::variant<int, float>;

// unreadable: keep the file aside and start empty. salvage: the file is ours
// and its rows are readable, but it cannot go on as it is (read-only, a
// table not exactly ours, unusable rows): keep it aside and start a new store
// with its good rows. unavailable: leave the file alone, memory only.
enum class Outcome { opened, unreadable, salvage, unavailable };

struct Attempt {
  Outcome outcome = Outcome::unavailable;
  std::string reason;
  std::unique_ptr<Database> db;
  std::map<std::string, StoredValue> values;
  std::vector<std::string> skipped_rows;
};

// Reads every row of the settings table; unusable rows are listed, not kept.
int read_values(sqlite3* db, Attempt& result) {
  Statement select;
  int rc = prepare(db, "SELECT key, value FROM settings", select);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(select.handle)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.handle, 0));
    std::string key(text != nullptr ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(select.handle, 0)));
    const int type = sqlite3_column_type(select.handle, 1);
    if (type == SQLITE_INTEGER) {
      const std::int64_t v = sqlite3_column_int64(select.handle, 1);
      if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        result.skipped_rows.push_back(key + " (integer out of range)");
        continue;
      }
      result.values.emplace(std::move(key), StoredValue(std::in_place_type<int>, static_cast<int>(v)));
    } else if (type == SQLITE_FLOAT) {
      const double v = sqlite3_column_double(select.handle, 1);
      if (std::isnan(v)) {
        result.skipped_rows.push_back(key + " (not a number)");
        continue;
      }
      result.values.emplace(std::move(key), StoredValue(std::in_place_type<float>, static_cast<float>(v)));
    } else {
      result.skipped_rows.push_back(key + " (not a number)");
    }
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The statements every flush uses. Preparing them also proves the settings
// table takes writes of our shape, without writing anything.
int prepare_writes(sqlite3* db, Database& out) {
  int rc = prepare(db, "INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)", out.upsert);
  if (rc != SQLITE_OK) return rc;
  return prepare(db, "DELETE FROM settings", out.remove_all);
}

bool all_constraint_failures(const std::string& report) {
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(start, end - start);
    if (line.rfind("CHECK constraint failed in settings", 0) != 0 && line.rfind("NULL value in settings.", 0) != 0)
      return false;
    start = end + 1;
  }
  return true;
}

// Sets `is_new` when the file holds nothing yet: no header fields, no tables.
int looks_new(sqlite3* db, bool& is_new) {
  std::int64_t app_id = 0;
  std::int64_t objects = 0;
  int rc = query_int(db, "PRAGMA application_id", app_id);
  if (rc == SQLITE_OK) rc = query_int(db, "SELECT count(*) FROM sqlite_master", objects);
  is_new = app_id == 0 && objects == 0;
  return rc;
}

// Gives a new file our table, in one write transaction that looks again
// first: a second copy of the game starting on the same new profile waits
// for the first one's transaction (the busy timeout), then finds the table
// made and changes nothing.
int create_schema(sqlite3* db) {
  int rc = exec(db, "BEGIN IMMEDIATE");
  bool is_new = false;
  if (rc == SQLITE_OK) rc = looks_new(db, is_new);
  if (rc == SQLITE_OK && is_new) {
    const std::string create = "CREATE TABLE IF NOT EXISTS " + std::string(settings_table) +
                               "; PRAGMA application_id=" + std::to_string(application_id) +
                               "; PRAGMA user_version=" + std::to_string(schema_version);
    rc = exec(db, create.c_str());
  }
  return rc == SQLITE_OK ? exec(db, "COMMIT") : rc;
}

// Looks at an existing file inside one read transaction, so a commit of
// another connection cannot land between the checks. Sets the outcome and
// reason when the file cannot be used as it is; reads the values.
int inspect(sqlite3* db, Attempt& result) {
  auto verdict = [&](Outcome outcome, std::string why) {
    result.outcome = outcome;
    result.reason = std::move(why);
    return exec(db, "COMMIT");
  };
  int rc = exec(db, "BEGIN");
  if (rc != SQLITE_OK) return rc;
  std::int64_t app_id = 0;
  if ((rc = query_int(db, "PRAGMA application_id", app_id)) != SQLITE_OK) return rc;
  if (app_id != application_id) return verdict(Outcome::unreadable, "not a settings file of this game");
  std::int64_t version = 0;
  if ((rc = query_int(db, "PRAGMA user_version", version)) != SQLITE_OK) return rc;
  if (version != schema_version)
    return verdict(Outcome::unreadable, "unknown format version " + std::to_string(version));
  // Table names match without regard to case, as in SQL.
  std::string kind;
  if ((rc = query_text(db, "SELECT type FROM sqlite_master WHERE name = 'settings' COLLATE NOCASE", kind)) != SQLITE_OK)
    return rc;
  if (kind != "table")
    return verdict(Outcome::unreadable, kind.empty() ? "no settings table" : "settings is a " + kind + ", not a table");
  std::string check;
  if ((rc = query_text(db, "PRAGMA quick_check", check)) != SQLITE_OK) return rc;
  // Rows that break the table's CHECK or NOT NULL rule fail the check, but
  // the file is whole: its other rows are kept.
  if (check != "ok" && !all_constraint_failures(check))
    return verdict(Outcome::unreadable, "damaged: " + first_problem(check));
  std::string schema;
  if ((rc = query_text(db,
                       "SELECT group_concat(type || ' ' || name || ' ' || tbl_name || ' ' || ifnull(sql, ''), "
                       "char(10)) FROM sqlite_master",
                       schema)) != SQLITE_OK)
    return rc;
  // The whole schema as SQLite lists it (a table's definition from its name
  // on): our one table and nothing else. Another CHECK list, a trigger or an
  // index could make the store refuse writes.
  const bool our_table = schema == "table settings settings CREATE TABLE " + std::string(settings_table);
  if ((rc = read_values(db, result)) != SQLITE_OK) {
    if (our_table) return rc;
    result.values.clear();
    result.skipped_rows.clear();
    return verdict(Outcome::unreadable, "its settings table is not ours");
  }
  if (!our_table) return verdict(Outcome::salvage, "its settings table is not exactly ours");
  if (!result.skipped_rows.empty()) return verdict(Outcome::salvage, "it holds unusable keys");
  // Known only once the header has been read: a file the process may not
  // write, or whose header asks for a newer writer.
  if (sqlite3_db_readonly(db, "main") == 1) return verdict(Outcome::salvage, "it cannot be written");
  return exec(db, "COMMIT");
}

// Switching the journal mode needs the file to itself for a moment, and
// SQLite does not wait for that through the busy handler: a second copy of
// the game opening the same profile retries for as long as the open waits.
int use_wal(sqlite3* db, std::string& mode) {
  constexpr int retry_ms = 5;
  int rc = SQLITE_BUSY;
  for (int waited = 0; (rc & 0xff) == SQLITE_BUSY && waited <= open_busy_timeout_ms; waited += retry_ms) {
    if (waited > 0) sqlite3_sleep(retry_ms);
    rc = query_text(db, "PRAGMA journal_mode=WAL", mode);
  }
  return rc;
}

// Reads the whole store at `file`, creating it when the file is new. Nothing
// is written to an existing file (not even the journal mode) until it is
// known to be ours and usable, so a file that is moved aside stays byte for
// byte as it was found.
Attempt open_file(const fs::path& file) {
  Attempt result;
  sqlite3* db = nullptr;
  auto fail = [&](int rc, std::string what) {
    result.outcome = proves_unreadable(db, rc) ? Outcome::unreadable : Outcome::unavailable;
    result.reason = std::move(what) + ": " + sqlite_message(db, rc);
    if (db != nullptr && !sqlite3_get_autocommit(db)) exec(db, "ROLLBACK");
    result.db.reset();
    result.values.clear();
    result.skipped_rows.clear();
    return std::move(result);
  };

  result.db = std::make_unique<Database>();
  int rc = sqlite3_open_v2(file.c_str(), &result.db->handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  db = result.db->handle;
  if (rc != SQLITE_OK) return fail(rc, "cannot open");
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, open_busy_timeout_ms);
  // Until the file is known to be ours, closing must not checkpoint or
  // remove its log: a file that is moved aside keeps it as found.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

  bool is_new = false;
  if ((rc = looks_new(db, is_new)) != SQLITE_OK) return fail(rc, "cannot read");
  // WAL: a commit appends to the log and never rewrites pages in place, so
  // a crash at any moment leaves the last committed state.
  std::string mode;
  if (is_new) {
    if ((rc = use_wal(db, mode)) != SQLITE_OK) return fail(rc, "cannot set up");
    if ((rc = create_schema(db)) != SQLITE_OK) return fail(rc, "cannot create");
  }
  if ((rc = inspect(db, result)) != SQLITE_OK) return fail(rc, "cannot read");
  if (result.outcome == Outcome::unreadable || result.outcome == Outcome::salvage) {
    result.db.reset();
    return result;
  }

  // The file is ours and usable: from here on it may change.
  if ((rc = use_wal(db, mode)) != SQLITE_OK) return fail(rc, "cannot set up");
  result.db->wal = mode == "wal";
  if ((rc = prepare_writes(db, *result.db)) != SQLITE_OK) return fail(rc, "cannot prepare");
  // NORMAL with WAL syncs only at checkpoints: a commit survives a crash of
  // the program; save() adds the wait for the disk. Without WAL (a file
  // system that cannot share memory) NORMAL could tear the file on power
  // loss, so FULL there.
  if ((rc = exec(db, result.db->wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL")) != SQLITE_OK)
    return fail(rc, "cannot set up");
  sqlite3_busy_timeout(db, write_busy_timeout_ms);
  // Ours: a clean close folds the log back into the main file.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  result.outcome = Outcome::opened;
  return result;
}

// A store file or sidecar that is a symbolic link would make SQLite write
// wherever it points, outside the profile: it is never followed.
std::optional<std::string> symlink_in_the_way(const fs::path& file) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(file, ec))) return "it is a symbolic link, which is never followed";
  for (const char* suffix : sidecar_suffixes) {
    const fs::path sidecar = with_suffix(file, suffix);
    if (fs::is_symlink(fs::symlink_status(sidecar, ec)))
      return quoted(sidecar) + " is a symbolic link, which is never followed";
  }
  return std::nullopt;
}

// Moves `file` and its sidecars to `aside`. On failure says why.
std::optional<std::string> move_aside(const fs::path& file, const fs::path& aside) {
  std::error_code ec;
  fs::rename(file, aside, ec);
  if (ec) return "cannot rename " + quoted(file) + ": " + ec.message();
  for (const char* suffix : sidecar_suffixes) {
    const fs::path from = with_suffix(file, suffix);
    if (!path_taken(from)) continue;
    fs::rename(from, with_suffix(aside, suffix), ec);
    if (ec) return "cannot rename " + quoted(from) + ": " + ec.message();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> settings_key_problem(std::string_view key) {
  if (key.empty()) return "the key is empty";
  std::size_t i = 0;
  while (i < key.size()) {
    const auto byte = static_cast<unsigned char>(key[i]);
    // Sequence length and the smallest code point it may encode (no overlong forms).
    const int length = byte < 0x80             ? 1
                       : (byte & 0xE0) == 0xC0 ? 2
                       : (byte & 0xF0) == 0xE0 ? 3
                       : (byte & 0xF8) == 0xF0 ? 4
                                               : 0;
    if (length == 0 || i + static_cast<std::size_t>(length) > key.size()) return "the key is not valid UTF-8";
    char32_t code = length == 1 ? byte : byte & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(key[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return "the key is not valid UTF-8";
      code = code << 6 | (next & 0x3F);
    }
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return "the key is not valid UTF-8";
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return "the key holds a control character";
    i += static_cast<std::size_t>(length);
  }
  return std::nullopt;
}

fs::path default_profile_dir() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // Relative values are invalid by the XDG rules and would depend on the
  // working directory, so they count as unset.
  if (data_home != nullptr && *data_home != '\0' && fs::path(data_home).is_absolute())
    return fs::path(data_home) / "longshot";
  fs::path home;
  if (const char* env_home = std::getenv("HOME"); env_home != nullptr && *env_home != '\0') {
    home = env_home;
  }
#if defined(__unix__) || defined(__APPLE__)
  if (home.empty()) {
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) home = entry->pw_dir;
  }
#endif
  if (home.empty()) home = ".";
  return home / ".local" / "share" / "longshot";
}

SettingsStore::SettingsStore(fs::path file, LogSink log) : file_(std::move(file)), log_(std::move(log)) {}

SettingsStore::~SettingsStore() {
  if (db_) write_pending(true);
}

std::unique_ptr<SettingsStore> SettingsStore::open_in_memory(LogSink log) {
  return std::unique_ptr<SettingsStore>(new SettingsStore({}, std::move(log)));
}

std::unique_ptr<SettingsStore> SettingsStore::open(const fs::path& file, LogSink log) {
  if (file == ":memory:") return open_in_memory(std::move(log));
  std::unique_ptr<SettingsStore> store(new SettingsStore(file, std::move(log)));
  store->file_wanted_ = true;
  auto memory_only = [&](const std::string& why) {
    store->log("settings store: cannot use " + quoted(file) + " (" + why +
               "); settings are kept in memory only and will not be saved");
    return std::move(store);
  };

  if (file.empty()) return memory_only("no file name");
  if (file.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return memory_only("cannot create its folder: " + ec.message());
  }

  Attempt attempt;
  if (auto link = symlink_in_the_way(file)) {
    attempt.outcome = Outcome::unreadable;
    attempt.reason = *link;
  } else {
    attempt = open_file(file);
  }
  for (const auto& row : attempt.skipped_rows)
    store->log("settings store: dropped unusable key from " + quoted(file) + ": " + row);
  // The good rows of a file that cannot go on as it is move to the new store,
  // or stay in memory when no file can be used.
  std::map<std::string, Value> salvaged;
  if (attempt.outcome == Outcome::salvage) salvaged = std::move(attempt.values);
  if (attempt.outcome == Outcome::unreadable || attempt.outcome == Outcome::salvage) {
    store->values_ = salvaged;
    const fs::path aside = free_unreadable_name(file);
    if (auto error = move_aside(file, aside)) return memory_only(attempt.reason + "; " + *error);
    const bool salvage = attempt.outcome == Outcome::salvage;
    store->log("settings store: " + quoted(file) + (salvage ? " cannot go on as it is (" : " could not be read (") +
               attempt.reason + "); kept it as " + quoted(aside) +
               (salvage ? " and moved its " + std::to_string(salvaged.size()) + " good keys to a new store"
                        : " and started with empty settings"));
    attempt = open_file(file);
  }
  if (attempt.outcome != Outcome::opened) return memory_only(attempt.reason);

  store->db_ = std::move(attempt.db);
  store->values_ = std::move(attempt.values);
  if (!salvaged.empty()) {
    for (const auto& [key, value] : salvaged) store->set_value(key, value);
    store->save();
  }
  return store;
}

void SettingsStore::log(const std::string& line) const {
  if (log_) log_(line);
}

int SettingsStore::get_int(const std::string& key, int def) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return def;
  const int* value = std::get_if<int>(&it->second);
  return value != nullptr ? *value : def;
}

float SettingsStore::get_float(const std::string& key, float def) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return def;
  const float* value = std::get_if<float>(&it->second);
  return value != nullptr ? *value : def;
}

void SettingsStore::set_int(const std::string& key, int value) {
  set_value(key, Value(std::in_place_type<int>, value));
}

void SettingsStore::set_float(const std::string& key, float value) {
  if (std::isnan(value)) {
    log("settings store: refused to store NaN under \"" + key + "\"");
    return;
  }
  set_value(key, Value(std::in_place_type<float>, value));
}

void SettingsStore::set_value(const std::string& key, Value value) {
  auto it = values_.find(key);
  if (it != values_.end()) {
    // Same type and same bits: nothing to write. Bits, so that -0.0f
    // replacing 0.0f still counts as a change.
    const bool same = it->second.index() == value.index() &&
                      (std::holds_alternative<int>(value) ? std::get<int>(it->second) == std::get<int>(value)
                                                          : std::bit_cast<std::uint32_t>(std::get<float>(it->second)) ==
                                                                std::bit_cast<std::uint32_t>(std::get<float>(value)));
    if (same) return;
    it->second = value;
  } else {
    values_.emplace(key, value);
  }
  if (db_) dirty_.insert(key);
}

bool SettingsStore::has_key(const std::string& key) const { return values_.find(key) != values_.end(); }

SettingsStore::ValueType SettingsStore::type_of(const std::string& key) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return ValueType::missing;
  return std::holds_alternative<int>(it->second) ? ValueType::integer : ValueType::real;
}

std::vector<std::string> SettingsStore::keys() const {
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& entry : values_) out.push_back(entry.first);
  return out;
}

void SettingsStore::delete_all() {
  values_.clear();
  dirty_.clear();
  if (db_) clear_pending_ = true;
}

bool SettingsStore::has_pending_changes() const { return clear_pending_ || !dirty_.empty(); }

bool SettingsStore::is_persistent() const { return db_ != nullptr; }

bool SettingsStore::flush() {
  if (!db_) return !file_wanted_;
  return write_pending(false);
}

// One transaction for all pending changes. Frame flushes report a failure
// once and then stay quiet until writing works again, so a full disk does
// not flood the log sixty times a second.
bool SettingsStore::write_pending(bool report_every_failure) {
  if (!has_pending_changes()) return true;
  sqlite3* db = db_->handle;
  auto failed = [&](int rc) {
    const std::string message = sqlite_message(db, rc);
    if (!sqlite3_get_autocommit(db)) exec(db, "ROLLBACK");
    if (report_every_failure || !write_failing_)
      log("settings store: writing " + quoted(file_) + " failed: " + message +
          "; the changes are kept and written again later");
    write_failing_ = true;
    return false;
  };

  int rc = exec(db, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return failed(rc);
  if (clear_pending_) {
    sqlite3_reset(db_->remove_all.handle);
    if ((rc = sqlite3_step(db_->remove_all.handle)) != SQLITE_DONE) return failed(rc);
  }
  sqlite3_stmt* upsert = db_->upsert.handle;
  for (const auto& key : dirty_) {
    const Value& value = values_.at(key);
    sqlite3_reset(upsert);
    // Keys are bound, never spliced into SQL text.
    sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (const int* i = std::get_if<int>(&value)) sqlite3_bind_int(upsert, 2, *i);
    else sqlite3_bind_double(upsert, 2, static_cast<double>(std::get<float>(value)));
    rc = sqlite3_step(upsert);
    sqlite3_clear_bindings(upsert);
    if (rc != SQLITE_DONE) return failed(rc);
  }
  if ((rc = exec(db, "COMMIT")) != SQLITE_OK) return failed(rc);

  dirty_.clear();
  clear_pending_ = false;
  unsynced_commits_ = true;
  if (write_failing_) log("settings store: writing " + quoted(file_) + " works again");
  write_failing_ = false;
  return true;
}

bool SettingsStore::save() {
  if (!db_) {
    if (!file_wanted_) return true;
    log("settings store: not saved: no store file is open");
    return false;
  }
  if (!write_pending(true)) return false;
  return sync_to_disk();
}

// A full checkpoint, rather than a FULL-synchronous commit: it also covers
// the frame flushes committed earlier when nothing is pending now, and it
// leaves the main file complete on its own. SQLite syncs the log before
// copying it and the main file after, so once it completes everything is
// on the disk.
bool SettingsStore::sync_to_disk() {
  if (!unsynced_commits_) return true;
  sqlite3* db = db_->handle;
  int rc = SQLITE_OK;
  if (db_->wal) {
    int log_frames = 0;
    int copied_frames = 0;
    rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_FULL, &log_frames, &copied_frames);
    if (rc == SQLITE_OK && copied_frames != log_frames) rc = SQLITE_BUSY;
  }
  // Without WAL every commit already ran with synchronous=FULL.
  if (rc != SQLITE_OK) {
    log("settings store: saving " + quoted(file_) + " to disk failed: " + sqlite_message(db, rc));
    return false;
  }
  unsynced_commits_ = false;
  return true;
}

}  // namespace engine
