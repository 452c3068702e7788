// Scene data: building objects and components from JSON, and the messages
// of every way a file can be wrong.
#include "platform/engine/scene_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/engine.h"
#include "platform/engine/engine_types.h"
#include "platform/engine/rendering.h"

using namespace engine;

namespace {

// Component used by the tests below, with one field for each kind of value the loader must
// convert: object and transform references, a list of references, numbers, text and a class-wide
// flag.
class Panel : public Component {
 public:
  Ref<GameObject> target;
  Ref<GameObject> spare;  // tested before use
  std::vector<Ref<GameObject>> overlays;
  Ref<Transform> anchor;
  int count = 0;
  float speed = 0;
  std::string caption;
  std::vector<float> stats;
  bool created_with_target = false;

  static inline bool flag = false;

  // The strings are the keys used under "fields" in the JSON. A reference added with field must be
  // set, and so must each element of overlays; one added with optional_field may stay empty. The
  // flag is registered as static only so that the loader can recognise and refuse it, as the
  // ClassWideField case checks.
  static void describe(TypeBuilder<Panel>& t) {
    t.field("target", &Panel::target)
        .optional_field("spare", &Panel::spare)
        .optional_field("anchor", &Panel::anchor)
        .field("overlays", &Panel::overlays)
        .field("count", &Panel::count)
        .field("speed", &Panel::speed)
        .field("caption", &Panel::caption)
        .field("stats", &Panel::stats)
        .static_field("flag", &Panel::flag);
  }
  // Fields are in place before the first life-cycle call.
  void on_create() override { created_with_target = static_cast<bool>(target); }
};

// Its constructor runs during static initialisation, before main, so every test here can name
// "Panel" without registering it. Engine types are not covered; a test that names one registers
// them itself.
struct Registered {
  Registered() { TypeRegistry::global().add<Panel>("Panel"); }
} registered;

// ok starts false, so a builder that never ran counts as a failed load. The world is kept so that
// tests can inspect its objects and log after the load.
struct Loaded {
  std::unique_ptr<World> world;
  bool ok = false;
  std::string error;
};

// Loads the text as the whole of scene 0, the way a scene builder does.
Loaded load_as_scene(const std::string& text) {
  Loaded out;
  WorldOptions options;
  out.world = std::make_unique<World>(options);
  out.world->log().set_echo(false);
  add_engine_asset_factories(*out.world);
  out.world->scenes().register_scene(0, "Test", [&](World& w, Scene&) {
    // "test.json" is only the label put in front of messages; no file of that name is read.
    out.ok = load_scene_text(w, text, "test.json", &out.error);
  });
  // Runs the builder registered above, which fills ok and error before the result is returned.
  out.world->scenes().load_now(0);
  return out;
}

// Menu comes first but refers to objects listed after it, so references can be resolved only once
// all objects exist. "Lock" is found by its bare name because it is unique in the file, while
// "Canvas/Main" is given as a path.
TEST(SceneData, BuildsObjectsTransformsAndFieldsWithForwardReferences) {
  auto r = load_as_scene(R"({
    "objects": [
      { "name": "Menu", "components": [ { "type": "Panel", "fields": {
          "target": "Canvas/Main", "overlays": ["Lock", "Canvas/Main"], "anchor": "Lock",
          "count": 3, "speed": 2.5, "caption": "hi", "stats": [0.5, 1] } } ] },
      { "name": "Canvas", "tag": "ui", "layer": 5, "children": [
          { "name": "Main", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2] },
          { "name": "Lock", "shown": false } ] }
    ] })");
  ASSERT_TRUE(r.ok) << r.error;
  World& w = *r.world;
  GameObject* main = w.find_object("Canvas/Main");
  GameObject* lock = w.find_object("Canvas/Lock");
  ASSERT_TRUE(main && lock);
  auto* p = w.find_component<Panel>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->target.get(), main);
  ASSERT_EQ(p->overlays.size(), 2u);
  EXPECT_EQ(p->overlays[0].get(), lock);
  // The file names an object, but the field is a transform reference, so the loader has to supply
  // that object's transform.
  EXPECT_EQ(p->anchor.get(), &lock->transform());
  EXPECT_EQ(p->count, 3);
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
  EXPECT_EQ(p->caption, "hi");
  // The second element is written as the integer 1, so whole numbers are accepted where floats are
  // expected.
  EXPECT_EQ(p->stats, (std::vector<float>{0.5f, 1.0f}));
  EXPECT_TRUE(p->created_with_target);
  EXPECT_FALSE(lock->active_self());
  // Hiding Lock must not affect its sibling Main.
  EXPECT_TRUE(main->active_in_hierarchy());
  EXPECT_EQ(main->transform().parent()->game_object().tag(), "ui");
  EXPECT_EQ(main->transform().parent()->game_object().layer(), 5);
  EXPECT_FLOAT_EQ(main->transform().local_position().y, 2.0f);
  // The angle is compared with a tolerance because converting through a rotation and back can
  // leave a small rounding error.
  EXPECT_NEAR(main->transform().local_euler_angles().y, 90.0f, 1e-3f);
  EXPECT_FLOAT_EQ(main->transform().local_scale().x, 2.0f);
}

