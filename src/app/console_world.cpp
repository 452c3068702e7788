// The console's commands that look at and move the world's objects:
// `transform`, `find` and `damage`.
#include <cmath>

#include "app/console.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/type_registry.h"
#include "platform/engine/world.h"
#include "platform/kit/character_damage.h"

namespace app {

namespace {

using Answer = std::vector<std::string>;

Answer fail(std::string text) { return {"error: " + std::move(text)}; }

std::string vector_text(engine::Vector3 v) { return engine::FieldCodec<engine::Vector3>::to_text(v); }

// The three numbers of a vector given as words "X Y Z".
std::optional<engine::Vector3> parse_vector(const std::vector<Word>& args, size_t from) {
  // Counts the whole line, so extra words fail as missing ones do: with from = 3 there must be
  // exactly six.
  if (args.size() != from + 3) return std::nullopt;
  float xyz[3];
  for (size_t i = 0; i < 3; ++i) {
    auto n = engine::codec::parse_number(args[from + i].text);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    xyz[i] = static_cast<float>(*n);
  }
  return engine::Vector3{xyz[0], xyz[1], xyz[2]};
}

// One row for each part the transform command knows. The listing, the single read and the write
// all walk the same table, so a new row reaches all three, but the usage text must be changed by
// hand. The accessors are plain function pointers, so the lambdas in the table cannot capture
// anything.
struct TransformPart {
  std::string_view name;
  engine::Vector3 (*read)(const engine::Transform&);
  void (*write)(engine::Transform&, engine::Vector3);
};

// World-space values: rotation as euler degrees, forward as a direction.
const TransformPart kParts[] = {
    {"position", [](const engine::Transform& t) { return t.position(); },
     [](engine::Transform& t, engine::Vector3 v) { t.set_position(v); }},
    {"rotation", [](const engine::Transform& t) { return t.euler_angles(); },
     [](engine::Transform& t, engine::Vector3 v) { t.set_euler_angles(v); }},
    {"forward", [](const engine::Transform& t) { return t.forward(); },
     [](engine::Transform& t, engine::Vector3 v) { t.set_rotation(engine::Quaternion::look_rotation(v)); }},
};

// Soldiers: living objects with the kit's character damage.
std::vector<kit::CharacterDamage*> living_soldiers(engine::World& world) {
  // The matches are gathered before any damage is dealt, so the damage loop walks a fixed list.
  std::vector<kit::CharacterDamage*> out;
  for (kit::CharacterDamage* c : world.find_components<kit::CharacterDamage>())
    if (!c->dead && !c->destroyed() && c->is_active_and_enabled()) out.push_back(c);
  return out;
}

// The object at a path; a bare name used by several objects (each level has
// its Soldier1) means the shown one, as a player sees only the shown level.
engine::GameObject* find_for_console(engine::World& world, const std::string& path) {
  // A path with a slash is taken at its word, even when it leads to a hidden object. A bare name
  // that first finds a hidden object is looked up again among the shown ones; if none has it, the
  // hidden one is still returned.
  engine::GameObject* found = world.find_object(path);
  if (found && !found->active_in_hierarchy() && path.find('/') == std::string::npos)
    for (engine::GameObject* o : world.all_objects())
      if (o->name() == path && o->active_in_hierarchy() && !o->destroyed()) return o;
  return found;
}

}  // namespace

Answer Console::transform(std::string_view, const Args& args) {
  constexpr const char* usage = "usage: transform PATH [position|rotation|forward [X Y Z]]";
  // Counting the command itself, 2 words list every part, 3 read one and 6 write one; 4 or 5 would
  // be a vector cut short.
  if (args.size() < 2 || args.size() == 4 || args.size() == 5 || args.size() > 6) return fail(usage);
  const std::string& path = args[1].text;
  engine::GameObject* object = find_for_console(world_, path);
  if (!object) return fail("no object named " + printable_word(path));
  engine::Transform& t = object->transform();
  const std::string who = printable_word(path);
  if (args.size() == 2) {
    std::string line = "transform " + who;
    for (const TransformPart& p : kParts) line += " " + std::string(p.name) + " = " + vector_text(p.read(t));
    return {line};
  }
  for (const TransformPart& p : kParts) {
    if (p.name != args[2].text) continue;
    if (args.size() == 3) return {"transform " + who + " " + std::string(p.name) + " = " + vector_text(p.read(t))};
    auto v = parse_vector(args, 3);
    if (!v) return fail(std::string(p.name) + " takes three finite numbers X Y Z");
    // A zero vector has no direction to look in. Position and rotation may well be zero, so only
    // forward is tested.
    if (p.name == "forward" && v->length() < 1e-6f) return fail("forward must not be zero");
    p.write(t, *v);
    return {"ok"};
  }
  return fail(usage);
}

Answer Console::find(std::string_view, const Args& args) {
  if (args.size() < 2 || args.size() > 3) return fail("usage: find Type [TAG]");
  const engine::TypeInfo* type = engine::TypeRegistry::global().find(args[1].text);
  if (!type) return fail("unknown class " + printable_word(args[1].text));
  // Null means no tag was asked for, which differs from an empty tag.
  const std::string* tag = args.size() == 3 ? &args[2].text : nullptr;
  Answer out;
  for (engine::GameObject* o : world_.all_objects()) {
    if (o->destroyed() || (tag && !o->compare_tag(*tag))) continue;
    bool has = false;
    // Only the exact type counts, and an object with several such components still gets one line.
    for (const auto& c : o->components()) has = has || (!c->destroyed() && &c->type_info() == type);
    if (has) out.push_back(printable_word(o->path()) + (o->active_in_hierarchy() ? " shown" : " hidden"));
  }
  // The count is known only after the loop, so the heading goes in last, at the front. Its text is
  // built before the insert, so out.size() does not count the heading: two matches give = 2 and
  // three lines.
  out.insert(out.begin(), "find " + type->name + (tag ? " " + printable_word(*tag) : std::string()) + " = " +
                              std::to_string(out.size()));
  return out;
}

Answer Console::damage(std::string_view, const Args& args) {
  if (args.size() != 3) return fail("usage: damage PATH|all AMOUNT");
  auto amount = engine::codec::parse_number(args[2].text);
  if (!amount || !std::isfinite(*amount) || *amount <= 0) return fail("damage takes an amount above 0");
  std::vector<kit::CharacterDamage*> targets;
  // The word all is taken before any object of that name. With nobody alive it is no error and
  // answers damage 0 hit 0 killed.
  if (args[1].text == "all") {
    targets = living_soldiers(world_);
  } else {
    engine::GameObject* object = find_for_console(world_, args[1].text);
    if (!object) return fail("no object named " + printable_word(args[1].text));
    auto* c = object->get_component<kit::CharacterDamage>();
    if (!c) return fail("object " + printable_word(args[1].text) + " has no CharacterDamage");
    if (!c->is_active_and_enabled()) return fail("object " + printable_word(args[1].text) + " is hidden");
    targets.push_back(c);
  }
  int killed = 0;
  for (kit::CharacterDamage* c : targets) {
    const bool was_dead = c->dead;
    world_.guard(c, "console damage", [&] { c->ApplyDamage(static_cast<float>(*amount)); });
    // Only a change from alive to dead counts: a soldier named by path who was dead already is hit
    // but not killed.
    if (!was_dead && c->dead) ++killed;
  }
  return {"damage " + std::to_string(targets.size()) + " hit " + std::to_string(killed) + " killed"};
}

}  // namespace app
