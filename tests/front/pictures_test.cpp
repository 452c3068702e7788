// The menu's pictures without a GPU: what the sprite table says beyond a
// colour, and the scene a mission card's picture is drawn from.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "front/level_pictures.h"
#include "front/models.h"
#include "front/sprite_palette.h"
#include "platform/files/json_text.h"
#include "support/temp_folder.h"
#include "support/text_file.h"

using namespace front;

namespace {

// An entry is either a plain colour, as for "plain", or an object whose parts may each be left
// out. Here no "unknown" colour is given, and the entries that fail are meant to leave the good
// ones untouched.
TEST(SpritePalette, ASpriteMayCarryAFrameALabelAnIconOrALevelAndBadOnesAreReported) {
  std::vector<std::string> problems;
  const SpritePalette palette = SpritePalette::parse(R"({"sprites": {
      "name": {"color": [0.2, 0.2, 0.2], "label": "HAWK"},
      "lock": {"icon": "lock"},
      "panel": {"color": [0, 0, 0, 0.5], "frame": [1, 0.8, 0.4, 0.5], "icon": "timer"},
      "card": {"color": [0.3, 0.4, 0.3, 1], "level": "mission1"},
      "card_again": {"level": "mission1"},
      "plain": [1, 0, 0],
      "bad_icon": {"icon": "star"},
      "bad_level": {"level": "../secrets"},
      "bad_key": {"colour": [1, 1, 1]},
      "bad_frame": {"frame": [2, 0, 0]},
      "bad_label": {"label": 3}}})",
                                                     "sprites.json", problems);
  // look() gives a pointer that is null for a sprite the palette does not hold, so following it
  // without a check suits only names known to be in the table.
  EXPECT_EQ(palette.look("name")->label, "HAWK");
  EXPECT_EQ(palette.tint("name"), (engine::Color{0.2f, 0.2f, 0.2f, 1}));
  EXPECT_EQ(palette.look("lock")->icon, SpriteIcon::lock);
  EXPECT_EQ(palette.tint("lock"), engine::Color::white());  // no colour given
  EXPECT_EQ(palette.look("plain")->label, "");
  // A clear colour stands for having no frame.
  EXPECT_EQ(palette.look("plain")->frame, engine::Color::clear());
  EXPECT_EQ(palette.look("panel")->frame, (engine::Color{1, 0.8f, 0.4f, 0.5f}));
  EXPECT_EQ(palette.look("panel")->icon, SpriteIcon::timer);
  // One bad part drops the whole entry, not just that part.
  EXPECT_EQ(palette.look("bad_icon"), nullptr);
  // Two sprites may show the same level, and each gets its own pair.
  EXPECT_EQ(palette.level_pictures(),
            (std::vector<std::pair<std::string, std::string>>{{"card", "mission1"}, {"card_again", "mission1"}}));
  // The problems come in the order of the names, not of the text: bad_frame is first although
  // bad_icon is written before it, because nlohmann's objects sort their keys. The wording is
  // compared whole, so a new icon changes the second message too.
  EXPECT_EQ(problems,
            (std::vector<std::string>{
                "sprites.json: sprites.bad_frame: frame: expected [r, g, b] or [r, g, b, a] from 0 to 1",
                "sprites.json: sprites.bad_icon: icon: expected lock, arrow_left, arrow_right, kills, enemies, health or "
                "timer",
                "sprites.json: sprites.bad_key: colour: unknown key",
                "sprites.json: sprites.bad_label: label: expected a string",
                "sprites.json: sprites.bad_level: level: expected a level name (letters, digits, '_' and '-')",
            }));
}

// A level file of a few objects, the way the missions' files are written.
class LevelFile : public test::TempFolderTest {
 protected:
  // The stream is a temporary, so the file is closed and complete before level_view opens it. The
  // error is cleared so that a message from an earlier call cannot pass for a new one.
  std::optional<SceneView> read(const std::string& text) {
    const std::filesystem::path file = dir / "level.json";
    std::ofstream(file) << text;
    error.clear();
    return level_view(file, skies, error);
  }
  // Tests count in parts of the real models, so a model may gain a part without changing the
  // numbers here. The name has to exist, as the result is followed without a check.
  static size_t parts_of(const char* model) { return find_model(model)->parts.size(); }

