#pragma once
// The primitive meshes a MeshRenderer names, generated once, in the sizes
// MeshRenderer::local_bounds() gives them: box 1, sphere diameter 1,
// capsule and cylinder 1 x 2 x 1, plane 10 x 10 (facing up), quad 1 x 1
// (in the x-y plane).
#include <cstdint>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/rendering.h"

namespace front {

struct MeshVertex {
  engine::Vector3 position;
  engine::Vector3 normal;  // unit length
  engine::Color color = engine::Color::white();  // times the material's colour
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles
  bool two_sided = false;  // flat shapes are lit from either side
};

// The mesh of a primitive kind; a named mesh (which the front end does not
// have yet) is drawn as its box, so it gets the unit box.
MeshData make_primitive_mesh(engine::PrimitiveMesh kind);

}  // namespace front
