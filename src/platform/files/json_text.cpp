/*
 * Both functions forward to nlohmann's parser and differ only in how a syntax error reaches the
 * caller.
 */
#include "platform/files/json_text.h"

#include <nlohmann/json.hpp>

namespace platform {

nlohmann::json parse_json(std::string_view text) { return nlohmann::json::parse(text); }

nlohmann::json parse_json_or_discarded(std::string_view text) {
  return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
}

}  // namespace platform