// Two different ways of being off: A's object is hidden while its Panel is not marked disabled,
// and B's object is shown while its Panel is disabled. Both set target because a missing required
// reference would fail the load before either state could be checked.
TEST(SceneData, HiddenComponentsAndDisabledOnesWaitForTheirTurn) {
  auto r = load_as_scene(R"({ "objects": [
      { "name": "T" },
      { "name": "A", "shown": false, "components": [ { "type": "Panel", "fields": { "target": "T" } } ] },
      { "name": "B", "components": [ { "type": "Panel", "enabled": false, "fields": { "target": "T" } } ] } ] })");
  ASSERT_TRUE(r.ok) << r.error;
  auto* a = r.world->find_object("A")->get_component<Panel>();
  auto* b = r.world->find_object("B")->get_component<Panel>();
  // One step gives the world a chance to start components, so the checks show that neither was
  // switched on by it.
  r.world->step();
  EXPECT_FALSE(a->is_active_and_enabled());
  EXPECT_FALSE(b->enabled());
  EXPECT_FALSE(b->is_active_and_enabled());
}

// Follows one material from the file into both places it must reach: the renderer's list and the
// world's assets.
TEST(SceneData, MaterialsOfTheFileAreNamedByRenderersAndJoinTheLibrary) {
  // Needed because the JSON names MeshRenderer, which the Panel registration at the top of these
  // tests does not provide.
  register_engine_types();
  auto r = load_as_scene(R"({
    "materials": [ { "name": "gun_metal", "shader": "Standard", "color": [0.2, 0.2, 0.25] } ],
    "objects": [ { "name": "Gun", "components": [ { "type": "MeshRenderer", "fields": { "materials": ["gun_metal"] } } ] } ] })");
  ASSERT_TRUE(r.ok) << r.error;
  auto* renderer = r.world->find_component<MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  ASSERT_EQ(renderer->shared_materials().size(), 1u);
  // Compares pointers: renderer and library must share one material, so that a change made through
  // one is seen by the other.
  EXPECT_EQ(renderer->shared_material(), r.world->asset<Material>("gun_metal"));
  EXPECT_FLOAT_EQ(renderer->shared_material()->color.b, 0.25f);
  EXPECT_EQ(renderer->shared_material()->shader->name(), "Standard");
}

// label becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct BadCase {
  const char* label;
  const char* text;
  const char* message;  // the whole message after "test.json: "
};

class BadSceneData : public ::testing::TestWithParam<BadCase> {};

