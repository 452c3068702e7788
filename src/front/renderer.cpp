#include "front/renderer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <utility>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/rendering.h"
#include "platform/engine/world.h"

namespace front {

namespace {

const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
uniform mat4 u_mvp;
uniform mat4 u_model;
out vec3 v_normal;
void main() {
  // Scaled objects keep usable normals through the inverse transpose.
  v_normal = mat3(transpose(inverse(u_model))) * a_normal;
  gl_Position = u_mvp * vec4(a_position, 1.0);
}
)";

const char* const kFragmentShader = R"(#version 330 core
in vec3 v_normal;
uniform vec4 u_color;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform bool u_two_sided;
out vec4 frag_color;
void main() {
  vec3 n = normalize(v_normal);
  float facing = dot(n, -u_light_dir);
  float lambert = u_two_sided ? abs(facing) : max(facing, 0.0);
  frag_color = vec4(u_color.rgb * (u_ambient + u_light_color * lambert), u_color.a);
}
)";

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

}  // namespace

SceneLighting scene_lighting(engine::World& world) {
  SceneLighting out;
  if (auto* graphics = world.subsystem<engine::Graphics>())
    if (const auto& sky = graphics->skybox()) out.sky = sky->color;
  for (engine::Light* light : world.find_components<engine::Light>()) {
    if (light->type != engine::LightType::directional || !light->is_active_and_enabled()) continue;
    const engine::Vector3 dir = light->game_object().transform().forward().normalized();
    if (dir.sqr_length() > 0) out.light_direction = dir;
    out.light_color = {light->color.r * light->intensity, light->color.g * light->intensity,
                       light->color.b * light->intensity, 1};
    break;
  }
  return out;
}

std::optional<Renderer> Renderer::create(std::string& error) {
  Renderer r;
  const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, error);
  if (!vs) return std::nullopt;
  const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
  if (!fs) {
    glDeleteShader(vs);
    return std::nullopt;
  }
  r.program_ = glCreateProgram();
  glAttachShader(r.program_, vs);
  glAttachShader(r.program_, fs);
  glLinkProgram(r.program_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(r.program_, GL_LINK_STATUS, &linked);
  if (!linked) {
    error = "shader program does not link";
    return std::nullopt;  // r's destructor frees the program
  }
  r.u_mvp_ = glGetUniformLocation(r.program_, "u_mvp");
  r.u_model_ = glGetUniformLocation(r.program_, "u_model");
  r.u_color_ = glGetUniformLocation(r.program_, "u_color");
  r.u_light_dir_ = glGetUniformLocation(r.program_, "u_light_dir");
  r.u_light_color_ = glGetUniformLocation(r.program_, "u_light_color");
  r.u_ambient_ = glGetUniformLocation(r.program_, "u_ambient");
  r.u_two_sided_ = glGetUniformLocation(r.program_, "u_two_sided");

  for (size_t kind = 0; kind < kKinds; ++kind) {
    const MeshData data = make_primitive_mesh(static_cast<engine::PrimitiveMesh>(kind));
    GpuMesh& mesh = r.meshes_[kind];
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
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
    glBindVertexArray(0);
    mesh.index_count = static_cast<int>(data.indices.size());
    mesh.two_sided = data.two_sided;
  }
  return r;
}

Renderer::Renderer(Renderer&& other) noexcept
    : program_(std::exchange(other.program_, 0)),
      u_mvp_(other.u_mvp_),
      u_model_(other.u_model_),
      u_color_(other.u_color_),
      u_light_dir_(other.u_light_dir_),
      u_light_color_(other.u_light_color_),
      u_ambient_(other.u_ambient_),
      u_two_sided_(other.u_two_sided_),
      meshes_(std::exchange(other.meshes_, {})),
      drawn_(other.drawn_) {}

Renderer::~Renderer() { release(); }

void Renderer::release() {
  for (GpuMesh& mesh : meshes_) {
    if (mesh.vao) glDeleteVertexArrays(1, &mesh.vao);
    if (mesh.vbo) glDeleteBuffers(1, &mesh.vbo);
    if (mesh.ebo) glDeleteBuffers(1, &mesh.ebo);
    mesh = {};
  }
  if (program_) glDeleteProgram(program_);
  program_ = 0;
}

void Renderer::draw(engine::World& world, int width, int height) {
  drawn_ = 0;
  const SceneLighting lighting = scene_lighting(world);
  glViewport(0, 0, width, height);
  glClearColor(lighting.sky.r, lighting.sky.g, lighting.sky.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  engine::Camera* camera = engine::Camera::main(world);
  if (!camera || width <= 0 || height <= 0) return;
  const engine::Transform& eye = camera->game_object().transform();
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const Mat4 view_projection =
      Mat4::perspective(camera->field_of_view, aspect, camera->near_clip_plane, camera->far_clip_plane) *
      Mat4::view(eye.position(), eye.rotation());

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // The world is left-handed, so OpenGL's winding would read every face as
  // turned away; meshes are few and small, so both sides are drawn.
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniform3f(u_light_dir_, lighting.light_direction.x, lighting.light_direction.y, lighting.light_direction.z);
  glUniform3f(u_light_color_, lighting.light_color.r, lighting.light_color.g, lighting.light_color.b);
  glUniform3f(u_ambient_, lighting.ambient.r, lighting.ambient.g, lighting.ambient.b);

  for (engine::MeshRenderer* renderer : world.find_components<engine::MeshRenderer>()) {
    if (!renderer->is_active_and_enabled()) continue;
    // The shared slot, not materials(): drawing must not make copies.
    const auto material = renderer->shared_material();
    const engine::Color color = material ? material->color : engine::Color::white();
    const GpuMesh& mesh = meshes_[static_cast<size_t>(renderer->mesh)];

    Mat4 model = Mat4::local_to_world(renderer->game_object().transform());
    if (renderer->mesh == engine::PrimitiveMesh::named) {
      // A named mesh stands in as its box until meshes are loaded.
      const engine::Bounds box = renderer->local_bounds();
      model = model * Mat4::translation(box.center) * Mat4::scale(box.size);
    }
    const Mat4 mvp = view_projection * model;
    glUniformMatrix4fv(u_mvp_, 1, GL_FALSE, mvp.data());
    glUniformMatrix4fv(u_model_, 1, GL_FALSE, model.data());
    glUniform4f(u_color_, color.r, color.g, color.b, color.a);
    glUniform1i(u_two_sided_, mesh.two_sided ? 1 : 0);
    glBindVertexArray(mesh.vao);
    glDrawElements(GL_TRIANGLES, mesh.index_count, GL_UNSIGNED_INT, nullptr);
    ++drawn_;
  }
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace front
