#include "front/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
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
constexpr float kShadowFocusAhead = 20;  // metres in front of the camera
constexpr float kSoftwareRenderScale = 0.75f;

// ---- programs ---------------------------------------------------------------

unsigned compile(GLenum stage, const char* source, std::string& error) {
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

void set3(int location, Vector3 v) { glUniform3f(location, v.x, v.y, v.z); }
void set3(int location, Color c) { glUniform3f(location, c.r, c.g, c.b); }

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
  float size;
  float r, g, b, a;
};

}  // namespace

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
  const std::pair<Program*, std::pair<const char*, const char*>> programs[] = {
      {&r.lit_, {shaders::kLitVertex, shaders::kLitFragment}},
      {&r.depth_, {shaders::kDepthVertex, shaders::kDepthFragment}},
      {&r.sky_, {shaders::kSkyVertex, shaders::kSkyFragment}},
      {&r.particles_, {shaders::kParticleVertex, shaders::kParticleFragment}},
      {&r.lines_, {shaders::kLineVertex, shaders::kLineFragment}},
  };
  for (const auto& [program, sources] : programs) {
    program->id = link(sources.first, sources.second, error);
    if (!program->id) return std::nullopt;  // r's destructor frees what was made
  }

  glGenTextures(1, &r.shadow_texture_);
  glBindTexture(GL_TEXTURE_2D, r.shadow_texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &r.shadow_fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, r.shadow_fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, r.shadow_texture_, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    error = "the shadow map's framebuffer is incomplete";
    return std::nullopt;
  }

  const std::vector<std::uint8_t> ground = make_ground_texture();
  glGenTextures(1, &r.ground_texture_);
  glBindTexture(GL_TEXTURE_2D, r.ground_texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kGroundTextureSize, kGroundTextureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               ground.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D, 0);

  float scale = 1;
  const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string renderer_name = name ? name : "";
  for (const char* software : {"llvmpipe", "softpipe", "swrast"})
    if (renderer_name.find(software) != std::string::npos) scale = kSoftwareRenderScale;
  if (const char* env = std::getenv("LONGSHOT_RENDER_SCALE")) {
    char* end = nullptr;
    const float v = std::strtof(env, &end);
    if (end != env && *end == '\0') scale = v;
  }
  r.set_render_scale(scale);

  glGenVertexArrays(1, &r.empty_vao_);
  glGenVertexArrays(1, &r.stream_vao_);
  glGenBuffers(1, &r.stream_vbo_);
  glBindVertexArray(r.stream_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, r.stream_vbo_);
  const auto attribute = [](GLuint index, GLint size, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(StreamVertex), reinterpret_cast<const void*>(offset));
  };
  attribute(0, 3, offsetof(StreamVertex, x));
  attribute(1, 2, offsetof(StreamVertex, u));
  attribute(2, 1, offsetof(StreamVertex, size));
  attribute(3, 4, offsetof(StreamVertex, r));
  glBindVertexArray(0);
  return r;
}

Renderer::Renderer(Renderer&& other) noexcept
    : lit_(std::exchange(other.lit_, {})),
      depth_(std::exchange(other.depth_, {})),
      sky_(std::exchange(other.sky_, {})),
      particles_(std::exchange(other.particles_, {})),
      lines_(std::exchange(other.lines_, {})),
      meshes_(std::exchange(other.meshes_, {})),
      shadow_fbo_(std::exchange(other.shadow_fbo_, 0)),
      shadow_texture_(std::exchange(other.shadow_texture_, 0)),
      ground_texture_(std::exchange(other.ground_texture_, 0)),
      scaled_fbo_(std::exchange(other.scaled_fbo_, 0)),
      scaled_color_(std::exchange(other.scaled_color_, 0)),
      scaled_depth_(std::exchange(other.scaled_depth_, 0)),
      scaled_width_(other.scaled_width_),
      scaled_height_(other.scaled_height_),
      render_scale_(other.render_scale_),
      empty_vao_(std::exchange(other.empty_vao_, 0)),
      stream_vao_(std::exchange(other.stream_vao_, 0)),
      stream_vbo_(std::exchange(other.stream_vbo_, 0)),
      picture_(std::move(other.picture_)),
      stats_(other.stats_),
      debug_(other.debug_) {}

Renderer::~Renderer() { release(); }

void Renderer::release() {
  for (auto& [data, mesh] : meshes_) {
    glDeleteVertexArrays(1, &mesh.vao);
    glDeleteBuffers(1, &mesh.vbo);
    glDeleteBuffers(1, &mesh.ebo);
  }
  meshes_.clear();
  for (Program* p : {&lit_, &depth_, &sky_, &particles_, &lines_})
    if (p->id) glDeleteProgram(p->id);
  if (shadow_fbo_) glDeleteFramebuffers(1, &shadow_fbo_);
  if (shadow_texture_) glDeleteTextures(1, &shadow_texture_);
  if (ground_texture_) glDeleteTextures(1, &ground_texture_);
  if (scaled_fbo_) glDeleteFramebuffers(1, &scaled_fbo_);
  if (scaled_color_) glDeleteRenderbuffers(1, &scaled_color_);
  if (scaled_depth_) glDeleteRenderbuffers(1, &scaled_depth_);
  if (empty_vao_) glDeleteVertexArrays(1, &empty_vao_);
  if (stream_vao_) glDeleteVertexArrays(1, &stream_vao_);
  if (stream_vbo_) glDeleteBuffers(1, &stream_vbo_);
}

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
  render_scale_ = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.0f) : 1.0f;
}

