/*
 * Turns a world into a picture through OpenGL. draw has picture_ collect a SceneView and picks the
 * window or a smaller off-screen target; draw_picture then runs the passes over that view:
 * shadows, opaque items, sky, transparent items, particles, debug lines, and last the held items
 * on a cleared depth buffer. The passes share GL state and the members current_ and target_fbo_,
 * so their order matters. Meshes are uploaded on first use and cached by address, and still shadow
 * casters keep a depth map of their own between frames. Creating and destroying a Renderer both
 * need the GL context to be current.
 */
#include "front/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "front/ground_texture.h"
#include "front/shaders.h"
#include "platform/engine/world.h"

// Index: programs | life | the frame | shadows and sky | models | particles and lines.

namespace front {

namespace {

using engine::Color;
using engine::Vector3;

// The sun's shadow covers this far around the point the camera looks at.
constexpr float kShadowRadius = 45;      // metres
// The square is centred ahead of the eye, as what lies behind the camera is not seen. With the sun
// overhead and a level view along one side of the square, it reaches about 65 m ahead and 25 m
// back.
constexpr float kShadowFocusAhead = 20;  // metres in front of the camera
// The shadow's square moves in steps of this many texels (2.8 m), so the
// still casters' layer is not redrawn for every step the player takes.
constexpr float kShadowFocusStep = 64;
// A caster that has not changed for this many frames joins the still layer.
constexpr std::uint64_t kSettleFrames = 30;

// ---- programs ---------------------------------------------------------------

unsigned compile(GLenum stage, const char* source, std::string& error) {
  // Returns the shader's name, or 0 with `error` filled. GL never gives out 0 as a name, so link
  // can test for it.
  const GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char text[1024] = {};
    glGetShaderInfoLog(shader, sizeof text, nullptr, text);
    error = std::string("shader does not compile: ") + text;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Returns a linked program, or 0 with `error` set by the step that failed. A failed call leaves no
// shader or program behind.
unsigned link(const char* vertex, const char* fragment, std::string& error) {
  const GLuint vs = compile(GL_VERTEX_SHADER, vertex, error);
  if (!vs) return 0;
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // An attached shader is only marked for deletion here and goes when its program does, so release
  // has no shaders to track.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    char text[1024] = {};
    glGetProgramInfoLog(program, sizeof text, nullptr, text);
    error = std::string("shader program does not link: ") + text;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// Normals through the inverse transpose of the model's 3 x 3, column-major.
std::array<float, 9> normal_matrix(const Mat4& m) {
  const auto a = [&](int r, int c) { return m.at(r, c); };
  // Cofactors: the inverse transpose times the determinant.
  std::array<float, 9> out{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // Wrapping the indices round gives each cofactor its sign, so no alternating factor is
      // needed.
      const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      out[static_cast<size_t>(c * 3 + r)] = a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1);
    }
  // The first row times its cofactors. A scale of (2, 1, 1) has the cofactors (1, 2, 2) on the
  // diagonal and a determinant of 2, which makes (0.5, 1, 1): the inverse of the scale, as normals
  // need.
  const float det = a(0, 0) * out[0] + a(0, 1) * out[3] + a(0, 2) * out[6];
  // A model flattened to no thickness has determinant 0, and its cofactors stay undivided. A scale
  // of (1, 0, 1) leaves (0, 1, 0) on the diagonal, which still points out of the plane; dividing
  // would give infinities and NaN.
  if (det != 0)
    for (float& v : out) v /= det;
  return out;
}

// Folds bytes into a running hash. Calls chain by passing the last result as `h`, and their order
// counts. sort_casters starts its chains at FNV's offset basis.
std::uint64_t mix(std::uint64_t h, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;  // FNV-1a
  return h;
}

// The six planes (a, b, c, d; inside where ax + by + cz + d >= 0, with
// (a, b, c) of unit length) of a view-projection's frustum.
std::array<std::array<float, 4>, 6> frustum_planes(const Mat4& vp) {
  std::array<std::array<float, 4>, 6> out{};
  for (int i = 0; i < 6; ++i) {
    const int row = i / 2;
    const float sign = i % 2 == 0 ? 1.0f : -1.0f;
    auto& p = out[static_cast<size_t>(i)];
    // Clip space keeps each axis between -w and w, so w plus a row is its lower plane and w minus
    // the row its upper one: i = 0 is left, 1 is right, 4 is near and 5 is far.
    for (int c = 0; c < 4; ++c) p[static_cast<size_t>(c)] = vp.at(3, c) + sign * vp.at(row, c);
    // Unit normals turn the plane's value into a distance in metres, which draw_items compares
    // with a sphere's radius. d has to be divided along with them.
    const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (length > 0)
      for (float& v : p) v /= length;
  }
  return out;
}

// sort_casters and draw_casters both go by this test. If they differed, the still layer's key
// would no longer describe what is drawn into it.
bool casts_shadow(const DrawItem& item) { return item.casts_shadow && !item.two_sided; }

// A depth texture of the shadow map's size that compares with a linear filter.
bool make_depth_map(unsigned& fbo, unsigned& texture) {
  // Both names are stored even when the framebuffer turns out incomplete, so the Renderer that
  // holds them can still free them.
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The frame's map and the still layer both come from here, which gives them the same format and
  // size, as the depth blit in draw_shadows requires.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, Renderer::kShadowMapSize, Renderer::kShadowMapSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Sampling now returns the result of a comparison instead of a depth, and the linear filter
  // blends the results of neighbouring texels, which softens the shadows' edges.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
  // There is no colour attachment, so colour output is turned off; some versions of GL count the
  // framebuffer as incomplete otherwise. The setting belongs to this framebuffer alone.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return complete;
}

void set3(int location, Vector3 v) { glUniform3f(location, v.x, v.y, v.z); }
void set3(int location, Color c) { glUniform3f(location, c.r, c.g, c.b); }

// A square box looking along +z, with w left at 1 so that depth is linear. With near 0.1 and far
// 225, z = 0.1 maps to -1 and z = 225 to 1.
Mat4 orthographic(float half_width, float near_plane, float far_plane) {
  Mat4 out;
  out.at(0, 0) = 1 / half_width;
  out.at(1, 1) = 1 / half_width;
  out.at(2, 2) = 2 / (far_plane - near_plane);
  out.at(2, 3) = -(far_plane + near_plane) / (far_plane - near_plane);
  return out;
}

// One vertex of a particle quad or a line, streamed each frame.
struct StreamVertex {
  float x, y, z;
  float u, v;     // particle corner, -1..1
  // Zero for lines, as are u and v.
  float size;
  float r, g, b, a;
};

}  // namespace

// Asks GL once for each name and keeps the answer, including the -1 for a uniform the program does
// not have. GL ignores writes to location -1, so draw_items can set the same uniforms on each lit
// variant whether it uses them or not.
int Renderer::Program::at(const char* name) {
  const auto it = locations.find(name);
  if (it != locations.end()) return it->second;
  const int location = glGetUniformLocation(id, name);
  locations.emplace(name, location);
  return location;
}

// ---- life -------------------------------------------------------------------

std::optional<Renderer> Renderer::create(std::string& error) {
  Renderer r;
  for (size_t i = 0; i < r.lit_.size(); ++i) {
    // The variants lie in pairs: even indices leave the point lights out, odd ones have them.
    // Index 7 is pattern 3 (wood) with point lights. lit_program computes the index from the same
    // layout, so the two must change together, and with the order of Pattern.
    const int pattern = static_cast<int>(i / 2);
    r.lit_[i].id = link(shaders::kLitVertex, shaders::lit_fragment(pattern, i % 2 == 1).c_str(), error);
    if (!r.lit_[i].id) return std::nullopt;  // r's destructor frees what was made
  }
  const std::pair<Program*, std::pair<const char*, const char*>> programs[] = {
      {&r.depth_, {shaders::kDepthVertex, shaders::kDepthFragment}},
      {&r.sky_, {shaders::kSkyVertex, shaders::kSkyFragment}},
      {&r.particles_, {shaders::kParticleVertex, shaders::kParticleFragment}},
      {&r.lines_, {shaders::kLineVertex, shaders::kLineFragment}},
  };
  for (const auto& [program, sources] : programs) {
    program->id = link(sources.first, sources.second, error);
    if (!program->id) return std::nullopt;  // r's destructor frees what was made
  }

  if (!make_depth_map(r.shadow_.fbo, r.shadow_.texture) || !make_depth_map(r.still_.fbo, r.still_.texture)) {
    error = "the shadow map's framebuffer is incomplete";
    return std::nullopt;
  }

  const std::vector<std::uint8_t> ground = make_ground_texture();
  glGenTextures(1, &r.ground_texture_);
  glBindTexture(GL_TEXTURE_2D, r.ground_texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kGroundTextureSize, kGroundTextureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               ground.data());
  // The filter set below reads the smaller levels; without them the texture would be incomplete
  // and could not be sampled.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D, 0);

  const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // A null name becomes an empty one, which matches no software renderer and so counts as
  // hardware.
  const std::string renderer_name = name ? name : "";
  for (const char* software : {"llvmpipe", "softpipe", "swrast"})
    if (renderer_name.find(software) != std::string::npos) r.software_ = true;
  r.render_scale_ = r.software_ ? software_render_scale(engine::Graphics::kDefaultQualityLevel) : 1;
  // Read after the default is chosen, and set_render_scale also pins the scale, so the variable
  // wins over the quality level. The whole text must be a number: "0.5" is taken, while "0.5x" and
  // an empty value are ignored.
  if (const char* env = std::getenv("LONGSHOT_RENDER_SCALE")) {
    char* end = nullptr;
    const float v = std::strtof(env, &end);
    if (end != env && *end == '\0') r.set_render_scale(v);
  }

  // A core profile refuses to draw without a vertex array bound, even when the shader reads no
  // attributes. draw_sky binds this one.
  glGenVertexArrays(1, &r.empty_vao_);
  glGenVertexArrays(1, &r.stream_vao_);
  glGenBuffers(1, &r.stream_vbo_);
  glBindVertexArray(r.stream_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, r.stream_vbo_);
  const auto attribute = [](GLuint index, GLint size, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(StreamVertex), reinterpret_cast<const void*>(offset));
  };
  // stream_vao_ remembers this layout and the buffer it reads, so the streaming passes only have
  // to refill stream_vbo_. draw_lines repoints location 1 for its own draw and then puts it back.
  attribute(0, 3, offsetof(StreamVertex, x));
  attribute(1, 2, offsetof(StreamVertex, u));
  attribute(2, 1, offsetof(StreamVertex, size));
  attribute(3, 4, offsetof(StreamVertex, r));
  glBindVertexArray(0);
  // Moves r into the optional. The move leaves r without GL names, so its destructor deletes
  // nothing that the result now owns.
  return r;
}

// GL names have one owner, so each is exchanged for 0 or an empty value and the source's
// destructor finds nothing to delete. A new member that holds a GL name must be exchanged here and
// freed in release. target_fbo_ and current_ are left out, since each frame sets them before
// reading them.
Renderer::Renderer(Renderer&& other) noexcept
    : lit_(std::exchange(other.lit_, {})),
      depth_(std::exchange(other.depth_, {})),
      sky_(std::exchange(other.sky_, {})),
      particles_(std::exchange(other.particles_, {})),
      lines_(std::exchange(other.lines_, {})),
      meshes_(std::exchange(other.meshes_, {})),
      mesh_bounds_(std::move(other.mesh_bounds_)),
      shadow_(std::exchange(other.shadow_, {})),
      still_(std::exchange(other.still_, {})),
      casters_(std::move(other.casters_)),
      still_key_(std::exchange(other.still_key_, 0)),
      moved_(other.moved_),
      frame_(other.frame_),
      ground_texture_(std::exchange(other.ground_texture_, 0)),
      scaled_fbo_(std::exchange(other.scaled_fbo_, 0)),
      scaled_color_(std::exchange(other.scaled_color_, 0)),
      scaled_depth_(std::exchange(other.scaled_depth_, 0)),
      scaled_width_(other.scaled_width_),
      scaled_height_(other.scaled_height_),
      render_scale_(other.render_scale_),
      software_(other.software_),
      scale_fixed_(other.scale_fixed_),
      empty_vao_(std::exchange(other.empty_vao_, 0)),
      stream_vao_(std::exchange(other.stream_vao_, 0)),
      stream_vbo_(std::exchange(other.stream_vbo_, 0)),
      picture_(std::move(other.picture_)),
      stats_(other.stats_),
      debug_(other.debug_) {}

Renderer::~Renderer() { release(); }

// Frees what create, upload and target made. Apart from the mesh table, the ids keep their values
// afterwards, so this may run only once for an object, at the end of its life.
void Renderer::release() {
  for (auto& [data, mesh] : meshes_) {
    glDeleteVertexArrays(1, &mesh.vao);
    glDeleteBuffers(1, &mesh.vbo);
    glDeleteBuffers(1, &mesh.ebo);
  }
  meshes_.clear();
  for (Program& p : lit_)
    if (p.id) glDeleteProgram(p.id);
  for (Program* p : {&depth_, &sky_, &particles_, &lines_})
    if (p->id) glDeleteProgram(p->id);
  for (DepthMap* map : {&shadow_, &still_}) {
    if (map->fbo) glDeleteFramebuffers(1, &map->fbo);
    if (map->texture) glDeleteTextures(1, &map->texture);
  }
  if (ground_texture_) glDeleteTextures(1, &ground_texture_);
  if (scaled_fbo_) glDeleteFramebuffers(1, &scaled_fbo_);
  if (scaled_color_) glDeleteRenderbuffers(1, &scaled_color_);
  if (scaled_depth_) glDeleteRenderbuffers(1, &scaled_depth_);
  if (empty_vao_) glDeleteVertexArrays(1, &empty_vao_);
  if (stream_vao_) glDeleteVertexArrays(1, &stream_vao_);
  if (stream_vbo_) glDeleteBuffers(1, &stream_vbo_);
}

// Returns the GPU copy of a mesh and makes it on first use. The key is the address of the data, so
// a MeshData must stay alive in one place and keep its contents: later changes to it would not be
// uploaded. A first upload leaves no vertex array bound, so callers bind theirs after this call.
const Renderer::GpuMesh& Renderer::upload(const MeshData& data) {
  if (const auto it = meshes_.find(&data); it != meshes_.end()) return it->second;
  GpuMesh mesh;
  glGenVertexArrays(1, &mesh.vao);
  glGenBuffers(1, &mesh.vbo);
  glGenBuffers(1, &mesh.ebo);
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  // The vertex array records the index buffer bound while it is itself bound, so this must come
  // after glBindVertexArray and before the unbinding below. A draw then needs only the vertex
  // array.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ebo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  const auto attribute = [](GLuint index, GLint size, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<const void*>(offset));
  };
  attribute(0, 3, offsetof(MeshVertex, position));
  attribute(1, 3, offsetof(MeshVertex, normal));
  attribute(2, 4, offsetof(MeshVertex, color));
  glBindVertexArray(0);
  mesh.index_count = static_cast<int>(data.indices.size());
  return meshes_.emplace(&data, mesh).first->second;
}

