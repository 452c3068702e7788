/*
 * Saves repeated navigation bakes by keeping a finished mesh on disk under a hash of what shaped
 * it. load_or_bake computes that key, lets read_cache try the file, and after a refusal bakes
 * again and passes the result to write_cache. The file is a fixed header followed by the bytes of
 * NavMesh::data(), and the header is checked before those bytes reach NavMesh::from_data. Cache
 * trouble just adds to the result's message, while a failed bake leaves the result without a mesh.
 */
#include "platform/navigation/nav_cache.h"

#include <cstring>
#include <fstream>
#include <system_error>

namespace navigation {

namespace {

// Bumped whenever the bake's fixed parameters or the file layout change, so
// that old caches stop matching.
constexpr uint32_t kBakeVersion = 2;
constexpr char kMagic[8] = {'L', 'S', 'N', 'A', 'V', 'M', 'S', 'H'};

// A running hash: the order in which values are fed in is part of the result, so reordering the
// calls in cache_key gives old files a different key.
struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void bytes(const void* data, size_t n) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
      h ^= p[i];
      h *= 1099511628211ull;
    }
  }
  void f(float v) {
    if (v == 0) v = 0;  // -0 and +0 bake alike
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bytes(&bits, sizeof bits);
  }
  void u(uint64_t v) { bytes(&v, sizeof v); }
};

// Goes to disk as it lies in memory: 8 + 4 + 4 + 8 + 8 + 8 = 40 bytes. The reserved field fills
// what would otherwise be padding before the 64-bit key.
struct Header {
  char magic[8];
  uint32_t version;
  uint32_t reserved;
  uint64_t key;
  uint64_t size;
  uint64_t checksum;
};

uint64_t checksum(const std::vector<uint8_t>& data) {
  Fnv f;
  f.bytes(data.data(), data.size());
  return f.h;
}

}  // namespace

uint64_t cache_key(const Geometry& g, const BakeSettings& s) {
  Fnv f;
  f.u(kBakeVersion);
  for (float v : {s.agent_radius, s.agent_height, s.agent_max_climb, s.agent_max_slope, s.cell_size, s.cell_height})
    f.f(v);
  f.u(uint64_t(uint32_t(s.tile_size)));
  // Each list is preceded by its length, so that the same bytes split differently between vertices
  // and indices do not feed the hash alike.
  f.u(g.vertices.size());
  for (float v : g.vertices) f.f(v);
  f.u(g.indices.size());
  for (int i : g.indices) f.u(uint64_t(uint32_t(i)));
  return f.h;
}

bool write_cache(const NavMesh& mesh, uint64_t key, const std::filesystem::path& path, std::string* error) {
  // Zeroing the header gives the reserved field a fixed value in the file.
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.version = kBakeVersion;
  h.key = key;
  h.size = mesh.data().size();
  h.checksum = checksum(mesh.data());
  std::error_code ec;
  // An error here is not reported by itself; the stream below then fails to open and that is
  // reported.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  {
    // The inner scope closes the stream before the rename, which some platforms refuse on an open
    // file.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.write(reinterpret_cast<const char*>(mesh.data().data()), std::streamsize(mesh.data().size()));
    // A failed open or write leaves the stream in a failed state, so this one test covers the
    // steps above too.
    if (!out.flush()) {
      if (error) *error = "cannot write " + tmp.string();
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    if (error) *error = ec.message();
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

namespace {

// Reads a cache file; on failure says why.
std::unique_ptr<NavMesh> read_cache(const std::filesystem::path& path, uint64_t key, const BakeSettings& s,
                                    bool* mismatch, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *why = "cannot open it";
    return nullptr;
  }
  Header h{};
  if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) {
    *why = "it is too short";
    return nullptr;
  }
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) {
    *why = "it is not a navigation cache";
    return nullptr;
  }
  // Set apart from the other failures because an intact file for another scene or bake version is
  // no damage; load_or_bake words its note accordingly.
  if (h.version != kBakeVersion || h.key != key) {
    *mismatch = true;
    return nullptr;
  }
  std::error_code ec;
  auto file_size = std::filesystem::file_size(path, ec);
  // The subtraction cannot wrap, since a whole header has just been read. A 1040-byte file must
  // claim 1000 bytes, and this is settled before that much memory is asked for.
  if (ec || h.size != file_size - sizeof h) {
    *why = "its length is wrong";
    return nullptr;
  }
  std::vector<uint8_t> data(h.size);
  if (!in.read(reinterpret_cast<char*>(data.data()), std::streamsize(data.size()))) {
    *why = "it is truncated";
    return nullptr;
  }
  if (checksum(data) != h.checksum) {
    *why = "its checksum is wrong";
    return nullptr;
  }
  // The settings come from the caller, as the file holds them just as part of the key.
  return NavMesh::from_data(data, s, why);
}

}  // namespace

CacheResult load_or_bake(const Geometry& g, const BakeSettings& s, const std::filesystem::path& path) {
  CacheResult result;
  const uint64_t key = cache_key(g, s);
  std::string note;
  if (!path.empty()) {
    // The routine notes name the cache by its file alone: the folder is the
    // profile's, and a log line (or a script's answers) should not depend on
    // where the profile lives.
    const std::string name = path.filename().string();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
      note = "Navigation cache " + name + " not found; baking the navigation mesh";
    } else {
      bool mismatch = false;
      std::string why;
      result.mesh = read_cache(path, key, s, &mismatch, &why);
      if (result.mesh) {
        result.source = CacheResult::Source::cache;
        return result;
      }
      note = mismatch ? "Navigation cache " + name + " does not match the scene's geometry or settings; rebuilding"
                      : "Navigation cache " + name + " cannot be read (" + why + "); rebuilding";
    }
  }
  std::string error;
  result.mesh = NavMesh::bake(g, s, &error);
  if (!result.mesh) {
    result.source = CacheResult::Source::failed;
    result.message = "Navigation mesh bake failed: " + error;
    return result;
  }
  result.source = CacheResult::Source::baked;
  // The note is empty when no cache path was given, so a plain bake has no message.
  result.message = note;
  // A failed write keeps the source as baked and the mesh usable; the reason is appended to the
  // note.
  if (!path.empty() && !write_cache(*result.mesh, key, path, &error))
    result.message += (result.message.empty() ? "" : "; ") + std::string("navigation cache ") + path.string() +
                      " could not be written: " + error;
  return result;
}

}  // namespace navigation