unsigned Renderer::target(int width, int height) {
  if (render_scale_ >= 1) return 0;
  const int w = std::max(1, static_cast<int>(static_cast<float>(width) * render_scale_));
  const int h = std::max(1, static_cast<int>(static_cast<float>(height) * render_scale_));
  if (!scaled_fbo_) {
    glGenFramebuffers(1, &scaled_fbo_);
    glGenRenderbuffers(1, &scaled_color_);
    glGenRenderbuffers(1, &scaled_depth_);
  }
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
  const SceneView view = picture_.collect(world, debug_);
  stats_.meshes = static_cast<int>(view.opaque.size() + view.transparent.size());
  stats_.soldiers = view.soldiers;
  stats_.lights = static_cast<int>(view.lights.size());
  stats_.particles = static_cast<int>(view.particles.size());
  if (window_width <= 0 || window_height <= 0) return;

  target_fbo_ = target(window_width, window_height);
  const int width = target_fbo_ ? scaled_width_ : window_width;
  const int height = target_fbo_ ? scaled_height_ : window_height;
  glBindFramebuffer(GL_FRAMEBUFFER, target_fbo_);
  draw_picture(view, width, height);
  if (target_fbo_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target_fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, 0, window_width, window_height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  glViewport(0, 0, window_width, window_height);
}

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
  if (!view.has_camera) return;
  const float aspect = static_cast<float>(width) / static_cast<float>(height);

  const Mat4 light_vp = light_view_projection(view);
  if (view.lighting.has_sun) {
    draw_shadows(view, light_vp);
    glViewport(0, 0, width, height);
  }
  const Mat4 view_projection =
      Mat4::perspective(view.fov, aspect, view.near_plane, view.far_plane) * Mat4::view(view.eye, view.rotation);
  draw_items(view, view_projection, light_vp, [&] { draw_sky(view, aspect); });
  draw_particles(view, view_projection);
  if (debug_) draw_lines(view, view_projection);
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}

// ---- shadows and sky --------------------------------------------------------

Mat4 Renderer::light_view_projection(const SceneView& view) const {
  const Vector3 dir = view.lighting.light_direction;
  Vector3 focus = view.eye + (view.rotation * Vector3::forward()) * kShadowFocusAhead;
  // Whole texels only, so the shadows' edges do not crawl as the camera moves.
  const float texel = 2 * kShadowRadius / static_cast<float>(kShadowMapSize);
  const auto snap = [&](float v) { return std::floor(v / texel) * texel; };
  focus = {snap(focus.x), snap(focus.y), snap(focus.z)};
  const Vector3 up = std::abs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up();
  const engine::Quaternion facing = engine::Quaternion::look_rotation(dir, up);
  const float back = 3 * kShadowRadius;
  return orthographic(kShadowRadius, 0.1f, back + kShadowRadius * 2) * Mat4::view(focus - dir * back, facing);
}

void Renderer::draw_shadows(const SceneView& view, const Mat4& light_vp) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo_);
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(depth_.id);
  glUniformMatrix4fv(depth_.at("u_light_view_projection"), 1, GL_FALSE, light_vp.data());
  for (const DrawItem& item : view.opaque) {
    if (!item.casts_shadow || item.two_sided) continue;  // flat ground takes shadows, casts none
    const GpuMesh& mesh = upload(*item.mesh);
    glUniformMatrix4fv(depth_.at("u_model"), 1, GL_FALSE, item.model.data());
    glBindVertexArray(mesh.vao);
    glDrawElements(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, nullptr);
    ++stats_.draw_calls;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, target_fbo_);
}

