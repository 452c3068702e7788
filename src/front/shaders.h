/*
 * Holds the GLSL sources as string constants, with a function that assembles one variant of the
 * lit fragment program. A vertex source feeds its fragment source through out and in variables of
 * the same name, so such a pair must change together. Attribute locations are fixed in the text,
 * and the vertex buffers have to follow them. The shadow map must be drawn with the same light
 * matrix that the lit pass uses later, or the depths compared there would belong to different
 * points.
 */
#pragma once
// The renderer's GLSL 3.30 programs: lit models with the sun's shadow map,
// point lights, surface patterns and fog; the depth-only pass of the
// shadow map; the sky; particles; debug lines.
#include <string>

namespace front::shaders {

// The point light arrays in kLitFragment are written out with size 8, so they must change along
// with this number. The loop there runs to u_point_count without clamping it, so the caller must
// keep that uniform within this limit.
inline constexpr int kMaxPointLights = 8;

// The world position is worked out once and then projected for both the camera and the light, so
// the shadow lookup tests the very point being shaded. v_local keeps the position before u_model,
// which makes the track and wood patterns travel with the model, while ground and brick use
// v_world and stay fixed in the world. The normal has its own matrix because uneven scaling
// through u_model would tilt it off its surface. Its length is not restored here: the fragment
// program normalizes it after interpolation.
inline const char* const kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
uniform mat4 u_view_projection;
uniform mat4 u_model;
uniform mat3 u_normal_matrix;  // the inverse transpose of u_model's 3 x 3, made once a draw
uniform mat4 u_light_view_projection;
out vec3 v_world;
out vec3 v_local;
out vec3 v_normal;
out vec4 v_color;
out vec4 v_light_space;
void main() {
  vec4 world = u_model * vec4(a_position, 1.0);
  v_world = world.xyz;
  v_local = a_position;
  v_normal = u_normal_matrix * a_normal;
  v_color = a_color;
  v_light_space = u_light_view_projection * world;
  gl_Position = u_view_projection * world;
}
)";

// The lit fragment program is built in variants: one per surface pattern,
// with or without the point lights (lit_fragment below). A software
// renderer runs every branch of a shader for every pixel, so each item
// pays only for the pattern and the lights it has.
inline const char* const kLitFragment = R"(
in vec3 v_world;
in vec3 v_local;
in vec3 v_normal;
in vec4 v_color;
in vec4 v_light_space;
uniform vec4 u_color;
uniform vec3 u_light_dir;
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform vec3 u_sky_ambient;
uniform bool u_two_sided;
uniform vec2 u_tex_offset;
uniform vec3 u_emission;
uniform vec3 u_eye;
uniform vec3 u_fog_color;
uniform float u_fog_density;
uniform sampler2DShadow u_shadow_map;
uniform sampler2D u_ground;  // ground_texture.h
uniform bool u_shadows;
#if POINT_LIGHTS
uniform int u_point_count;
uniform vec3 u_point_position[8];
uniform vec3 u_point_color[8];
uniform float u_point_range[8];
#endif
out vec4 frag_color;

