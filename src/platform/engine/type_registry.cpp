#include "platform/engine/type_registry.h"

namespace engine {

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

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
  auto it = by_type_.find(type);
  return it == by_type_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
  std::vector<const TypeInfo*> out;
  for (const auto& [name, info] : by_name_) out.push_back(info.get());
  return out;
}

}  // namespace engine
