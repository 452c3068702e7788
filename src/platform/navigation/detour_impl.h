#pragma once
// Inside of the navigation mesh, shared by the navigation sources only.
// Includes Detour: never include this from a public header.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "platform/navigation/nav_mesh.h"

namespace navigation {

// Every polygon the bake produces carries this flag; the query filter asks for it.
inline constexpr unsigned short kWalkableFlag = 1;

struct NavMesh::Impl {
  BakeSettings settings;
  std::vector<uint8_t> data;                 // as data() gives it
  std::vector<std::vector<uint8_t>> tiles;   // Detour tile data, one per tile
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;

  ~Impl() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
  }
};

}  // namespace navigation