  SkyPalette skies = [] {
    std::vector<std::string> problems;
    return SkyPalette::parse(R"({"skies": {"sky_test": {"zenith": [0, 0, 1], "horizon": [1, 1, 1], "fog": 0.01}}})",
                             "skies.json", problems);
  }();
  std::string error;
};

TEST_F(LevelFile, ItsModelsSunSkyAndSoldiersMakeThePictureSeenFromBehindThePlayersStart) {
  const std::optional<SceneView> view = read(R"({
    "materials": [{"name": "grass", "color": [0.2, 0.6, 0.2]}],
    "objects": [
      {"name": "Setup", "components": [{"type": "SkyboxReplacer", "fields": {"skyCube": "sky_test"}}]},
      {"name": "Sun", "rotation": [90, 0, 0], "components": [{"type": "Light", "fields": {"type": "directional", "intensity": 0.5}}]},
      {"name": "PlayerPosition", "position": [0, 0, -50]},
      {"name": "Ground", "scale": [100, 1, 100], "components": [
        {"type": "BoxCollider"},
        {"type": "MeshRenderer", "fields": {"mesh": "named", "mesh_name": "ground", "materials": ["grass"]}}]},
      {"name": "Hidden", "shown": false, "children": [
        {"name": "Crate", "components": [{"type": "MeshRenderer", "fields": {"mesh": "named", "mesh_name": "crate"}}]}]},
      {"name": "Torch", "position": [3, 2, 0], "components": [{"type": "Light", "fields": {"type": "point", "range": 12}}]},
      {"name": "Soldiers", "components": [{"type": "MissionSpawner"}], "children": [
        {"prefab": "soldier", "name": "Soldier1", "position": [5, 0, 10]},
        {"prefab": "soldier", "name": "Soldier2", "position": [-5, 0, 10]}]}
    ]})");
  ASSERT_TRUE(view) << error;
  // The crate itself is not marked hidden. Its parent is, and that hides what is below it.
  ASSERT_EQ(view->opaque.size(), parts_of("ground") + 2 * parts_of("soldier"));  // the hidden crate is not drawn
  EXPECT_EQ(view->opaque[0].color, (engine::Color{0.2f, 0.6f, 0.2f, 1}));
  EXPECT_EQ(view->opaque[0].pattern, Pattern::ground);
  // Parts come in the order of the file. Index 1 is the first soldier only as long as the ground
  // is a single part.
  EXPECT_EQ(view->opaque[1].model.transform_point({}).x, 5);  // the first soldier where it starts
  EXPECT_TRUE(view->lighting.has_sun);
  // A turn of 90 degrees about x points the light's forward, which is +z, straight down.
  EXPECT_NEAR(view->lighting.light_direction.y, -1, 1e-5);
  // The sun names no colour, so this is white times its intensity of 0.5, with alpha left at 1.
  EXPECT_EQ(view->lighting.light_color, (engine::Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(view->lighting.sky, (engine::Color{0, 0, 1, 1}));
  // The torch alone is in this list: the directional light went into the lighting as the sun.
  ASSERT_EQ(view->lights.size(), 1u);
  EXPECT_EQ(view->lights[0].range, 12);
  EXPECT_LT(view->eye.z, -50);  // behind the start, above it, looking ahead and down
  EXPECT_GT(view->eye.y, 10);
  const engine::Vector3 looks = view->rotation * engine::Vector3::forward();
  EXPECT_GT(looks.z, 0);
  EXPECT_LT(looks.y, 0);
}

TEST_F(LevelFile, WhatItCannotReadItSkipsAndAFileItCannotParseIsRefusedByName) {
  // Values of the wrong kind are passed over, not thrown on.
  const std::optional<SceneView> odd = read(R"({"objects": [
      {"name": "A", "shown": "yes", "position": "here", "components": [
        {"type": "MeshRenderer", "fields": {"mesh": 3, "materials": [7]}}]},
      {"name": "B", "components": [{"type": "MeshRenderer", "fields": {"mesh": "named", "mesh_name": "no such model"}}]},
      {"name": "C", "children": "none", "components": "none"}]})");
  ASSERT_TRUE(odd) << error;
  // A's mesh is a number, so it keeps the default shape. B names a model that does not exist and C
  // has texts where lists belong, so neither adds a part.
  EXPECT_EQ(odd->opaque.size(), 1u);  // A as the default box

  // One text is not JSON, one has objects that are no list, and one is a list where an object
  // belongs. All three get the same message with the file's name.
  for (const char* text : {"{not json", R"({"objects": 3})", "[]"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(read(text));
    EXPECT_NE(error.find("level.json: not a level file"), std::string::npos) << error;
  }
  // Called directly because read() would create the file. The error still holds the last message
  // about level.json, so finding the new name proves that it was replaced.
  EXPECT_FALSE(level_view(dir / "missing.json", skies, error));
  EXPECT_NE(error.find("missing.json"), std::string::npos) << error;
}