// Arithmetic only: sin() is dear on a software renderer.
float hash(vec2 p) {
  vec3 q = fract(vec3(p.xyx) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
float noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}

// PATTERN: 0 none, 1 ground, 2 track, 3 wood, 4 brick.
vec3 patterned(vec3 base) {
#if PATTERN == 1
  // Fine detail tiles every 4 m, the earth patches every 60 m.
  float fine = texture(u_ground, v_world.xz * 0.25).r;
  float patch = texture(u_ground, v_world.xz * (1.0 / 60.0)).g;
  vec3 c = base * mix(0.72, 1.18, fine) * mix(0.9, 1.05, patch);
  // Bare earth: the ground's own colour, browner and darker.
  vec3 earth = base * vec3(1.05, 0.8, 0.6) * 0.85 * mix(0.8, 1.15, fine);
  return mix(c, earth, smoothstep(0.6, 0.72, patch));
#elif PATTERN == 2
  float plate = fract((v_local.z + u_tex_offset.y + u_tex_offset.x) * 2.5);
  return base * (plate < 0.22 ? 0.45 : 1.0);
#elif PATTERN == 3
  float plank = fract(v_local.y * 4.0);
  float grain = noise(vec2(v_local.x * 3.0 + v_local.z * 3.0, v_local.y * 40.0));
  return base * (plank < 0.06 ? 0.6 : mix(0.88, 1.08, grain));
#elif PATTERN == 4
  float row = floor(v_world.y / 0.3);
  float along = (v_world.x + v_world.z) / 0.6 + mod(row, 2.0) * 0.5;
  bool mortar = fract(v_world.y / 0.3) < 0.08 || fract(along) < 0.05;
  return base * (mortar ? 1.12 : mix(0.9, 1.04, hash(vec2(floor(along), row))));
#else
  return base;
#endif
}

float sun_visibility(vec3 n) {
  if (!u_shadows) return 1.0;
  vec3 p = v_light_space.xyz / v_light_space.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = 0.0015 + 0.003 * (1.0 - abs(dot(n, -u_light_dir)));
  // One linear tap of a depth-compare texture filters the four nearest
  // texels: soft enough, and cheap on a software renderer.
  return texture(u_shadow_map, vec3(p.xy, p.z - bias));
}

void main() {
  vec3 n = normalize(v_normal);
  vec3 to_eye = u_eye - v_world;
  if (u_two_sided && dot(n, to_eye) < 0.0) n = -n;
  vec3 base = patterned(v_color.rgb * u_color.rgb);
  float facing = max(dot(n, -u_light_dir), 0.0);
  // Sky light from above, a little bounce from below.
  vec3 ambient = mix(u_ambient * 0.75, u_sky_ambient, n.y * 0.5 + 0.5);
  vec3 light = ambient + u_light_color * facing * sun_visibility(n);
#if POINT_LIGHTS
  for (int i = 0; i < u_point_count; ++i) {
    vec3 d = u_point_position[i] - v_world;
    float dist = length(d);
    float fall = clamp(1.0 - dist / max(u_point_range[i], 0.001), 0.0, 1.0);
    light += u_point_color[i] * fall * fall * max(dot(n, d / max(dist, 0.001)), 0.0);
  }
#endif
  vec3 color = base * light + u_emission;
  float dist = length(to_eye);
  float fd = dist * u_fog_density;
  float fog = 1.0 - exp(-fd * fd);
  frag_color = vec4(mix(color, u_fog_color, clamp(fog, 0.0, 1.0)), v_color.a * u_color.a);
}
)";

// Patterns are numbered 0 to 4, as in the PATTERN branches of kLitFragment, so a new branch needs
// this count raised. With and without point lights that makes ten variants. A number outside the
// range falls to the #else branch and leaves the base colour plain.
inline constexpr int kLitPatterns = 5;

// The source of one variant of the lit fragment program.
inline std::string lit_fragment(int pattern, bool point_lights) {
  // GLSL accepts only comments and white space before #version, so the defines follow it and the
  // shared text comes last. For example, lit_fragment(3, true) sets PATTERN to 3 and POINT_LIGHTS
  // to 1: the preprocessor keeps the wood branch and the light loop and drops the other patterns
  // before anything is compiled.
  return "#version 330 core\n#define PATTERN " + std::to_string(pattern) + "\n#define POINT_LIGHTS " +
         (point_lights ? "1" : "0") + "\n" + kLitFragment;
}

// Takes a position to the same light space that kLitVertex passes on as v_light_space, which is
// what makes the stored depth comparable with it. Only location 0 is read, so a mesh laid out for
// the lit program can be drawn with this one too.
inline const char* const kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
uniform mat4 u_light_view_projection;
uniform mat4 u_model;
void main() { gl_Position = u_light_view_projection * u_model * vec4(a_position, 1.0); }
)";