// ---- the frame --------------------------------------------------------------

void Renderer::set_render_scale(float scale) {
  // NaN and infinity fall back to full size, as std::clamp would let a NaN through. Other values
  // are held between a quarter and full size: 0.1 becomes 0.25, and 2 becomes 1.
  render_scale_ = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.0f) : 1.0f;
  // From now on draw leaves the scale alone, whatever the quality level.
  scale_fixed_ = true;
}

// Levels up to 1 draw at half size, 2 and 3 at three quarters, and 4 and above at full size.
float Renderer::software_render_scale(int quality_level) {
  if (quality_level <= 1) return 0.5f;
  return quality_level <= 3 ? 0.75f : 1.0f;
}

unsigned Renderer::target(int width, int height) {
  // 0 is the window's own framebuffer: at full size the scene goes straight there and draw skips
  // the blit. An off-screen target made earlier is kept for later use.
  if (render_scale_ >= 1) return 0;
  // Rounds down, but to no less than one pixel, since the size also divides in the aspect ratio. A
  // window of 800 x 600 at 0.75 gives 600 x 450.
  const int w = std::max(1, static_cast<int>(static_cast<float>(width) * render_scale_));
  const int h = std::max(1, static_cast<int>(static_cast<float>(height) * render_scale_));
  if (!scaled_fbo_) {
    glGenFramebuffers(1, &scaled_fbo_);
    glGenRenderbuffers(1, &scaled_color_);
    glGenRenderbuffers(1, &scaled_depth_);
  }
  // Storage is made again only when the size changes, which a resized window and a new scale can
  // both cause.
  if (w != scaled_width_ || h != scaled_height_) {
    glBindRenderbuffer(GL_RENDERBUFFER, scaled_color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, scaled_depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, scaled_fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, scaled_color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scaled_depth_);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    scaled_width_ = w;
    scaled_height_ = h;
  }
  return scaled_fbo_;
}