void Renderer::draw_sky(const SceneView& view, float aspect) {
  // After the opaque scene, on the far plane: only uncovered pixels pay for it.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glUseProgram(sky_.id);
  const float tan_half = std::tan(view.fov * engine::mathf::kDeg2Rad * 0.5f);
  set3(sky_.at("u_right"), view.rotation * Vector3::right());
  set3(sky_.at("u_up"), view.rotation * Vector3::up());
  set3(sky_.at("u_forward"), view.rotation * Vector3::forward());
  glUniform2f(sky_.at("u_tan_half"), tan_half * aspect, tan_half);
  const SceneLighting& l = view.lighting;
  set3(sky_.at("u_zenith"), l.sky);
  set3(sky_.at("u_horizon"), l.horizon);
  set3(sky_.at("u_ground"), Color::lerp(l.horizon, Color{0.35f, 0.33f, 0.3f, 1}, 0.6f));
  set3(sky_.at("u_sun_dir"), l.light_direction * -1.0f);
  set3(sky_.at("u_sun_color"), l.has_sun ? Color{1, 0.95f, 0.8f, 1} : Color::black());
  glBindVertexArray(empty_vao_);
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
  glUseProgram(lit_.id);
  const SceneLighting& l = view.lighting;
  glUniformMatrix4fv(lit_.at("u_view_projection"), 1, GL_FALSE, view_projection.data());
  glUniformMatrix4fv(lit_.at("u_light_view_projection"), 1, GL_FALSE, light_vp.data());
  set3(lit_.at("u_light_dir"), l.light_direction);
  set3(lit_.at("u_light_color"), l.light_color);
  set3(lit_.at("u_ambient"), l.ambient);
  set3(lit_.at("u_sky_ambient"), Color::lerp(l.ambient, l.sky, 0.35f));
  set3(lit_.at("u_eye"), view.eye);
  set3(lit_.at("u_fog_color"), l.horizon);
  glUniform1f(lit_.at("u_fog_density"), l.fog_density);
  glUniform1i(lit_.at("u_shadows"), l.has_sun ? 1 : 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadow_texture_);
  glUniform1i(lit_.at("u_shadow_map"), 0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, ground_texture_);
  glUniform1i(lit_.at("u_ground"), 1);
  glActiveTexture(GL_TEXTURE0);

  const int count = static_cast<int>(std::min(view.lights.size(), static_cast<size_t>(shaders::kMaxPointLights)));
  std::vector<float> positions, colors, ranges;
  for (int i = 0; i < count; ++i) {
    const PointLight& p = view.lights[static_cast<size_t>(i)];
    positions.insert(positions.end(), {p.position.x, p.position.y, p.position.z});
    colors.insert(colors.end(), {p.color.r, p.color.g, p.color.b});
    ranges.push_back(p.range);
  }
  glUniform1i(lit_.at("u_point_count"), count);
  if (count > 0) {
    glUniform3fv(lit_.at("u_point_position"), count, positions.data());
    glUniform3fv(lit_.at("u_point_color"), count, colors.data());
    glUniform1fv(lit_.at("u_point_range"), count, ranges.data());
  }

  // Opaque things near to far, the ground last, so hidden pixels are
  // rejected by depth before they are shaded.
  const auto distance = [&](const DrawItem* i) { return (i->model.transform_point({}) - view.eye).sqr_length(); };
  std::vector<const DrawItem*> sorted;
  for (const DrawItem& item : view.opaque) sorted.push_back(&item);
  std::stable_sort(sorted.begin(), sorted.end(), [&](const DrawItem* a, const DrawItem* b) {
    const bool ground_a = a->pattern == Pattern::ground, ground_b = b->pattern == Pattern::ground;
    if (ground_a != ground_b) return ground_b;
    return distance(a) < distance(b);
  });
  for (const DrawItem* item : sorted) draw_item(*item);
  between();
  glUseProgram(lit_.id);
  // Transparent things far to near, without writing depth.
  sorted.clear();
  for (const DrawItem& item : view.transparent) sorted.push_back(&item);
  std::stable_sort(sorted.begin(), sorted.end(), [&](auto* a, auto* b) { return distance(a) > distance(b); });
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (const DrawItem* item : sorted) draw_item(*item);
  glDepthMask(GL_TRUE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

void Renderer::draw_item(const DrawItem& item) {
  const GpuMesh& mesh = upload(*item.mesh);
  glUniformMatrix4fv(lit_.at("u_model"), 1, GL_FALSE, item.model.data());
  glUniform4f(lit_.at("u_color"), item.color.r, item.color.g, item.color.b, item.color.a);
  glUniform1i(lit_.at("u_two_sided"), item.two_sided ? 1 : 0);
  glUniform1i(lit_.at("u_pattern"), static_cast<int>(item.pattern));
  glUniform2f(lit_.at("u_tex_offset"), item.tex_offset.x, item.tex_offset.y);
  set3(lit_.at("u_emission"), item.emission);
  glBindVertexArray(mesh.vao);
  glDrawElements(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, nullptr);
  ++stats_.draw_calls;
}

// ---- particles and lines ----------------------------------------------------

void Renderer::draw_particles(const SceneView& view, const Mat4& view_projection) {
  if (view.particles.empty()) return;
  std::vector<StreamVertex> vertices;
  vertices.reserve(view.particles.size() * 6);
  for (const Billboard& b : view.particles)
    for (auto [u, v] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}})
      vertices.push_back(
          {b.center.x, b.center.y, b.center.z, u, v, b.size, b.color.r, b.color.g, b.color.b, b.color.a});
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(particles_.id);
  glUniformMatrix4fv(particles_.at("u_view_projection"), 1, GL_FALSE, view_projection.data());
  set3(particles_.at("u_right"), view.rotation * Vector3::right());
  set3(particles_.at("u_up"), view.rotation * Vector3::up());
  glBindVertexArray(stream_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, stream_vbo_);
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
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(StreamVertex), at(offsetof(StreamVertex, r)));
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(vertices.size()));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(StreamVertex), at(offsetof(StreamVertex, u)));
  ++stats_.draw_calls;
}

}  // namespace front
