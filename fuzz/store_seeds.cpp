// Writes the seed files of the settings-store fuzz target: stores made by the
// store itself (new, with keys of the menu's kind), and the files it must
// refuse (another program's database, a later format version, values of the
// wrong type, a cut-off file, text). Seeds made by the code stay in step with
// the file format, which a copied binary file would not.
//
//   store_seeds OUTPUT_FOLDER
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/engine/settings_store.h"

namespace fs = std::filesystem;

namespace {

bool exec_sql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!ok) std::fprintf(stderr, "store_seeds: %s: %s\n", file.c_str(), sqlite3_errmsg(db));
  sqlite3_close(db);
  return ok;
}

// A store written through SettingsStore, closed so it is one file.
bool make_store(const fs::path& file, bool with_keys) {
  auto store = engine::SettingsStore::open(file, {});
  if (!store->is_persistent()) return false;
  if (with_keys) {
    store->set_int("Cash", 25);
    store->set_int("Level", 3);
    store->set_float("music", 0.8f);
    store->set_float("Sens", 0.5f);
    store->set_int("Vehicle 0", 1);
  }
  return store->save();
}

void cut(const fs::path& from, const fs::path& to, std::size_t bytes) {
  std::ifstream in(from, std::ios::binary);
  std::string data(bytes, '\0');
  in.read(data.data(), static_cast<std::streamsize>(bytes));
  data.resize(static_cast<std::size_t>(in.gcount()));
  std::ofstream(to, std::ios::binary) << data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: store_seeds OUTPUT_FOLDER\n");
    return 2;
  }
  const fs::path out = argv[1];
  std::error_code ec;
  fs::remove_all(out, ec);
  fs::create_directories(out, ec);
  // The folder's own work files stay out of the corpus.
  const fs::path work = out / ".work";
  fs::create_directories(work, ec);

  bool ok = make_store(work / "empty.db", false) && make_store(work / "keys.db", true);
  // Small pages keep the other seeds short for the fuzzer to work on.
  const std::string ours = "PRAGMA page_size=512; PRAGMA application_id=1280526420; ";
  ok = ok && exec_sql(work / "foreign.db", "PRAGMA page_size=512; CREATE TABLE notes (id INTEGER, text TEXT);"
                                           "INSERT INTO notes VALUES (1, 'not a settings file');");
  ok = ok && exec_sql(work / "version2.db", ours + "PRAGMA user_version=2; CREATE TABLE settings (key TEXT, value);");
  ok = ok && exec_sql(work / "no_table.db", ours + "PRAGMA user_version=1; CREATE TABLE other (x);");
  ok = ok && exec_sql(work / "odd_values.db",
                      ours + "PRAGMA user_version=1; CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value NOT NULL)"
                             " WITHOUT ROWID; INSERT INTO settings VALUES ('Cash', 'lots'), ('Big', 9999999999),"
                             " ('Low', -2147483649), ('Blob', x'00ff'), ('Huge', 1e999), ('ok', 7);");
  ok = ok && exec_sql(work / "view.db",
                      ours + "PRAGMA user_version=1; CREATE TABLE t (key TEXT, value);"
                             " CREATE VIEW settings AS SELECT key, value FROM t;");
  if (!ok) return 1;

  for (const char* name : {"empty.db", "keys.db", "foreign.db", "version2.db", "no_table.db", "odd_values.db", "view.db"})
    fs::copy_file(work / name, out / name, fs::copy_options::overwrite_existing, ec);
  cut(work / "keys.db", out / "cut_header.db", 100);
  cut(work / "keys.db", out / "cut_page.db", 4096 + 200);
  std::ofstream(out / "text.db") << "Cash=25\nLevel=3\n";
  std::ofstream(out / "nothing.db");
  fs::remove_all(work, ec);
  return 0;
}