// Runs once per case. Messages are compared in full, so a change to any wording or path format in
// the loader must be matched in the table. The last check covers files whose early objects are
// valid: in UnknownObject, A is fine and only B is wrong, yet neither may remain.
TEST_P(BadSceneData, FailsNamingThePlaceAndLeavesNoObjects) {
  const BadCase& c = GetParam();
  auto r = load_as_scene(c.text);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, std::string("test.json: ") + c.message);
  EXPECT_TRUE(r.world->log().contains("Scene data not loaded: test.json: "));
  EXPECT_TRUE(r.world->all_objects().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadSceneData,
    ::testing::Values(
        BadCase{"MalformedJson", "{\n  \"objects\": [\n    { \"name\": \"A\" },,\n  ]\n}",
                "line 3, column 21: syntax error while parsing value - unexpected ','; expected '[', '{', or a literal"},
        BadCase{"NotAnObject", "[1]", "expected an object with \"objects\", found a list"},
        BadCase{"NoObjects", "{}", "no \"objects\" list"},
        BadCase{"UnknownTopKey", R"({ "objects": [], "lights": [] })", "lights: unknown key"},
        BadCase{"UnknownObjectKey", R"({ "objects": [ { "name": "A", "visible": true } ] })",
                "objects[0].visible: unknown key"},
        BadCase{"NoName", R"({ "objects": [ { "tag": "x" } ] })", "objects[0]: no \"name\""},
        BadCase{"ShownNotBool", R"({ "objects": [ { "name": "A", "shown": "yes" } ] })",
                "objects[0].shown: expected true or false, found a string"},
        BadCase{"BadPosition", R"({ "objects": [ { "name": "A", "children": [ { "name": "B", "position": [1, 2] } ] } ] })",
                "objects[0].children[0].position: expected [x, y, z], found a list"},
        BadCase{"BadLayer", R"({ "objects": [ { "name": "A", "layer": 40 } ] })",
                "objects[0].layer: expected a layer number 0 to 31"},
        BadCase{"LayerPast32Bits", R"({ "objects": [ { "name": "A", "layer": 4294967296 } ] })",
                "objects[0].layer: expected a layer number 0 to 31"},
        BadCase{"PositionPastFloat", R"({ "objects": [ { "name": "A", "position": [0, 1e300, 0] } ] })",
                "objects[0].position: expected finite numbers"},
        BadCase{"NumberPastDouble", R"({ "objects": [], "comment": 1e999 })",
                "number overflow parsing '1e999'"},
        BadCase{"UnknownType", R"({ "objects": [ { "name": "A", "components": [ { "type": "Nope" } ] } ] })",
                "objects[0].components[0].type: unknown component type \"Nope\""},
        BadCase{"UnknownField",
                R"({ "objects": [ { "name": "A", "components": [ { "type": "Panel", "fields": { "target": "A", "MainMenu": 1 } } ] } ] })",
                "objects[0].components[0].fields.MainMenu: unknown field of Panel (on A)"},
        BadCase{"UnknownObject",
                R"({ "objects": [ { "name": "A" }, { "name": "B", "components": [ { "type": "Panel", "fields": { "target": "Canvas/Nope" } } ] } ] })",
                "objects[1].components[0].fields.target: no object named \"Canvas/Nope\" (on B)"},
        BadCase{"AmbiguousName",
                R"({ "objects": [ { "name": "P", "children": [ { "name": "X" } ] }, { "name": "Q", "children": [ { "name": "X" } ] },
                     { "name": "B", "components": [ { "type": "Panel", "fields": { "target": "X" } } ] } ] })",
                "objects[2].components[0].fields.target: the name \"X\" is used by several objects of the file: give its path (on B)"},
        BadCase{"WrongKind",
                R"({ "objects": [ { "name": "A", "components": [ { "type": "Panel", "fields": { "target": "A", "count": 2.5 } } ] } ] })",
                "objects[0].components[0].fields.count: expected an integer, found a number (on A)"},
        BadCase{"IntegerPast32Bits",
                R"({ "objects": [ { "name": "A", "components": [ { "type": "Panel", "fields": { "target": "A", "count": 4294967297 } } ] } ] })",
                "objects[0].components[0].fields.count: expected an integer from -2147483648 to 2147483647 (on A)"},
        BadCase{"WrongKindInList",
                R"({ "objects": [ { "name": "A", "components": [ { "type": "Panel", "fields": { "target": "A", "stats": [1, "x"] } } ] } ] })",
                "objects[0].components[0].fields.stats: element 1: expected a number, found a string (on A)"},
        BadCase{"ClassWideField",
                R"({ "objects": [ { "name": "A", "components": [ { "type": "Panel", "fields": { "target": "A", "flag": true } } ] } ] })",
                "objects[0].components[0].fields.flag: is class-wide and cannot be set from scene data (on A)"},
        BadCase{"MissingRequiredReference", R"({ "objects": [ { "name": "A", "components": [ { "type": "Panel" } ] } ] })",
                "objects[0].components[0].fields.target: required reference Panel.target on A is not set"},
        BadCase{"UnknownShader", R"({ "materials": [ { "name": "m", "shader": "Glow" } ], "objects": [] })",
                "materials[0].shader: no asset named \"Glow\""},
        BadCase{"MissingListElement",
                R"({ "objects": [ { "name": "A", "components": [ { "type": "Panel", "fields": { "target": "A", "overlays": ["A", null] } } ] } ] })",
                "objects[0].components[0].fields.overlays[1]: required reference Panel.overlays on A (element 1) is not set"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.label); });

