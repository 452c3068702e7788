// Prefab placements of the level files: what a copy takes from the prefab
// and from its placement, and the places the errors name.
#include <gtest/gtest.h>

#include "content/prefabs.h"
#include "platform/files/json_text.h"

namespace {

using nlohmann::json;

// Expands prefab placements in small level documents and compares the resulting JSON, or the error
// text, with exact values. Each test parses a level, hands it to content::expand_prefabs, which
// rewrites it in place, and then reads the same object back. The first and last tests share this
// one-entry map, while the dot test brings its own prefab, whose fields hold dots. Component order
// here matters: CharacterDamage must stay at index 0 and Npc at index 1, because the checks go by
// index.
content::Prefabs prefabs() {
  return {{"soldier", platform::parse_json(R"({"name": "Soldier", "tag": "Flesh", "components": [
             {"type": "CharacterDamage", "fields": {"hitPoints": 100}}, {"type": "Npc"}],
             "children": [{"name": "Eyes"}]})")}};
}

TEST(Prefabs, APlacementTakesThePrefabWithItsOwnNamePlaceAndFields) {
  json level = platform::parse_json(R"({"objects": [{"name": "Soldiers", "children": [
      {"prefab": "soldier", "name": "Soldier1", "position": [1, 0, 2],
       "overrides": {"CharacterDamage": {"hitPoints": 150, "bodyLifetime": 3}},
       "children": [{"prefab": "soldier", "name": "Buddy"}]}]}]})");
  std::string error;
  ASSERT_TRUE(content::expand_prefabs(level, prefabs(), "m.json", &error)) << error;
  // The copy stands where its placement stood, so the same indexes find it. Reading a missing key
  // through a const json is undefined, so a lost key may abort here instead of failing neatly.
  const json& s = level["objects"][0]["children"][0];
  EXPECT_EQ(s["name"], "Soldier1");
  EXPECT_EQ(s["tag"], "Flesh");
  EXPECT_EQ(s["position"], platform::parse_json("[1, 0, 2]"));
  // Overrides merge field by field: 150 replaces the prefab's 100 and bodyLifetime is added.
  // Comparing the whole object also catches stray fields.
  EXPECT_EQ(s["components"][0]["fields"], platform::parse_json(R"({"hitPoints": 150, "bodyLifetime": 3})"));
  EXPECT_EQ(s["components"][1]["type"], "Npc");
  ASSERT_EQ(s["children"].size(), 2u);  // the prefab's child, then the placement's, itself expanded
  EXPECT_EQ(s["children"][0]["name"], "Eyes");
  EXPECT_EQ(s["children"][1]["name"], "Buddy");
  // Buddy has no overrides, so it keeps the prefab's 100; the 150 of the soldier around it must
  // not leak in.
  EXPECT_EQ(s["children"][1]["components"][0]["fields"]["hitPoints"], 100);
  EXPECT_FALSE(s.contains("prefab"));
  EXPECT_FALSE(s.contains("overrides"));
}

TEST(Prefabs, ADotNamesThePlacedCopyAndItsParts) {
  // A value is rewritten when it is "." or begins with "./", inside lists too. "NPCs" and "a.b"
  // are there to show that plain names and inner dots stay as written.
  const content::Prefabs self = {{"soldier", platform::parse_json(R"({"name": "Soldier", "components": [
      {"type": "EnemyAI", "fields": {"myTransform": ".", "colliders": [".", "./Eyes"], "NPCMgrObj": "NPCs",
                                     "note": "a.b"}}],
      "children": [{"name": "Eyes", "components": [{"type": "Look", "fields": {"body": "."}}]}]})")}};
  json level = platform::parse_json(R"({"objects": [{"name": "Soldiers", "children": [
      {"prefab": "soldier", "name": "Soldier1",
       "overrides": {"EnemyAI": {"waypointGroup": "Waypoints/RouteA", "vocalFx": "./Eyes"}}}]},
      {"prefab": "soldier"}]})");
  std::string error;
  ASSERT_TRUE(content::expand_prefabs(level, self, "m.json", &error)) << error;
  const json& placed = level["objects"][0]["children"][0];
  EXPECT_EQ(placed["components"][0]["fields"], platform::parse_json(R"({"myTransform": "Soldiers/Soldier1",
      "colliders": ["Soldiers/Soldier1", "Soldiers/Soldier1/Eyes"], "NPCMgrObj": "NPCs", "note": "a.b",
      "waypointGroup": "Waypoints/RouteA", "vocalFx": "Soldiers/Soldier1/Eyes"})"));
  // A dot in a child's component still means the root of the copy: the result is
  // Soldiers/Soldier1, not Soldiers/Soldier1/Eyes.
  EXPECT_EQ(placed["children"][0]["components"][0]["fields"]["body"], "Soldiers/Soldier1");
  // Without a name of its own, a top-level copy is named as the prefab.
  EXPECT_EQ(level["objects"][1]["components"][0]["fields"]["myTransform"], "Soldier");
}

TEST(Prefabs, BadPlacementsAreRefusedNamingThePlace) {
  struct Case {
    const char* name;
    const char* placement;
    const char* message;
  };
  const Case cases[] = {
      {"UnknownPrefab", R"({"prefab": "soldir"})", R"(m.json: objects[0].prefab: no prefab named "soldir")"},
      {"NameNotText", R"({"prefab": 3})", "m.json: objects[0].prefab: expected a prefab name"},
      {"MissingComponent", R"({"prefab": "soldier", "overrides": {"EnemyAI": {"standWatch": true}}})",
       R"(m.json: objects[0].overrides.EnemyAI: the prefab "soldier" has no EnemyAI component)"},
      {"OverridesNotAnObject", R"({"prefab": "soldier", "overrides": [1]})",
       "m.json: objects[0].overrides: expected an object of component types"},
      {"FieldsNotAnObject", R"({"prefab": "soldier", "overrides": {"Npc": 2}})",
       "m.json: objects[0].overrides.Npc: expected an object of fields"},
      {"UnknownKey", R"({"prefab": "soldier", "colour": 1})",
       "m.json: objects[0].colour: unknown key of a prefab placement"},
      {"ComponentsNotAList", R"({"prefab": "soldier", "components": {}})",
       "m.json: objects[0].components: expected a list"},
      {"Nested", R"({"name": "A", "children": [{"name": "B", "children": [{"prefab": "x"}]}]})",
       R"(m.json: objects[0].children[0].children[0].prefab: no prefab named "x")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The placement becomes the only entry of objects, which is why each expected path starts at
    // objects[0]; the Nested case goes on from there through two children lists.
    json level = {{"objects", json::array({platform::parse_json(c.placement)})}};
    const json before = level;
    std::string error;
    EXPECT_FALSE(content::expand_prefabs(level, prefabs(), "m.json", &error));
    EXPECT_EQ(error, c.message);
  }
}

}  // namespace