void Renderer::draw(engine::World& world, int window_width, int window_height) {
  stats_ = {};
  // The view is collected and counted before the size is looked at, so the stats are right even
  // for a window without area.
  const SceneView view = picture_.collect(world, debug_);
  stats_.meshes = static_cast<int>(view.opaque.size() + view.transparent.size() + view.held.size());
  stats_.soldiers = view.soldiers;
  stats_.lights = static_cast<int>(view.lights.size());
  stats_.particles = static_cast<int>(view.particles.size());
  if (window_width <= 0 || window_height <= 0) return;

  // Only software renderers follow the quality level, and only while no scale has been fixed. It
  // is read each frame, so a new level takes effect on the next draw.
  if (software_ && !scale_fixed_)
    if (const auto* graphics = world.subsystem<engine::Graphics>())
      render_scale_ = software_render_scale(graphics->quality_level());
  // Must come after the scale is settled. draw_shadows binds its own framebuffers and goes back to
  // the one stored in target_fbo_.
  target_fbo_ = target(window_width, window_height);
  const int width = target_fbo_ ? scaled_width_ : window_width;
  const int height = target_fbo_ ? scaled_height_ : window_height;
  glBindFramebuffer(GL_FRAMEBUFFER, target_fbo_);
  draw_picture(view, width, height);
  if (target_fbo_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target_fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Only colour is stretched to the window. The scene's depth stays behind in the off-screen
    // target, and the linear filter smooths the enlarged pixels.
    glBlitFramebuffer(0, 0, width, height, 0, 0, window_width, window_height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  // Whatever is drawn after the scene finds the viewport covering the whole window again, not the
  // scaled size.
  glViewport(0, 0, window_width, window_height);
}

// Draws a view that the caller has already collected into the caller's framebuffer. The render
// scale is not applied and stats_ is not reset, so the draw calls add to the last count.
// Framebuffer 0 is bound on return.
void Renderer::draw_view(const SceneView& view, unsigned framebuffer, int width, int height) {
  target_fbo_ = framebuffer;
  glBindFramebuffer(GL_FRAMEBUFFER, target_fbo_);
  draw_picture(view, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  target_fbo_ = 0;
}

void Renderer::draw_picture(const SceneView& view, int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(view.lighting.sky.r, view.lighting.sky.g, view.lighting.sky.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Without a camera the picture is the cleared sky colour and nothing more.
  if (!view.has_camera) return;
  const float aspect = static_cast<float>(width) / static_cast<float>(height);

  // Needed even without a sun, because draw_items hands it to the lit programs in either case.
  const Mat4 light_vp = light_view_projection(view);
  if (view.lighting.has_sun) {
    // Comes before the models, which sample the map this fills. It leaves the viewport at the
    // map's size, hence the reset that follows.
    draw_shadows(view, light_vp);
    glViewport(0, 0, width, height);
  }
  const Mat4 view_projection =
      Mat4::perspective(view.fov, aspect, view.near_plane, view.far_plane) * Mat4::view(view.eye, view.rotation);
  // The sky goes in between the opaque and the transparent items. It needs the opaque depth to
  // skip covered pixels, and the transparent items have to blend over it.
  draw_items(view, view_projection, light_vp, [&] { draw_sky(view, aspect); });
  draw_particles(view, view_projection);
  if (debug_) draw_lines(view, view_projection);
  // Last of the passes, because it clears the depth that the others test against.
  draw_held(view, aspect);
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_DEPTH_TEST);
  // glClear obeys the depth mask. The next picture begins with a clear, so depth writes must be on
  // when this one ends.
  glDepthMask(GL_TRUE);
}

// ---- shadows and sky --------------------------------------------------------

Mat4 Renderer::light_view_projection(const SceneView& view) const {
  const Vector3 dir = view.lighting.light_direction;
  Vector3 focus = view.eye + (view.rotation * Vector3::forward()) * kShadowFocusAhead;
  // Whole texels only, so the shadows' edges do not crawl as the camera moves.
  const float step = kShadowFocusStep * 2 * kShadowRadius / static_cast<float>(kShadowMapSize);
  // Rounds down to a multiple of the step, towards minus infinity: with a step of 2.8, 7 becomes
  // 5.6 and -1 becomes -2.8. Between steps the matrix keeps the same bits as long as the light
  // does not turn, and so the still layer's key can stay the same.
  const auto snap = [&](float v) { return std::floor(v / step) * step; };
  focus = {snap(focus.x), snap(focus.y), snap(focus.z)};
  // look_rotation needs an up vector that is not parallel to the direction. Within about 8 degrees
  // of the vertical, forward takes its place.
  const Vector3 up = std::abs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up();
  const engine::Quaternion facing = engine::Quaternion::look_rotation(dir, up);
  const float back = 3 * kShadowRadius;
  // The light's camera stands 135 m back from the focus and sees 225 m deep. Casters up to nearly
  // 135 m towards the sun and surfaces up to 90 m past the focus are therefore inside the depth
  // range.
  return orthographic(kShadowRadius, 0.1f, back + kShadowRadius * 2) * Mat4::view(focus - dir * back, facing);
}

// Fills the frame's shadow map in two layers: the still casters, copied from a map kept between
// frames, and the moving ones, drawn on top each time. It relies on shadow_ holding the last
// frame's result.
void Renderer::draw_shadows(const SceneView& view, const Mat4& light_vp) {
  // Has to run before any draw_casters call, because it updates the records that moving reads.
  const std::uint64_t still_key = sort_casters(view, light_vp);
  glDisable(GL_SCISSOR_TEST);  // a blit obeys it
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depths a little away from the light, so that a surface does not shade itself
  // through rounding.
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(depth_.id);
  glUniformMatrix4fv(depth_.at("u_light_view_projection"), 1, GL_FALSE, light_vp.data());
  // The still layer, when it changed; then the whole of it, or where the
  // moving casters were last frame, copied into the frame's map (the same
  // format and size: a plain copy, no drawing).
  TexelRect copy = moved_;
  // The key covers the light's matrix and each settled caster. The layer is thus redrawn when the
  // shadow's square steps, and when a caster settles, leaves its place or disappears.
  if (still_key != still_key_) {
    glBindFramebuffer(GL_FRAMEBUFFER, still_.fbo);
    glClear(GL_DEPTH_BUFFER_BIT);
    draw_casters(view, light_vp, false, nullptr);
    still_key_ = still_key;
    copy = {0, 0, kShadowMapSize, kShadowMapSize};
  }
  // The frame's map is not cleared. The copy wipes last frame's moving casters, and with an
  // unchanged key the texels outside that rectangle already equal the still layer.
  if (!copy.empty()) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, still_.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadow_.fbo);
    glBlitFramebuffer(copy.x0, copy.y0, copy.x1, copy.y1, copy.x0, copy.y0, copy.x1, copy.y1, GL_DEPTH_BUFFER_BIT,
                      GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_.fbo);
  // The old area is already held in `copy`. Starting from empty, the rectangle comes to cover this
  // frame's moving casters only, ready for the next frame to wipe.
  moved_ = {};
  draw_casters(view, light_vp, true, &moved_);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, target_fbo_);
}

// Updates the record of when each caster last changed and returns a key for the still layer.
// Frames are counted here, so those drawn without a sun do not bring a caster closer to settling.
std::uint64_t Renderer::sort_casters(const SceneView& view, const Mat4& light_vp) {
  ++frame_;
  std::map<std::uint64_t, std::uint64_t> looks;
  for (const DrawItem& item : view.opaque) {
    if (!casts_shadow(item)) continue;
    // Items with the same object id share one hash, so a single moving part keeps the whole object
    // in the moving layer.
    std::uint64_t& h = looks.try_emplace(item.object, 14695981039346656037ull).first->second;
    // Hashes the pointer, not the vertices. That is enough because meshes are told apart by
    // address and do not change once uploaded.
    h = mix(h, &item.mesh, sizeof item.mesh);
    h = mix(h, item.model.data(), sizeof(float) * 16);
  }
  // An object that leaves the view loses its record and has to settle again when it returns.
  std::erase_if(casters_, [&](const auto& entry) { return !looks.contains(entry.first); });
  std::uint64_t key = mix(14695981039346656037ull, light_vp.data(), sizeof(float) * 16);
  for (const auto& [object, look] : looks) {
    Caster& c = casters_[object];
    // A changed value of 0 marks a record that has just been made, so a new caster starts out as
    // moving.
    if (c.changed == 0 || c.hash != look) c = {look, frame_};
    // The same comparison as in moving. A caster that last changed in frame 100 counts as moving
    // up to frame 129 and enters the key in frame 130. If the two tests differed, a caster could
    // be missing from the still layer or stay in it after it had moved.
    if (frame_ - c.changed < kSettleFrames) continue;
    key = mix(key, &object, sizeof object);
    key = mix(key, &look, sizeof look);
  }
  // 0 is never returned, so a still_key_ of 0 matches no frame and forces the layer to be drawn.
  return key == 0 ? 1 : key;
}

// A caster without a record counts as moving, which means it is drawn anew instead of being
// missed.
bool Renderer::moving(const DrawItem& item) const {
  const auto it = casters_.find(item.object);
  return it == casters_.end() || frame_ - it->second.changed < kSettleFrames;
}

// Draws one of the two layers into the bound framebuffer, with the depth program and its light
// matrix already set by draw_shadows. When `covered` is given, it grows to the union of the
// rectangles of the items drawn.
void Renderer::draw_casters(const SceneView& view, const Mat4& light_vp, bool moving_ones, TexelRect* covered) {
  for (const DrawItem& item : view.opaque) {
    if (!casts_shadow(item) || moving(item) != moving_ones) continue;  // flat ground takes shadows, casts none
    const GpuMesh& mesh = upload(*item.mesh);
    glUniformMatrix4fv(depth_.at("u_model"), 1, GL_FALSE, item.model.data());
    glBindVertexArray(mesh.vao);
    glDrawElements(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, nullptr);
    ++stats_.draw_calls;
    if (!covered) continue;
    const TexelRect r = texel_rect(item, light_vp);
    *covered = covered->empty() ? r
                                : TexelRect{std::min(covered->x0, r.x0), std::min(covered->y0, r.y0),
                                            std::max(covered->x1, r.x1), std::max(covered->y1, r.y1)};
  }
}

Renderer::TexelRect Renderer::texel_rect(const DrawItem& item, const Mat4& light_vp) {
  const engine::Bounds& box = bounds_of(*item.mesh);
  const Vector3 lo = box.min(), hi = box.max();
  // The corners go straight from model space into the light's clip space. All eight are needed,
  // because a turned box can have its extremes at any of them.
  const Mat4 to_map = light_vp * item.model;
  const float n = static_cast<float>(kShadowMapSize);
  float x0 = n, y0 = n, x1 = 0, y1 = 0;
  for (int corner = 0; corner < 8; ++corner) {
    const Vector3 p = to_map.transform_point(
        {corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z});
    // From -1..1 to texels: p.x = -0.5 gives 0.25 * n, a quarter of the way across the map.
    const float x = (p.x * 0.5f + 0.5f) * n, y = (p.y * 0.5f + 0.5f) * n;
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  // A texel of margin for the rasteriser's rounding.
  const auto clamped = [&](float v) { return static_cast<int>(std::clamp(v, 0.0f, n)); };
  return {clamped(std::floor(x0) - 1), clamped(std::floor(y0) - 1), clamped(std::ceil(x1) + 1),
          clamped(std::ceil(y1) + 1)};
}

void Renderer::draw_sky(const SceneView& view, float aspect) {
  // After the opaque scene, on the far plane: only uncovered pixels pay for it.
  glEnable(GL_DEPTH_TEST);
  // The depth buffer was cleared to the far plane's value, and a sky at that same depth would fail
  // GL_LESS. The function and the mask go back to their usual values below.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glUseProgram(sky_.id);
  const float tan_half = std::tan(view.fov * engine::mathf::kDeg2Rad * 0.5f);
  set3(sky_.at("u_right"), view.rotation * Vector3::right());
  set3(sky_.at("u_up"), view.rotation * Vector3::up());
  set3(sky_.at("u_forward"), view.rotation * Vector3::forward());
  // Half the picture's extent at distance 1 from the eye, sideways and upwards. It uses the same
  // field of view and aspect as the projection, so the sky turns in step with the scene.
  glUniform2f(sky_.at("u_tan_half"), tan_half * aspect, tan_half);
  const SceneLighting& l = view.lighting;
  set3(sky_.at("u_zenith"), l.sky);
  set3(sky_.at("u_horizon"), l.horizon);
  set3(sky_.at("u_ground"), Color::lerp(l.horizon, Color{0.35f, 0.33f, 0.3f, 1}, 0.6f));
  set3(sky_.at("u_sun_dir"), l.light_direction * -1.0f);
  // Black adds no light, which removes the sun's disc when the scene has no sun.
  set3(sky_.at("u_sun_color"), l.has_sun ? Color{1, 0.95f, 0.8f, 1} : Color::black());
  glBindVertexArray(empty_vao_);
  // Three vertices and no buffer: the shader has to place them from the vertex index alone.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.draw_calls;
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
}

// ---- models -----------------------------------------------------------------

void Renderer::draw_items(const SceneView& view, const Mat4& view_projection, const Mat4& light_vp,
                          const std::function<void()>& between) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // The world is left-handed and a few shapes are flat, so both sides are drawn.
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);  // blending reads every pixel back: only the transparent pass pays for it
  const SceneLighting& l = view.lighting;
  // Lights past the shader's limit are dropped. lit_program applies the same cap, so it does not
  // choose the lit variant for a light that was never sent.
  const int count = static_cast<int>(std::min(view.lights.size(), static_cast<size_t>(shaders::kMaxPointLights)));
  std::vector<float> positions, colors, ranges;
  for (int i = 0; i < count; ++i) {
    const PointLight& p = view.lights[static_cast<size_t>(i)];
    positions.insert(positions.end(), {p.position.x, p.position.y, p.position.z});
    colors.insert(colors.end(), {p.color.r, p.color.g, p.color.b});
    ranges.push_back(p.range);
  }
  // Uniforms belong to a program, so each variant gets the frame's values once here, and draw_item
  // then sets only what differs between items. draw_held also reuses what is set here on variant
  // 0.
  for (size_t i = 0; i < lit_.size(); ++i) {
    Program& lit = lit_[i];
    glUseProgram(lit.id);
    glUniformMatrix4fv(lit.at("u_view_projection"), 1, GL_FALSE, view_projection.data());
    glUniformMatrix4fv(lit.at("u_light_view_projection"), 1, GL_FALSE, light_vp.data());
    set3(lit.at("u_light_dir"), l.light_direction);
    set3(lit.at("u_light_color"), l.light_color);
    set3(lit.at("u_ambient"), l.ambient);
    set3(lit.at("u_sky_ambient"), Color::lerp(l.ambient, l.sky, 0.35f));
    set3(lit.at("u_eye"), view.eye);
    set3(lit.at("u_fog_color"), l.horizon);
    glUniform1f(lit.at("u_fog_density"), l.fog_density);
    glUniform1i(lit.at("u_shadows"), l.has_sun ? 1 : 0);
    // Texture units, not texture names: the shadow map is bound to unit 0 and the ground texture
    // to unit 1 below.
    glUniform1i(lit.at("u_shadow_map"), 0);
    glUniform1i(lit.at("u_ground"), 1);
    if (i % 2 == 0) continue;  // without the point lights
    glUniform1i(lit.at("u_point_count"), count);
    if (count > 0) {
      glUniform3fv(lit.at("u_point_position"), count, positions.data());
      glUniform3fv(lit.at("u_point_color"), count, colors.data());
      glUniform1fv(lit.at("u_point_range"), count, ranges.data());
    }
  }
  // The loop has left its last variant bound without recording it. 0 makes the first draw_item
  // bind the program it wants.
  current_ = 0;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadow_.texture);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, ground_texture_);
  glActiveTexture(GL_TEXTURE0);

  // Opaque things near to far, the ground last, so hidden pixels are
  // rejected by depth before they are shaded.
  const auto distance = [&](const DrawItem* i) { return (i->model.transform_point({}) - view.eye).sqr_length(); };
  // Only what may be in view: the rest would cost its vertices for nothing.
  const std::array<std::array<float, 4>, 6> planes = frustum_planes(view_projection);
  // An item is dropped only when its sphere lies wholly behind one plane. Near a corner of the
  // frustum an unseen item can pass, which costs time but leaves no hole in the picture.
  const auto in_view = [&](const DrawItem& item) {
    const Sphere s = sphere_of(item);
    for (const auto& p : planes)
      if (p[0] * s.centre.x + p[1] * s.centre.y + p[2] * s.centre.z + p[3] < -s.radius) return false;
    return true;
  };
  std::vector<const DrawItem*> sorted;
  for (const DrawItem& item : view.opaque)
    if (in_view(item)) sorted.push_back(&item);
  // The distance runs to the model's origin and stays squared, which gives the same order without
  // a root. A stable sort keeps items at equal distance in the view's order, so they do not change
  // places between frames.
  std::stable_sort(sorted.begin(), sorted.end(), [&](const DrawItem* a, const DrawItem* b) {
    const bool ground_a = a->pattern == Pattern::ground, ground_b = b->pattern == Pattern::ground;
    if (ground_a != ground_b) return ground_b;
    return distance(a) < distance(b);
  });
  for (const DrawItem* item : sorted) draw_item(*item, view);
  between();
  // draw_sky has bound its own program, so the one remembered here is no longer in use.
  current_ = 0;
  // Transparent things far to near, without writing depth.
  sorted.clear();
  for (const DrawItem& item : view.transparent)
    if (in_view(item)) sorted.push_back(&item);
  std::stable_sort(sorted.begin(), sorted.end(), [&](auto* a, auto* b) { return distance(a) > distance(b); });
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (const DrawItem* item : sorted) draw_item(*item, view);
  glDepthMask(GL_TRUE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

const engine::Bounds& Renderer::bounds_of(const MeshData& mesh) {
  // Measured once for each address and then kept, so it follows the same rule as upload: the mesh
  // must not change. A mesh without vertices keeps the default box.
  auto [it, added] = mesh_bounds_.try_emplace(&mesh);
  if (added && !mesh.vertices.empty()) {
    Vector3 lo = mesh.vertices.front().position, hi = lo;
    for (const MeshVertex& v : mesh.vertices) {
      lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
      hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
    it->second = engine::Bounds::from_min_max(lo, hi);
  }
  return it->second;
}

// A sphere around the placed box that errs on the large side. With no scaling, half extents of (1,
// 2, 3) give a radius of 6, where half the diagonal is about 3.7. The sum holds for turned,
// stretched and skewed models too, so the view test drops no item that could be seen.
Renderer::Sphere Renderer::sphere_of(const DrawItem& item) {
  const engine::Bounds& box = bounds_of(*item.mesh);
  const Vector3 e = box.extents();
  // At least half the diagonal of the placed box: its axes' lengths added.
  return {item.model.transform_point(box.center), item.model.transform_direction({e.x, 0, 0}).length() +
                                                      item.model.transform_direction({0, e.y, 0}).length() +
                                                      item.model.transform_direction({0, 0, e.z}).length()};
}

// Picks the variant with point lights only when a light's range reaches the item's sphere, so
// other items skip that cost. A light of range 8 and a sphere of radius 3 meet when their centres
// are less than 11 m apart.
Renderer::Program& Renderer::lit_program(const DrawItem& item, const SceneView& view) {
  const size_t pattern = static_cast<size_t>(item.pattern);
  const size_t count = std::min(view.lights.size(), static_cast<size_t>(shaders::kMaxPointLights));
  bool lit = false;
  if (count > 0) {
    const Sphere s = sphere_of(item);
    for (size_t i = 0; i < count && !lit; ++i)
      lit = (view.lights[i].position - s.centre).length() < view.lights[i].range + s.radius;
  }
  // The layout from create: wood is 3, so its items use index 6 without point lights and 7 with
  // them.
  return lit_[pattern * 2 + (lit ? 1 : 0)];
}

void Renderer::draw_held(const SceneView& view, float aspect) {
  if (view.held.empty()) return;
  // Its own depth and a near plane a few centimetres out: the weapon is
  // closer than the scene's near plane and must not sink into a wall.
  constexpr float kHeldNear = 0.02f, kHeldFar = 4;
  // Wipes the scene's depth but not its colours, so held items cover whatever is already drawn. It
  // takes effect only because the earlier passes have turned depth writes on again.
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  const Mat4 projection =
      Mat4::perspective(view.fov, aspect, kHeldNear, kHeldFar) * Mat4::view(view.eye, view.rotation);
  // The sun, the sky's light and the shadows as in the scene, without the
  // point lights: the muzzle flash a hand's width away would burn it white.
  Program& lit = lit_[0];
  glUseProgram(lit.id);
  current_ = lit.id;
  // Only the projection is replaced. The light, fog and eye are still those draw_items set on this
  // program in the same frame, so this pass cannot run without it. The next draw_items puts the
  // scene's matrix back.
  glUniformMatrix4fv(lit.at("u_view_projection"), 1, GL_FALSE, projection.data());
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadow_.texture);
  // Passing the program skips lit_program, so a held item's pattern is not looked at.
  for (const DrawItem& item : view.held) draw_item(item, view, &lit);
  glBindTexture(GL_TEXTURE_2D, 0);
  current_ = 0;
}

void Renderer::draw_item(const DrawItem& item, const SceneView& view, Program* program) {
  // Fetched before the vertex array is bound, because a first upload unbinds it.
  const GpuMesh& mesh = upload(*item.mesh);
  Program& lit = program ? *program : lit_program(item, view);
  // current_ saves binding the same program twice in a row. Code that calls glUseProgram on its
  // own must set current_ to the program or to 0, or the uniforms below would go to the wrong one.
  if (lit.id != current_) {
    glUseProgram(lit.id);
    current_ = lit.id;
  }
  glUniformMatrix4fv(lit.at("u_model"), 1, GL_FALSE, item.model.data());
  glUniformMatrix3fv(lit.at("u_normal_matrix"), 1, GL_FALSE, normal_matrix(item.model).data());
  glUniform4f(lit.at("u_color"), item.color.r, item.color.g, item.color.b, item.color.a);
  glUniform1i(lit.at("u_two_sided"), item.two_sided ? 1 : 0);
  glUniform2f(lit.at("u_tex_offset"), item.tex_offset.x, item.tex_offset.y);
  set3(lit.at("u_emission"), item.emission);
  glBindVertexArray(mesh.vao);
  glDrawElements(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, nullptr);
  ++stats_.draw_calls;
}

// ---- particles and lines ----------------------------------------------------

void Renderer::draw_particles(const SceneView& view, const Mat4& view_projection) {
  if (view.particles.empty()) return;
  std::vector<StreamVertex> vertices;
  // Two triangles for each particle, six vertices without an index buffer.
  vertices.reserve(view.particles.size() * 6);
  // The six vertices share the particle's centre and differ only in u and v; the quad is spread
  // along the camera's right and up axes, which are passed as uniforms below. Particles are drawn
  // in the view's order, without sorting by distance.
  for (const Billboard& b : view.particles)
    for (auto [u, v] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}})
      vertices.push_back(
          {b.center.x, b.center.y, b.center.z, u, v, b.size, b.color.r, b.color.g, b.color.b, b.color.a});
  glEnable(GL_DEPTH_TEST);
  // Particles are hidden by the scene but do not hide each other, since they test depth and write
  // none.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(particles_.id);
  glUniformMatrix4fv(particles_.at("u_view_projection"), 1, GL_FALSE, view_projection.data());
  set3(particles_.at("u_right"), view.rotation * Vector3::right());
  set3(particles_.at("u_up"), view.rotation * Vector3::up());
  glBindVertexArray(stream_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, stream_vbo_);
  // Replaces the whole buffer, so the driver can give out new storage instead of waiting for draws
  // that still read the old contents. draw_lines uses the same buffer again later in the frame.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(StreamVertex)), vertices.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
  ++stats_.draw_calls;
  glDepthMask(GL_TRUE);
}

