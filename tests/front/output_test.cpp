// What the front end makes from the world: meshes, sprite colours,
// screenshots and the sounds handed to the sound output.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/fixture.h"
#include "front/meshes.h"
#include "front/screenshot.h"
#include "front/sound_output.h"
#include "front/sprite_palette.h"
#include "platform/engine/audio.h"

using namespace front;
using engine::PrimitiveMesh;

namespace {

// The engine's bounds and the drawn mesh come from separate code. If they drifted apart, things
// would be drawn larger or smaller than the engine takes them to be.
TEST(Meshes, EveryPrimitiveFillsTheBoxTheEngineGivesIt) {
  auto world = test::make_world();
  auto& renderer = world->create_object("Shape").add_component<engine::MeshRenderer>();
  for (PrimitiveMesh kind : {PrimitiveMesh::box, PrimitiveMesh::sphere, PrimitiveMesh::capsule,
                             PrimitiveMesh::cylinder, PrimitiveMesh::plane, PrimitiveMesh::quad}) {
    SCOPED_TRACE(static_cast<int>(kind));
    renderer.mesh = kind;
    const engine::Bounds expected = renderer.local_bounds();
    const MeshData mesh = make_primitive_mesh(kind);
    // The first vertex is read just below, so an empty mesh has to end the test here.
    ASSERT_FALSE(mesh.vertices.empty());
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    // Both corners start at a real vertex. Starting from zero would stretch the box to the origin
    // for a mesh that does not reach it.
    engine::Vector3 lo = mesh.vertices[0].position, hi = lo;
    for (const MeshVertex& v : mesh.vertices) {
      lo = engine::min(lo, v.position);
      hi = engine::max(hi, v.position);
      EXPECT_NEAR(v.normal.length(), 1, 1e-4);
    }
    // An index past the last vertex would make the renderer read outside the vertex data.
    for (std::uint32_t i : mesh.indices) ASSERT_LT(i, mesh.vertices.size());
    const engine::Vector3 elo = expected.min(), ehi = expected.max();
    EXPECT_NEAR(lo.x, elo.x, 1e-4);
    EXPECT_NEAR(lo.y, elo.y, 1e-4);
    EXPECT_NEAR(lo.z, elo.z, 1e-4);
    EXPECT_NEAR(hi.x, ehi.x, 1e-4);
    EXPECT_NEAR(hi.y, ehi.y, 1e-4);
    EXPECT_NEAR(hi.z, ehi.z, 1e-4);
  }
}

TEST(SpritePalette, KnownSpritesTakeTheirColourAndBadEntriesAreReported) {
  std::vector<std::string> problems;
  const SpritePalette palette = SpritePalette::parse(
      R"({"unknown": [0.5, 0.5, 0.5], "sprites": {"button": [1, 0.5, 0, 1], "bad": [2, 0, 0], "short": [1]}})",
      "sprites.json", problems);
  // "button" gives its own alpha. The "unknown" colour has three numbers, so its alpha becomes 1.
  EXPECT_EQ(palette.tint("button"), (engine::Color{1, 0.5f, 0, 1}));
  EXPECT_EQ(palette.tint("elsewhere"), (engine::Color{0.5f, 0.5f, 0.5f, 1}));
  // "bad" has a 2 where 1 is the most, so its entry is left out and the name is treated like one
  // never listed.
  EXPECT_EQ(palette.tint("bad"), (engine::Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(palette.tint(""), engine::Color::white());  // an image without a sprite keeps its colour
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0], "sprites.json: sprites.bad: expected [r, g, b] or [r, g, b, a] from 0 to 1");

  problems.clear();
  const SpritePalette broken = SpritePalette::parse("{not json", "sprites.json", problems);
  // Text that does not parse gives an empty palette and one problem, not an exception.
  EXPECT_EQ(broken.size(), 0u);
  EXPECT_EQ(problems, std::vector<std::string>{"sprites.json: not a JSON object"});
}

TEST(SpritePalette, TheShippedPaletteReadsCleanly) {
  std::vector<std::string> problems;
  const SpritePalette palette =
      SpritePalette::load(std::filesystem::path(LONGSHOT_SOURCE_DIR) / "data/front/sprites.json", problems);
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_GT(palette.size(), 0u);
}

// The two texts stand for the values of environment variables, with nullptr for one that is not
// set. An empty text counts as not set. A number has to be used up whole, which refuses "12x", and
// has to fit an int, which refuses the eleven digits.
TEST(Screenshot, RequestsComeFromTheEnvironmentAndBadFramesAreRefused) {
  const struct {
    const char* file;
    const char* frame;
    bool requested;
    int expected_frame;
    bool error;
  } cases[] = {
      {nullptr, "5", false, 0, false},
      {"", nullptr, false, 0, false},
      {"shot.png", nullptr, true, kDefaultScreenshotFrame, false},
      {"shot.png", "", true, kDefaultScreenshotFrame, false},
      {"shot.png", "12", true, 12, false},
      {"shot.png", "0", false, 0, true},
      {"shot.png", "-3", false, 0, true},
      {"shot.png", "12x", false, 0, true},
      {"shot.png", "99999999999", false, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame ? c.frame : "(unset)");
    std::string error;
    const auto request = screenshot_request(c.file, c.frame, error);
    EXPECT_EQ(request.has_value(), c.requested);
    EXPECT_EQ(!error.empty(), c.error);
    if (request) {
      // Rows without a request carry 0 as a filler, which is not compared.
      EXPECT_EQ(request->frame, c.expected_frame);
    }
  }
}

TEST(Screenshot, RowsAreFlippedTopToBottom) {
  // Three rows of two RGB pixels; the middle row stays.
  std::vector<std::uint8_t> pixels{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6};
  // Two pixels of three bytes make rows of 6 bytes. The first and the last row change places
  // whole, so the bytes inside a pixel keep their order.
  flip_rows(pixels, 2, 3, 3);
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{5, 5, 5, 6, 6, 6, 3, 3, 3, 4, 4, 4, 1, 1, 1, 2, 2, 2}));
  std::vector<std::uint8_t> short_buffer{1, 2, 3};
  flip_rows(short_buffer, 2, 3, 3);  // too small for its size: left alone
  EXPECT_EQ(short_buffer, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(SoundOutput, EverySoundStartedIsHandedOnOnceInOrder) {
  // With play_on_awake left on, building the world could start a sound and the first update would
  // not return 0.
  auto world = test::make_world([](engine::World& w, engine::Scene&) {
    w.create_object("Speaker").add_component<engine::AudioSource>().play_on_awake = false;
  });
  engine::AudioSource& source = *world->find_component<engine::AudioSource>();
  const auto clip = std::make_shared<engine::AudioClip>("shot", 1.0f);
  std::vector<std::string> played;
  SoundOutput output([&](const engine::SoundStart& s) { played.push_back(s.clip + "@" + s.source); });

  EXPECT_EQ(output.update(*world), 0u);  // nothing started yet
  source.play_one_shot(clip);
  source.play_one_shot(clip);
  EXPECT_EQ(output.update(*world), 2u);
  // The output remembers the last start it has read, so the same journal is not played twice.
  EXPECT_EQ(output.update(*world), 0u);
  EXPECT_EQ(played, (std::vector<std::string>{"shot@Speaker", "shot@Speaker"}));

  // Starts the journal lost before they were read are counted, not invented.
  source.play_one_shot(clip);
  source.play_one_shot(clip);
  // The starts are numbered 1 to 5. 1 and 2 were read, 3 and 4 go with the journal, and the next
  // one seen is 5, so the gap gives two missed. This works only because clearing does not restart
  // the numbers.
  world->service<engine::AudioMixer>().clear_journal();
  source.play_one_shot(clip);
  EXPECT_EQ(output.update(*world), 1u);
  EXPECT_EQ(output.missed(), 2u);
  EXPECT_EQ(output.last_sequence(), 5u);
}

}  // namespace
