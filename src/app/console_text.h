#pragma once
// Splitting console lines into words. Double quotes group blanks into one
// word ("Vehicle 0"); a backslash inside quotes escapes the next character;
// `#` outside quotes starts a comment.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct Word {
  std::string text;  // without its quotes
  size_t begin = 0;  // where the word starts in the line, quotes included
  size_t end = 0;    // one past its last character
};

struct SplitLine {
  std::vector<Word> words;
  std::string error;  // non-empty for an unclosed quote
};

// The line without its comment and without blanks at either end.
std::string_view strip_comment(std::string_view line);

// Words of a line (after strip_comment).
SplitLine split_words(std::string_view line);

// A key or name as the console prints it: bare when it is one plain word,
// else in double quotes.
std::string printable_word(std::string_view word);

// Whole numbers only: "12", "-3"; nothing else.
std::optional<long long> parse_integer(std::string_view text);

}  // namespace app
