#pragma once

// The persistent key-value settings store: everything the game remembers
// between runs (profile, progress, audio and input settings) lives here.
//
// Values are ints or floats under case-sensitive string keys. Reads are
// answered from memory; writes are visible at once and reach the disk at the
// next flush() (the engine calls it at the end of every frame) or save()
// (the game's explicit save, which also waits for the disk). The file is a
// SQLite database; every write is one transaction, so a crash leaves either
// the previous or the new state. Main thread only.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

namespace detail {
struct SettingsDatabase;  // the open SQLite file; defined in the .cpp
}

// Receives one plain log line per call.
using LogSink = std::function<void(const std::string&)>;

// The store's file name inside a profile directory.
inline constexpr std::string_view settings_file_name = "prefs.db";

// What makes `key` unfit as a settings key (empty, not valid UTF-8, a
// control character), or nothing. Keys are shown in logs and the console.
std::optional<std::string> settings_key_problem(std::string_view key);

// $XDG_DATA_HOME/longshot, or ~/.local/share/longshot when XDG_DATA_HOME is
// unset, empty or not an absolute path.
std::filesystem::path default_profile_dir();

class SettingsStore {
 public:
  enum class ValueType { missing, integer, real };

  // Opens (or creates) the store at `file`, creating parent directories.
  // A file that is not a readable store of ours, or a symbolic link, is
  // renamed aside to "<name>.unreadable-N" (never deleted) and the store
  // starts empty. A store of ours that cannot go on as it is (read-only, a
  // table not exactly ours, rows that are not numbers) is renamed aside the
  // same way, and its good rows move to the new store; dropped keys are
  // logged. Two copies of the game opening one new profile at once both get
  // the same store: its table is created once, in one write transaction.
  // When no file can be used at all (the directory cannot be made, another
  // program holds the file locked...), the failure is logged and the store
  // keeps values in memory only: is_persistent() is false and save() fails.
  // A `file` of ":memory:" gives open_in_memory(). Never returns null.
  static std::unique_ptr<SettingsStore> open(const std::filesystem::path& file, LogSink log);

  // A store that is never written anywhere, for tests of other modules.
  // flush() and save() succeed and do nothing.
  static std::unique_ptr<SettingsStore> open_in_memory(LogSink log = {});

  // Writes pending changes like a last flush() before closing.
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // A missing key, or a key stored with the other type, reads as `def`.
  int get_int(const std::string& key, int def = 0) const;
  float get_float(const std::string& key, float def = 0.0f) const;

  // A write may change a key's type. Writing the value a key already holds
  // changes nothing and costs no disk write. NaN is refused (logged): it
  // could not be stored and reads back as nothing sensible.
  void set_int(const std::string& key, int value);
  void set_float(const std::string& key, float value);

  bool has_key(const std::string& key) const;
  ValueType type_of(const std::string& key) const;

  // All keys in byte-wise sorted order (for debug dumps and the console).
  std::vector<std::string> keys() const;

  // Removes every key; reaches the disk with the next flush() or save().
  void delete_all();

  // Writes every key changed since the last successful write in one
  // transaction; cheap when nothing changed. Survives a crash of the
  // program, not necessarily a power loss. Returns false (and logs) when
  // the disk write failed; the changes stay pending and are retried.
  bool flush();

  // flush(), then waits until everything written so far is on the disk, so
  // it survives a power loss. Returns false (and logs) on any failure.
  bool save();

  // True when some change has not reached the store file yet.
  bool has_pending_changes() const;

  // True when the store is backed by a file on disk.
  bool is_persistent() const;

  // The store file; empty for an in-memory store.
  const std::filesystem::path& file() const { return file_; }

 private:
  using Value = std::variant<int, float>;

  SettingsStore(std::filesystem::path file, LogSink log);

  void log(const std::string& line) const;
  void set_value(const std::string& key, Value value);
  bool write_pending(bool report_every_failure);
  bool sync_to_disk();

  std::filesystem::path file_;
  LogSink log_;
  std::unique_ptr<detail::SettingsDatabase> db_;  // null: values live in memory only
  bool file_wanted_ = false;  // a file was asked for but none could be used
  std::map<std::string, Value> values_;
  std::set<std::string> dirty_;  // keys changed since the last write
  bool clear_pending_ = false;  // delete_all() not written yet
  bool unsynced_commits_ = false;  // written, but maybe not on the disk yet
  bool write_failing_ = false;  // the last frame flush failed (logged once)
};

}  // namespace engine
