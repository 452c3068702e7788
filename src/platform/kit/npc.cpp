/*
 * Links NPCs to the registry that lists them and the spawner that made them, and answers where an
 * NPC should aim. An NPC joins through its own on_start or through Spawn, and Unregister takes it
 * out of both lists. The lists hold Refs that can turn null, so lookups compare pointers and
 * removals sweep out null entries as well.
 */
#include "platform/kit/npc.h"

#include <algorithm>

namespace kit {

using namespace engine;

namespace {
template <class T>
void erase_ref(std::vector<Ref<T>>& list, const T* item) {
  std::erase_if(list, [&](const Ref<T>& r) { return r.get() == nullptr || r.get() == item; });
}
}  // namespace

bool Npc::aim_point(Vector3& point) const {
  // An aim source has the final word: when it reports nothing to shoot at, `target` is not tried
  // instead.
  if (const auto* source = game_object().get_component_in_parent<NpcAimSource>()) return source->npc_aim_point(point);
  const Transform* t = target.get();
  if (!t || !t->game_object().active_in_hierarchy()) return false;
  point = t->position() + t->up() * targetHeight;
  return true;
}

void Npc::Unregister() {
  NpcRegistry* r = registry.get();
  // An NPC without a named registry may still be listed in the scene's one, so that is searched
  // too.
  if (!r) r = found_registry();
  if (r) r->Unregister(*this);
  if (NpcSpawner* s = spawner.get()) s->forget(*this);
}

// The scene's registry for an NPC that names none, looked up once and kept
// while it lives.
NpcRegistry* Npc::found_registry() {
  if (!found_registry_) found_registry_.reset(world().find_component<NpcRegistry>(true));
  return found_registry_.get();
}

void Npc::on_start() {
  if (NpcRegistry* r = registry.get()) r->Register(*this);
}

void Npc::describe(TypeBuilder<Npc>& t) {
  t.optional_field("registry", &Npc::registry)
      .optional_field("spawner", &Npc::spawner)
      .optional_field("target", &Npc::target)
      .field("targetHeight", &Npc::targetHeight)
      .method("Unregister", &Npc::Unregister);
}

void NpcRegistry::Register(Npc& npc) {
  // The duplicate check lets a spawned NPC register both from Spawn and from its own on_start and
  // still be listed once.
  if (!contains(npc)) Npcs.emplace_back(&npc);
  npc.registry.reset(this);
}

void NpcRegistry::Unregister(Npc& npc) { erase_ref(Npcs, &npc); }

bool NpcRegistry::contains(const Npc& npc) const {
  return std::any_of(Npcs.begin(), Npcs.end(), [&](const Ref<Npc>& r) { return r.get() == &npc; });
}

int NpcRegistry::count() const {
  // Null entries stay in `Npcs` until the next Unregister, so this can be less than the list's
  // size.
  return static_cast<int>(std::count_if(Npcs.begin(), Npcs.end(), [](const Ref<Npc>& r) { return r.get() != nullptr; }));
}

void NpcRegistry::describe(TypeBuilder<NpcRegistry>& t) {
  // The soldiers add themselves at start-up, so scene data usually leaves it empty.
  t.field("Npcs", &NpcRegistry::Npcs).property("count", &NpcRegistry::count);
}

void NpcSpawner::Spawn() {
  GameObject* original = npcTemplate.get();
  if (!original) {
    log().warning("NpcSpawner on " + game_object().path() + ": no NPC template");
    return;
  }
  GameObject& made = world().instantiate(*original, transform().position(), transform().rotation());
  // The copy is switched on explicitly, so the template itself can be kept inactive.
  made.set_active(true);
  Npc* npc = made.get_component_in_children<Npc>();
  // A template without an Npc still leaves its copy in the world, but no list keeps track of it.
  if (!npc) return;
  npc->spawner.reset(this);
  spawned.emplace_back(npc);
  NpcRegistry* r = registry.get();
  if (!r) r = world().find_component<NpcRegistry>(true);
  if (r) r->Register(*npc);
}

void NpcSpawner::forget(Npc& npc) { erase_ref(spawned, &npc); }

void NpcSpawner::describe(TypeBuilder<NpcSpawner>& t) {
  t.field("npcTemplate", &NpcSpawner::npcTemplate)
      .optional_field("registry", &NpcSpawner::registry)
      .field("spawned", &NpcSpawner::spawned)
      .method("Spawn", &NpcSpawner::Spawn);
}

}  // namespace kit