TEST(SceneDataFile, DeepNestingIsRefusedBeforeItIsWalked) {
  // Nested objects thousands deep once overflowed the loader's stack.
  std::string text = "{\"objects\":[";
  // Each pass opens an object and a list, so 5000 passes plus the outer pair give 10002 levels,
  // far beyond the limit of 128.
  const int depth = 5000;
  for (int i = 0; i < depth; ++i) text += "{\"name\":\"a\",\"children\":[";
  // Closes every level in the right order, so the text is valid JSON and depth is the only reason
  // to refuse it.
  for (int i = 0; i < depth; ++i) text += "]}";
  text += "]}";
  auto r = load_as_scene(text);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "test.json: nested more than 128 levels deep");
  EXPECT_TRUE(r.world->all_objects().empty());
}

TEST(SceneDataFile, MissingFileIsNamed) {
  World world;
  world.log().set_echo(false);
  std::string error;
  // Starts true, so the check below also fails if the builder is never called.
  bool ok = true;
  world.scenes().register_scene(0, "Test", [&](World& w, Scene& s) {
    ok = load_scene_file(w, s, "no/such/scene.json", &error);
  });
  world.scenes().load_now(0);
  EXPECT_FALSE(ok);
  // The path is repeated exactly as it was passed in, not made absolute.
  EXPECT_EQ(error, "no/such/scene.json: no such file");
}

// Covers loading into a scene that is already running, where no builder is active. Panel must
// still receive its fields before on_create, and a later load that fails must not disturb what the
// first one added.
TEST(SceneDataFile, LoadsUnderAParentOutsideABuilderWithoutEarlyCalls) {
  const auto dir = std::filesystem::temp_directory_path() / "longshot_scene_data_test";
  // Does not fail if the folder is left over from an earlier run.
  std::filesystem::create_directories(dir);
  const auto file = dir / "piece.json";
  {
    // The enclosing block ends the stream's life, so the text is flushed and the file closed
    // before it is loaded.
    std::ofstream out(file);
    out << R"({ "objects": [ { "name": "Piece", "components": [ { "type": "Panel", "fields": { "target": "Piece/Part" } } ],
                 "children": [ { "name": "Part" } ] } ] })";
  }
  World world;
  world.log().set_echo(false);
  world.scenes().register_scene(0, "Test", [](World& w, Scene&) { w.create_object("Root"); });
  world.scenes().load_now(0);
  GameObject* root = world.find_object("Root");
  std::string error;
  // The piece refers to "Piece/Part", without Root: paths in the file start at its own top
  // objects, even though the piece ends up below another parent.
  ASSERT_TRUE(load_scene_file_into(world, root->transform(), file, &error)) << error;
  auto* p = world.find_object("Root/Piece")->get_component<Panel>();
  ASSERT_NE(p, nullptr);
  // True only if on_create ran after target was filled in, which here refers to a child of the
  // same piece.
  EXPECT_TRUE(p->created_with_target);
  EXPECT_EQ(p->target.get(), world.find_object("Root/Piece/Part"));

  // A failed piece leaves the parent as it was.
  {
    std::ofstream out(file);
    // Opening the stream again replaces the earlier content. This Panel has no target, so the load
    // must fail on the missing required reference.
    out << R"({ "objects": [ { "name": "Other", "components": [ { "type": "Panel" } ] } ] })";
  }
  EXPECT_FALSE(load_scene_file_into(world, root->transform(), file, &error));
  // Runs a frame after the failed load, so the count below describes the world once it has moved
  // on.
  world.step();
  // The single child is Piece from the first load; a leftover "Other" would make it two.
  EXPECT_EQ(root->transform().child_count(), 1u);
  std::filesystem::remove_all(dir);
}

}  // namespace
