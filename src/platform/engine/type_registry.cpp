/*
 * Reads and writes component fields through their table entries, and looks up fields, methods and
 * types. A computed field has only read; for the others, find turns the component and where into
 * an address that ops works on. That is why the accessors test read first: find and ops are null
 * on a computed field. Lookups give null for an unknown name.
 */
#include "platform/engine/type_registry.h"

namespace engine {

namespace {
const std::string kReadOnly = "is read-only";
}

std::string FieldInfo::get_text(const Component* c) const { return read ? read(c) : ops->to_text(value(c)); }

// Passes the error through unchanged; after_write runs only when the write succeeded, so a refused
// value never triggers the hook.
std::optional<std::string> FieldInfo::wrote(Component* c, std::optional<std::string> error) const {
  if (!error && after_write) after_write(c);
  return error;
}

std::optional<std::string> FieldInfo::set_text(Component* c, std::string_view text, RefResolver* r) const {
  if (read) return kReadOnly;
  return wrote(c, ops->from_text(value(c), text, r));
}

std::optional<std::string> FieldInfo::set_json(Component* c, const nlohmann::json& j, RefResolver* r) const {
  if (read) return kReadOnly;
  return wrote(c, ops->from_json(value(c), j, r));
}

std::optional<std::string> FieldInfo::set_element(Component* c, size_t i, std::string_view text, RefResolver* r) const {
  if (read) return kReadOnly;
  return wrote(c, ops->set_element(value(c), i, text, r));
}

size_t FieldInfo::size(const Component* c) const { return read ? 1 : ops->size(value(c)); }

std::string FieldInfo::element_text(const Component* c, size_t i) const {
  return read ? read(c) : ops->element_text(value(c), i);
}

GameObject* FieldInfo::object_at(const Component* c, size_t i) const { return read ? nullptr : ops->object_at(value(c), i); }

bool FieldInfo::owns_address(const Component* c, const void* address) const {
  return !read && ops->owns_address(value(c), address);
}

// A static field is one variable shared by the originals and the copies, so remapping it would
// redirect the originals too.
void FieldInfo::remap(Component* c, const RefRemap& m) const {
  if (!read && !is_static) ops->remap(value(c), m);
}

const FieldInfo* TypeInfo::field(std::string_view field_name) const {
  for (const auto& f : fields)
    if (f.name == field_name) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::method(std::string_view method_name) const {
  for (const auto& m : methods)
    if (m.name == method_name) return &m;
  return nullptr;
}

// Instance fields are searched before static ones, so they win if both match.
std::string TypeInfo::field_holding(const Component* c, const void* address) const {
  for (const auto& f : fields)
    if (!f.is_static && f.is_reference && f.owns_address(c, address)) return f.name;
  for (const auto& f : fields)
    if (f.is_static && f.is_reference && f.owns_address(c, address)) return f.name;
  return {};
}

TypeRegistry& TypeRegistry::global() {
  static TypeRegistry registry;
  return registry;
}

// The map's transparent comparator lets a string_view be looked up without building a string.
const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
  auto it = by_type_.find(type);
  return it == by_type_.end() ? nullptr : it->second;
}

// Sorted by name, since by_name_ is an ordered map.
std::vector<const TypeInfo*> TypeRegistry::all() const {
  std::vector<const TypeInfo*> out;
  for (const auto& [name, info] : by_name_) out.push_back(info.get());
  return out;
}

}  // namespace engine