void Renderer::draw_lines(const SceneView& view, const Mat4& view_projection) {
  if (view.lines.empty()) return;
  std::vector<StreamVertex> vertices;
  vertices.reserve(view.lines.size() * 2);
  for (const DebugLine& l : view.lines)
    for (Vector3 p : {l.a, l.b}) vertices.push_back({p.x, p.y, p.z, 0, 0, 0, l.color.r, l.color.g, l.color.b, 1});
  // Seen through walls: the debug view shows what the level hides.
  glDisable(GL_DEPTH_TEST);
  glUseProgram(lines_.id);
  glUniformMatrix4fv(lines_.at("u_view_projection"), 1, GL_FALSE, view_projection.data());
  glBindVertexArray(stream_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, stream_vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(StreamVertex)), vertices.data(),
               GL_STREAM_DRAW);
  // The line program reads the colour at location 1; the stream's layout has
  // it at 3, so point 1 at the colour for this draw.
  const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
  // This call also records the buffer bound to GL_ARRAY_BUFFER, so stream_vbo_ must be bound at
  // this point.
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(StreamVertex), at(offsetof(StreamVertex, r)));
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertices.size()));
  // The change is stored in stream_vao_ and would last. Without this line the next frame's
  // particles would read colours as their corners.
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(StreamVertex), at(offsetof(StreamVertex, u)));
  ++stats_.draw_calls;
}

}  // namespace front