// The model names of every MeshRenderer in `objects` and below, and whether
// any object under a "Dressing" group carries more than renderers, lights
// and solid static box colliders.
void read_level_models(const nlohmann::json& objects, bool in_dressing, std::vector<std::string>& names,
                       std::vector<std::string>& dressing_with_more) {
  for (const nlohmann::json& o : objects) {
    // The mark is handed down, so anything below a "Dressing" group counts as dressing at whatever
    // depth.
    const bool dressing = in_dressing || o.value("name", "") == "Dressing";
    for (const nlohmann::json& c : o.value("components", nlohmann::json::array())) {
      const std::string type = c.value("type", "");
      const nlohmann::json fields = c.value("fields", nlohmann::json::object());
      // Other kinds of mesh are built-in shapes without a model name to look up.
      if (type == "MeshRenderer" && fields.value("mesh", "") == "named") names.push_back(fields.value("mesh_name", ""));
      // A collider that does not say is_trigger counts as solid.
      const bool solid_box = type == "BoxCollider" && !fields.value("is_trigger", false);
      if (dressing && type != "MeshRenderer" && type != "Light" && !solid_box)
        dressing_with_more.push_back(o.value("name", "") + ": " + type);
    }
    // An object without children passes an empty list, which ends the descent.
    read_level_models(o.value("children", nlohmann::json::array()), dressing, names, dressing_with_more);
  }
}

TEST(LevelPicture, EveryModelALevelNamesExistsAndItsDressingStandsStill) {
  for (int mission = 1; mission <= 8; ++mission) {
    SCOPED_TRACE(mission);
    const nlohmann::json level = platform::parse_json_or_discarded(test::read_file(
        std::filesystem::path(LONGSHOT_SOURCE_DIR) / "data/levels" / ("mission" + std::to_string(mission) + ".json")));
    // The objects are looked up by key below, so a file that did not parse has to stop the test
    // here.
    ASSERT_TRUE(level.is_object());
    std::vector<std::string> names, dressing_with_more;
    read_level_models(level["objects"], false, names, dressing_with_more);
    // With no names the loop below would check nothing and pass.
    EXPECT_FALSE(names.empty());
    for (const std::string& name : names) EXPECT_NE(find_model(name), nullptr) << name;
    // A piece may stand solid (a static box, baked like the cover); a body,
    // a trigger or a script there would move, or make the place do things.
    EXPECT_EQ(dressing_with_more, std::vector<std::string>{});
  }
}

TEST(LevelPicture, EveryMissionsLevelGivesAPictureWithItsSunSkyAndSoldiers) {
  std::vector<std::string> problems;
  // Loaded once for all the missions. A sky missing from this table shows in the loop, where the
  // lighting would keep its default colour.
  const SkyPalette skies =
      SkyPalette::load(std::filesystem::path(LONGSHOT_SOURCE_DIR) / "data/front/skies.json", problems);
  for (int mission = 1; mission <= 8; ++mission) {
    SCOPED_TRACE(mission);
    std::string error;
    const std::filesystem::path file =
        std::filesystem::path(LONGSHOT_SOURCE_DIR) / "data/levels" / ("mission" + std::to_string(mission) + ".json");
    const std::optional<SceneView> view = level_view(file, skies, error);
    ASSERT_TRUE(view) << error;
    EXPECT_TRUE(view->lighting.has_sun);
    EXPECT_NE(view->lighting.sky, SceneLighting{}.sky);  // its sky is in the window's table
    // A lower limit on the parts of the whole picture, worth five soldiers. It does not count the
    // soldiers themselves.
    EXPECT_GT(view->opaque.size(), 5 * find_model("soldier")->parts.size());
  }
}

}  // namespace
