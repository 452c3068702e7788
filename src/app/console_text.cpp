/*
 * Cuts console lines into words and prints words back in a form that can be typed again.
 * strip_comment and split_words each follow the quotes on their own and must agree: a quote may
 * open or close anywhere in a word, and a backslash escapes only inside quotes.
 */
#include "app/console_text.h"

#include <charconv>

#include "platform/engine/field_codec.h"

namespace app {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string_view strip_comment(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '\\') {
      // Steps over the escaped character, so that \" does not end the quote and expose a later #.
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == '#' && !quoted) {
      line = line.substr(0, i);
      break;
    }
  }
  while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
  while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
  return line;
}

SplitLine split_words(std::string_view line) {
  SplitLine out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) break;
    Word word;
    word.begin = i;
    bool quoted = false;
    while (i < line.size() && (quoted || !is_blank(line[i]))) {
      const char c = line[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (quoted && c == '\\' && i + 1 < line.size()) {
        ++i;
        word.text += line[i] == 'n' ? '\n' : line[i];
      } else {
        word.text += c;
      }
      ++i;
    }
    if (quoted) {
      out.error = "unclosed quote";
      return out;
    }
    word.end = i;
    out.words.push_back(std::move(word));
  }
  return out;
}

std::string printable_word(std::string_view word) {
  // An empty word needs its quotes, or it would vanish from the printed line.
  bool plain = !word.empty();
  for (char c : word)
    if (is_blank(c) || c == '"' || c == '#' || c == '\\') plain = false;
  return plain ? std::string(word) : engine::codec::quote(word);
}

std::optional<long long> parse_integer(std::string_view text) {
  if (text.empty()) return std::nullopt;
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Refuses trailing text as in 12x, and values too large for long long.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace app
