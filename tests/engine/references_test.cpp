// Missing references, copies of template objects, and field tables.
#include <gtest/gtest.h>

#include "fixture.h"

using namespace engine;

namespace {

// Drives one component through its described names: methods called by name, fields copied by
// instantiate, and fields read and written as text. The static describe lists fields and methods,
// and a namespace-scope object registers the type before the tests run. Each test builds its own
// world from a callback and looks up the component there, so the tests share only the type
// registry.
class Holder : public Component {
 public:
  Ref<GameObject> panel;
  Ref<Transform> part;
  std::vector<Ref<GameObject>> list;
  int steps_done = 0;
  float speed = 2.5f;
  std::string title = "hello";

  static void describe(TypeBuilder<Holder>& t) {
    t.field("panel", &Holder::panel)
        .field("part", &Holder::part)
        .field("list", &Holder::list)
        .field("steps_done", &Holder::steps_done)
        .field("speed", &Holder::speed)
        .field("title", &Holder::title);
    t.method("ShowPanel", &Holder::ShowPanel).method("ShowItem", &Holder::ShowItem);
  }
  void ShowPanel() {
    steps_done = 1;
    // The two writes to steps_done bracket this dereference: with panel unset the call ends here,
    // so the test still reads 1 and not 2.
    panel->set_active(true);
    steps_done = 2;
  }
  // A negative index turns into a huge size_t, so at() throws instead of reading outside the list.
  void ShowItem(int i) { list.at(static_cast<size_t>(i))->set_active(true); }
};

struct ReferencesTypes {
  ReferencesTypes() { TypeRegistry::global().add<Holder>("Holder"); }
} references_types;

TEST(MissingReference, IsLoggedWithComponentAndFieldAndEndsTheCall) {
  auto world = test::make_world([](World& w, Scene&) { w.create_object("Menu").add_component<Holder>(); });
  auto* h = world->find_component<Holder>();
  EXPECT_TRUE(h->send_message("ShowPanel"));
  EXPECT_EQ(h->steps_done, 1);
  EXPECT_TRUE(world->log().contains("Missing reference: Holder.panel is not set (Holder on Menu, in ShowPanel)"));

  // A reference whose target was destroyed counts as missing too.
  h->list.push_back(Ref<GameObject>(&world->create_object("item")));
  // Takes effect without a step. The list keeps its element, so index 0 is still in range and it
  // is the dead target that ends the call, not the bounds check.
  world->destroy_immediate(*world->find_object("item"));
  h->send_message("ShowItem", 0);
  EXPECT_TRUE(world->log().contains("Missing reference: Holder.list is not set (Holder on Menu, in ShowItem)"));
}

TEST(Instantiate, CopiesTheHierarchyAndPointsInnerReferencesAtTheCopies) {
  auto world = test::make_world([](World& w, Scene&) {
    GameObject& prefab = w.create_object("Crate");
    GameObject& lid = w.create_object("Lid", &prefab.transform());
    GameObject& outside = w.create_object("Outside");
    auto& h = prefab.add_component<Holder>();
    h.panel = Ref<GameObject>(&lid);
    // Outside is not below Crate, so the copy must keep pointing at the original, unlike panel,
    // whose target Lid is copied along.
    h.part = Ref<Transform>(&outside.transform());
    h.speed = 7;
    prefab.set_active(false);
  });
  GameObject& prefab = *world->find_object("Crate");
  GameObject& copy = world->instantiate(prefab, Vector3{1, 2, 3}, Quaternion::euler(0, 90, 0));
  EXPECT_FALSE(copy.active_self());  // copied as the template was
  auto* h = copy.get_component<Holder>();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->speed, 7);
  EXPECT_EQ(h->panel.get(), &copy.transform().find("Lid")->game_object());
  EXPECT_EQ(&h->part->game_object(), world->find_object("Outside"));
  EXPECT_EQ(copy.transform().position(), (Vector3{1, 2, 3}));
}

TEST(FieldTable, ReadsAndWritesFieldsAsText) {
  auto world = test::make_world([](World& w, Scene&) {
    w.create_object("Menu").add_component<Holder>();
    w.create_object("Panel");
  });
  auto* h = world->find_component<Holder>();
  const TypeInfo& info = h->type_info();
  struct Case {
    const char* field;
    const char* input;
    const char* shown;
  };
  // Rows run in order on one component: the last row clears the panel that the row before it set.
  // Floats show up to six significant digits, so 1234567.8 reads back as 1.23457e+06.
  const Case cases[] = {
      {"steps_done", "42", "42"},
      {"speed", "0.1", "0.1"},
      {"speed", "1234567.8", "1.23457e+06"},
      {"title", "\"two words\"", "\"two words\""},
      {"panel", "Panel", "Panel"},
      {"panel", "none", "none"},
  };
  for (const auto& c : cases) {
    const FieldInfo* f = info.field(c.field);
    ASSERT_NE(f, nullptr);
    // set_text returns nullopt on success and the error text on failure.
    EXPECT_EQ(f->set_text(h, c.input, world.get()), std::nullopt) << c.field << " " << c.input;
    EXPECT_EQ(f->get_text(h), c.shown);
  }
  EXPECT_EQ(info.field("steps_done")->set_text(h, "1.5", world.get()), std::optional<std::string>("expected an integer"));
  EXPECT_EQ(info.field("panel")->set_text(h, "Nowhere", world.get()),
            std::optional<std::string>("no object named \"Nowhere\""));
}

}  // namespace