// No colour is written; the depth test stores the depth by itself, so an empty main is enough.
inline const char* const kDepthFragment = R"(#version 330 core
void main() {}
)";

// One triangle over the whole screen; each pixel's view direction from the
// camera's frame.
inline const char* const kSkyVertex = R"(#version 330 core
out vec2 v_ndc;
void main() {
  vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
  v_ndc = p;
  gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: drawn only where nothing else is
}
)";

// The view ray is u_forward at the screen's centre and leans by u_tan_half towards the edges.
// Above the horizon the blend up * (2 - up) climbs quickly: at d.y = 0.5 the colour is already
// three quarters zenith. Below it, the ground colour is complete from d.y = -1/6 down. The sun's
// disc fades out between the cosines 0.9997 and 0.9993, about 1.4 to 2.1 degrees from its centre.
// u_sun_dir must have unit length for those limits to hold.
inline const char* const kSkyFragment = R"(#version 330 core
in vec2 v_ndc;
uniform vec3 u_right;
uniform vec3 u_up;
uniform vec3 u_forward;
uniform vec2 u_tan_half;  // tan of half the field of view, across and up
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_sun_dir;   // towards the sun
uniform vec3 u_sun_color;
out vec4 frag_color;
void main() {
  vec3 d = normalize(u_forward + v_ndc.x * u_tan_half.x * u_right + v_ndc.y * u_tan_half.y * u_up);
  float h = d.y;
  float up = clamp(h, 0.0, 1.0);
  vec3 sky = h >= 0.0 ? mix(u_horizon, u_zenith, up * (2.0 - up))
                      : mix(u_horizon, u_ground, clamp(-h * 6.0, 0.0, 1.0));
  float sun = max(dot(d, u_sun_dir), 0.0);
  float glow = sun * sun;
  glow *= glow;
  glow *= glow;  // sun^8
  sky += u_sun_color * (glow * 0.16 + smoothstep(0.9993, 0.9997, sun) * 1.5);
  frag_color = vec4(sky, 1.0);
}
)";

// Camera-facing quads; each vertex carries its particle's centre, corner,
// size and colour.
inline const char* const kParticleVertex = R"(#version 330 core
layout(location = 0) in vec3 a_center;
layout(location = 1) in vec2 a_corner;
layout(location = 2) in float a_size;
layout(location = 3) in vec4 a_color;
uniform mat4 u_view_projection;
uniform vec3 u_right;
uniform vec3 u_up;
out vec2 v_corner;
out vec4 v_color;
void main() {
  vec3 p = a_center + (u_right * a_corner.x + u_up * a_corner.y) * a_size * 0.5;
  v_corner = a_corner;
  v_color = a_color;
  gl_Position = u_view_projection * vec4(p, 1.0);
}
)";

// r is the squared distance from the centre, which needs no square root. Dropping r above 1 turns
// the quad into a disc, and the alpha falls off towards its rim: at half the radius r is 0.25 and
// three quarters of the alpha remain.
inline const char* const kParticleFragment = R"(#version 330 core
in vec2 v_corner;
in vec4 v_color;
out vec4 frag_color;
void main() {
  float r = dot(v_corner, v_corner);
  if (r > 1.0) discard;
  frag_color = vec4(v_color.rgb, v_color.a * (1.0 - r));
}
)";

// There is no model matrix, so line ends must already be in world space when they are put into the
// buffer.
inline const char* const kLineVertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
uniform mat4 u_view_projection;
out vec4 v_color;
void main() {
  v_color = a_color;
  gl_Position = u_view_projection * vec4(a_position, 1.0);
}
)";

// Neither light nor fog is applied, so a line keeps its colour in shadow and at a distance.
inline const char* const kLineFragment = R"(#version 330 core
in vec4 v_color;
out vec4 frag_color;
void main() { frag_color = v_color; }
)";

}  // namespace front::shaders
