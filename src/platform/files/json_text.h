#pragma once
// JSON text is parsed here and nowhere else, so that the parser's templates
// are compiled once for the whole game instead of in every file that reads
// JSON (about two seconds of compile time each).
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace platform {

// The document in `text`; throws nlohmann::json::parse_error on a syntax
// error, as nlohmann::json::parse does.
nlohmann::json parse_json(std::string_view text);

// The document in `text`, or a discarded value (is_discarded()) on a syntax
// error.
nlohmann::json parse_json_or_discarded(std::string_view text);

}  // namespace platform
