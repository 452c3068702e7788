/*
 * Turns a line of text into an action on the game world and hands back the answer as text lines.
 * execute() strips the comment, splits the words, looks the first one up in the command table and
 * falls back to the commands registered by engine modules. Failure travels as text: a handler
 * answers with an "error: " line, and run_script() looks for that prefix to decide whether a
 * strict run ends. The `run` command re-enters run_script() for another file, so nested scripts
 * share the strict flag, the quit flag, the script folder and the stack of running files.
 */
#include "app/console.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>
#include <variant>

#include "app/console_targets.h"
#include "app/replay.h"
#include "platform/engine/console_registry.h"
#include "platform/engine/settings_store.h"
#include "platform/engine/type_registry.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"
#include "platform/files/outside_file.h"

namespace app {

namespace {

using engine::codec::format_float;
using Answer = std::vector<std::string>;

// Limits that keep a typo from running the simulation for days.
constexpr long long max_frames = 10'000'000;
// One day of seconds; the limit itself is still accepted.
constexpr double max_wait_seconds = 86'400;
constexpr float max_time_scale = 100;
// run_depth_ is 0 while the outermost script runs, so eight `run` levels can be open below it and
// a ninth is refused.
constexpr int max_run_depth = 8;
// Far above any real script (the demo is a few KiB).
constexpr std::size_t max_script_bytes = 16u << 20;

// The prefix has to stay the same as the one Console::is_error() tests, or strict runs would no
// longer notice failures.
Answer error(std::string text) { return {"error: " + std::move(text)}; }

// The answer of commands that change something and have nothing to print. `frames`, `wait` and
// `quit` answer with no line instead.
Answer ok() { return {"ok"}; }

// A number that is finite, as console arguments must be.
std::optional<double> parse_finite(std::string_view text) {
  auto n = engine::codec::parse_number(text);
  // NaN compares false with both ends of a range, so without this test it would pass limit checks
  // such as `*x < 0 || *x > max_time_scale` in the callers.
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return n;
}

// A whole number that fits the game's 32-bit integers.
std::optional<int> parse_int32(std::string_view text) {
  const auto n = parse_integer(text);
  // The range is tested in the wider type before the cast, so 2147483648 is refused instead of
  // turning into another number.
  if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(*n);
}

// The text after the first `skip` words, as typed (quotes kept).
std::string_view rest_of_line(std::string_view line, const std::vector<Word>& words, size_t skip) {
  // `line` must be the same text the words were split from, because `begin` is an offset into it.
  // The result is a view into that text and lives no longer than it does.
  if (words.size() <= skip) return {};
  return line.substr(words[skip].begin);
}

// What a command word resolved to. With `field` set, a null `component` means a class-wide field.
// With `field` null, `component` is the class-wide instance and may itself be null, so users of
// the shortcut test it before use.
struct FieldTarget {
  Target target;
  const engine::TypeInfo* type = nullptr;
  const engine::FieldInfo* field = nullptr;  // null for the `Instance` shortcut
  engine::Component* component = nullptr;    // null for class-wide fields
};

// Resolves `Class.field`, `Class.field[i]`, `Class@Path.field`, and
// `Class.Instance` for types with a class-wide instance but no such field.
std::variant<FieldTarget, std::string> resolve_field(engine::World& world, std::string_view word) {
  // Filled by parse_target() and find_target_component() when they fail; the string alternative of
  // the result then carries it to the caller, which turns it into an error answer.
  std::string problem;
  auto target = parse_target(word, problem);
  if (!target) return problem;
  FieldTarget out{*target};
  out.type = engine::TypeRegistry::global().find(target->class_name);
  if (!out.type) return "unknown class " + printable_word(target->class_name);
  // The field lookup comes before the shortcut, so a type with a real field named Instance gets
  // that field.
  out.field = out.type->field(target->member);
  if (!out.field) {
    // Only the plain form `Class.Instance` takes the shortcut. With an object path or an index it
    // is reported as an unknown field.
    if (target->member == "Instance" && out.type->instance && !target->object_path && !target->index) {
      out.component = out.type->instance();
      return out;
    }
    return out.type->name + " has no field " + printable_word(target->member);
  }
  if (target->index && !out.field->is_list) return target->class_name + "." + target->member + " is not a list";
  // A class-wide field skips the object lookup and keeps `component` null, so it can be read even
  // when the scene has no object of that class.
  if (!out.field->is_static) {
    out.component = find_target_component(world, *out.type, *target, problem);
    if (!out.component) return problem;
  }
  if (target->index) {
    // The size can be asked only now, because an instance field's list belongs to the component
    // found above.
    const size_t size = out.field->size(out.component);
    // Valid indexes run from 0 to size - 1: with three elements, [2] passes and [3] is answered
    // with "is out of range (size 3)".
    if (*target->index >= size)
      return target->text() + " is out of range (size " + std::to_string(size) + ")";
  }
  return out;
}

}  // namespace

// One row of the command table. The views point at string literals, which live as long as the
// program. The handler gets the command word itself as args[0], so a command with one operand
// checks for a size of 2.
struct Console::Command {
  std::string_view word;
  std::string_view usage;
  std::string_view what;
  Answer (Console::*run)(std::string_view line, const Args& args);
};

// seed_ is the console's own copy for the `seed` command to print; afterwards only that command
// changes it.
Console::Console(engine::World& world) : world_(world), seed_(world.options().seed) {}

// The usage line of the command in the table: one text for `help` and errors.
Console::Answer Console::usage_error(const Args& args) {
  // args must hold at least the command word; execute() passes the split words on unchanged, so
  // the front one is the word that was looked up.
  for (const Command& c : commands())
    if (c.word == args.front().text) return error("usage: " + std::string(c.usage));
  return error("usage: see help");
}

const std::vector<Console::Command>& Console::commands() {
  // Built once, on first use. The order of the rows is the order in which `help` prints them, and
  // a new handler can be reached only once it has a row here.
  static const std::vector<Command> table = {
      {"frames", "frames N", "advance N frames", &Console::frames},
      {"wait", "wait SECONDS", "advance frames until SECONDS of unscaled time have passed", &Console::wait},
      {"call", "call Class.Method [ARG]", "call a handler, with an integer, number or true/false", &Console::call},
      {"get", "get Class.field | Class.field[i] | Class@Object.field", "print a field", &Console::get},
      {"set", "set Class.field VALUE | Class.field[i] VALUE", "change a field", &Console::set},
      {"shown", "shown Class.field | Class.field[i]", "whether the referenced object is itself shown",
       &Console::shown},
      {"pref", "pref get KEY | set-int KEY V | set-float KEY V | save | keys", "the settings store", &Console::pref},
      {"press", "press NAME", "hold an input button or key", &Console::press},
      {"release", "release NAME", "let go of an input button or key", &Console::release},
      {"axis", "axis NAME VALUE", "set an input axis", &Console::axis},
      {"app", "app pause | resume | focus | unfocus | quit", "deliver an application event", &Console::app_event},
      {"scene", "scene", "print the active scene's build index", &Console::scene},
      {"load", "load INDEX", "load a scene now", &Console::load},
      {"time", "time", "print game time, unscaled time and time scale", &Console::time},
      {"scale", "scale [X]", "print or set the time scale", &Console::scale},
      {"seed", "seed [N]", "print the seed, or reseed the random source", &Console::seed},
      {"log", "log", "print the log lines written since the last `log`", &Console::log},
      {"objects", "objects", "print the scene's objects as a tree", &Console::objects},
      {"click", "click PATH", "click the button on an object", &Console::click},
      {"slide", "slide PATH VALUE", "move the slider or scrollbar on an object", &Console::slide},
      {"toggle", "toggle PATH true|false", "switch the toggle on an object", &Console::toggle},
      {"transform", "transform PATH [position|rotation|forward [X Y Z]]",
       "print or set an object's world position, rotation (degrees) or forward", &Console::transform},
      {"find", "find Type [TAG]", "list the objects with a component of that type (and that tag)", &Console::find},
      {"damage", "damage PATH|all AMOUNT", "damage a soldier, or every living soldier shown", &Console::damage},
      {"echo", "echo TEXT", "print TEXT", &Console::echo},
      {"run", "run FILE", "run the commands of another script", &Console::run},
      {"quit", "quit", "end the script", &Console::quit},
      {"help", "help", "list the commands", &Console::help},
  };
  return table;
}

std::vector<std::string> Console::execute(std::string_view raw_line) {
  try {
    // A blank line or one holding just a comment ends here with no answer, so strict mode does not
    // count it as a failure.
    const std::string_view line = strip_comment(raw_line);
    if (line.empty()) return {};
    SplitLine split = split_words(line);
    if (!split.error.empty()) return error(split.error);
    const std::string& word = split.words.front().text;
    // The recorder gets the line before the command runs, so a line whose command then fails is
    // passed on too, while blank lines and lines that cannot be split are not. The lines of a
    // nested script come through here as well, after the `run` line that started it.
    if (Recorder* recorder = world_.subsystem<Recorder>()) recorder->console_line(line);
    // The table is searched first, so a built-in command wins over a module command with the same
    // word.
    for (const Command& c : commands())
      if (c.word == word) return (this->*c.run)(line, split.words);
    return module_command(split.words);
  } catch (const std::exception& e) {
    // An exception becomes an ordinary error answer, so a script treats it like any other failed
    // command: a strict run stops, another goes on with the next line.
    return error(e.what());
  } catch (...) {
    return error("the command failed");
  }
}

namespace {

// Longer lines are no commands: they are answered with an error and skipped
// without being kept in memory.
constexpr std::size_t kMaxLineLength = 64 * 1024;

// std::getline with a length limit; `too_long` tells that the rest of an
// over-long line was skipped.
bool read_line(std::istream& in, std::string& line, bool& too_long) {
  line.clear();
  too_long = false;
  // Wider than char, so that the end-of-file value stays distinct from a byte of 255.
  std::istream::int_type c;
  bool any = false;
  while ((c = in.get()) != std::istream::traits_type::eof()) {
    any = true;
    if (c == '\n') return true;
    // The limit is on kept characters: a line of exactly 65536 passes whole, and one more sets
    // `too_long`. Reading goes on to the newline either way, so the next call starts at the next
    // line and not in the middle of this one.
    if (line.size() < kMaxLineLength) line.push_back(static_cast<char>(c));
    else too_long = true;
  }
  // A last line without a newline still counts. "a\nb" gives two lines and so does "a\nb\n"; an
  // empty stream gives none.
  return any;
}

}  // namespace

int Console::run_script(std::istream& in, std::ostream& out, bool strict) {
  // `run` reads strict_ to pass the mode on to nested scripts. The outer value is put back at the
  // end because calls of this method nest.
  const bool outer_strict = strict_;
  strict_ = strict;
  int code = exit_ok;
  std::string line;
  bool too_long = false;
  // quit_ is tested before reading, so no line after `quit` is taken from the stream. It is not
  // reset here, which is how a `quit` in a nested script also ends the scripts around it.
  while (!quit_ && read_line(in, line, too_long)) {
    bool failed = false;
    const Answer answers =
        too_long ? error("a line longer than " + std::to_string(kMaxLineLength) + " characters") : execute(line);
    // The whole answer is written before a strict run stops, so lines after the failing one still
    // appear. One line with the error prefix is enough to make the command count as failed.
    for (const std::string& answer : answers) {
      out << answer << '\n';
      failed = failed || is_error(answer);
    }
    // Flushing after each command lets a reader at the other end of a pipe see an answer before
    // the next command is sent or run.
    out.flush();
    if (failed && strict) {
      code = exit_failed;
      break;
    }
  }
  strict_ = outer_strict;
  // Stays exit_ok when not strict, however many commands failed, and also when `quit` ended the
  // run.
  return code;
}

// ---- time ---------------------------------------------------------------

Answer Console::frames(std::string_view, const Args& args) {
  if (args.size() != 2) return usage_error(args);
  auto n = parse_integer(args[1].text);
  // The upper limit also makes the cast to int below lossless, as ten million fits in it.
  if (!n || *n < 0 || *n > max_frames) return error("frames takes a whole number from 0 to " + std::to_string(max_frames));
  world_.run_frames(static_cast<int>(*n));
  return {};
}

Answer Console::wait(std::string_view, const Args& args) {
  if (args.size() != 2) return usage_error(args);
  // Fractions are accepted, as in `wait 0.5`, and so is 0.
  auto s = parse_finite(args[1].text);
  if (!s || *s < 0 || *s > max_wait_seconds)
    return error("wait takes seconds from 0 to " + format_float(max_wait_seconds));
  world_.run_seconds(*s);
  return {};
}

Answer Console::time(std::string_view, const Args& args) {
  if (args.size() != 1) return usage_error(args);
  const engine::Time& t = world_.time();
  return {"time = " + format_float(t.time) + " unscaled = " + format_float(t.unscaled_time) +
          " scale = " + format_float(t.time_scale)};
}

Answer Console::scale(std::string_view, const Args& args) {
  // Without a value the command is a query and changes nothing; `seed` works the same way.
  if (args.size() == 1) return {"scale = " + format_float(world_.time().time_scale)};
  if (args.size() != 2) return usage_error(args);
  auto x = parse_finite(args[1].text);
  if (!x || *x < 0 || *x > max_time_scale) return error("the time scale goes from 0 to " + format_float(max_time_scale));
  world_.time().time_scale = static_cast<float>(*x);
  return ok();
}

// ---- handlers and fields --------------------------------------------------

Answer Console::call(std::string_view, const Args& args) {
  if (args.size() < 2 || args.size() > 3) return usage_error(args);
  std::string problem;
  auto target = parse_target(args[1].text, problem);
  if (!target) return error(problem);
  if (target->index) return error("a handler takes no [index]");
  const engine::TypeInfo* type = engine::TypeRegistry::global().find(target->class_name);
  if (!type) return error("unknown class " + printable_word(target->class_name));
  const engine::MethodInfo* method = type->method(target->member);
  if (!method) return error(type->name + " has no handler " + printable_word(target->member));
  const std::string name = type->name + "." + method->name;

  using Params = engine::MethodInfo::Params;
  // Left as constructed for a handler without parameters; the other cases fill it with the type
  // the handler declares. The argument is settled before the object is looked up, so a bad
  // argument is reported first.
  engine::MethodArg arg;
  const bool has_arg = args.size() == 3;
  const std::string arg_text = has_arg ? args[2].text : std::string();
  switch (method->params) {
    case Params::none:
      if (has_arg) return error(name + " takes no argument");
      break;
    case Params::integer: {
      // A missing argument becomes an empty optional and so gets the same message as a malformed
      // one.
      const auto n = has_arg ? parse_int32(arg_text) : std::nullopt;
      if (!n) return error(name + " takes a whole number");
      arg = *n;
      break;
    }
    case Params::real: {
      auto x = has_arg ? parse_finite(arg_text) : std::nullopt;
      if (!x) return error(name + " takes a number");
      arg = static_cast<float>(*x);
      break;
    }
    case Params::flag:
      // A missing argument leaves the text empty, which matches neither spelling and ends in the
      // error.
      if (arg_text == "true" || arg_text == "1") arg = true;
      else if (arg_text == "false" || arg_text == "0") arg = false;
      else return error(name + " takes true or false");
      break;
  }

  engine::Component* component = find_target_component(world_, *type, *target, problem);
  if (!component) return error(problem);
  // The handler runs inside the world's guard, whose result tells whether it went through. The
  // label names the call, and on failure the answer points to the log instead of repeating
  // details.
  const bool done = world_.guard(component, "console call " + name, [&] { method->call(component, arg); });
  if (!done) return error(name + " failed (see the log)");
  return ok();
}

Answer Console::get(std::string_view, const Args& args) {
  if (args.size() != 2) return usage_error(args);
  auto resolved = resolve_field(world_, args[1].text);
  if (auto* problem = std::get_if<std::string>(&resolved)) return error(*problem);
  const FieldTarget& t = std::get<FieldTarget>(resolved);
  // The `Instance` shortcut prints the object that carries the instance; when there is no
  // instance, a null object is formatted.
  if (!t.field) return {t.target.text() + " = " + engine::codec::object_text(t.component ? &t.component->game_object() : nullptr)};
  const std::string value =
      t.target.index ? t.field->element_text(t.component, *t.target.index) : t.field->get_text(t.component);
  return {t.target.text() + " = " + value};
}

Answer Console::set(std::string_view line, const Args& args) {
  // There is no upper limit because the value may contain spaces: `set A.b (1, 2, 3)` arrives as
  // five words.
  if (args.size() < 3) return usage_error(args);
  auto resolved = resolve_field(world_, args[1].text);
  if (auto* problem = std::get_if<std::string>(&resolved)) return error(*problem);
  const FieldTarget& t = std::get<FieldTarget>(resolved);
  // The shortcut has no field behind it to write to, so it can be read with `get` and `shown` but
  // not set.
  if (!t.field) return error(t.target.text() + " cannot be set");
  // The value is the rest of the line as typed, so quoted texts and
  // vectors like (1, 2, 3) arrive whole.
  const std::string_view value = rest_of_line(line, args, 2);
  // Both setters give back a problem text, or nothing on success. For a class-wide field the
  // component passed is null.
  auto problem = t.target.index ? t.field->set_element(t.component, *t.target.index, value, &world_)
                                : t.field->set_text(t.component, value, &world_);
  if (problem) return error("cannot set " + t.target.text() + " (" + *problem + ")");
  return ok();
}

Answer Console::shown(std::string_view, const Args& args) {
  if (args.size() != 2) return usage_error(args);
  auto resolved = resolve_field(world_, args[1].text);
  if (auto* problem = std::get_if<std::string>(&resolved)) return error(*problem);
  const FieldTarget& t = std::get<FieldTarget>(resolved);
  engine::GameObject* object = nullptr;
  if (!t.field) {
    object = t.component ? &t.component->game_object() : nullptr;
  } else {
    // Only reference fields lead to an object. A list must be narrowed to one element first, since
    // the answer is a single true or false.
    if (!t.field->is_reference) return error(t.target.text() + " does not refer to a scene object");
    if (t.field->is_list && !t.target.index) return error(t.target.text() + " is a list: ask for one element, as [i]");
    // A single reference is read as element 0; the check above keeps a list without an index from
    // getting here and silently answering for its first element.
    object = t.field->object_at(t.component, t.target.index.value_or(0));
  }
  if (!object) return error(t.target.text() + " is none");
  return {t.target.text() + " shown = " + (object->active_self() ? "true" : "false")};
}

// ---- settings store -------------------------------------------------------

Answer Console::pref(std::string_view, const Args& args) {
  engine::SettingsStore& prefs = world_.prefs();
  // Empty when no subcommand was given. Each branch tests name and word count together, so `pref
  // save now` matches none of them and ends in the usage line.
  const std::string sub = args.size() > 1 ? args[1].text : std::string();
  if (sub == "save" && args.size() == 2) {
    if (!prefs.save()) return error("the settings store could not be saved (see the log)");
    return ok();
  }
  if (sub == "keys" && args.size() == 2) {
    std::string out = "pref keys =";
    for (const std::string& key : prefs.keys()) out += " " + printable_word(key);
    return {out};
  }
  // The word counts guarantee that args[2] exists below, and args[3] too for the two setters.
  if ((sub == "get" && args.size() == 3) || ((sub == "set-int" || sub == "set-float") && args.size() == 4)) {
    const std::string& key = args[2].text;
    if (auto problem = engine::settings_key_problem(key)) return error(*problem);
    const std::string shown_key = printable_word(key);
    if (sub == "get") {
      // The stored type is asked first: it tells a missing key from a stored 0 and picks the
      // matching getter. A case must return for each value type, because code after the switch
      // reads args[3], which `get` does not have.
      switch (prefs.type_of(key)) {
        case engine::SettingsStore::ValueType::integer:
          return {"pref " + shown_key + " = " + std::to_string(prefs.get_int(key)) + " int"};
        case engine::SettingsStore::ValueType::real:
          return {"pref " + shown_key + " = " + format_float(prefs.get_float(key)) + " float"};
        case engine::SettingsStore::ValueType::missing:
          return {"pref " + shown_key + " missing"};
      }
    }
    const std::string& value = args[3].text;
    if (sub == "set-int") {
      const auto n = parse_int32(value);
      if (!n) return error("set-int takes a whole number");
      prefs.set_int(key, *n);
      return ok();
    }
    auto x = parse_finite(value);
    // The size is tested before the cast, since converting a double beyond float's range is
    // undefined. The next test catches the small end: 1e-50 would become 0, and 1e-40, normal as a
    // double, would be subnormal as a float. A plain 0 passes, being zero in both types.
    if (!x || std::abs(*x) > std::numeric_limits<float>::max()) return error("set-float takes a finite number");
    // A value a float cannot hold in kind (a non-zero one stored as 0, or as
    // a subnormal of a few bits) would read back as something else.
    if (std::fpclassify(static_cast<float>(*x)) != std::fpclassify(*x))
      return error("set-float: " + printable_word(value) +
                   (static_cast<float>(*x) == 0.0f ? " would be stored as 0" : " is too small to keep its precision"));
    prefs.set_float(key, static_cast<float>(*x));
    return ok();
  }
  return usage_error(args);
}

// ---- input and application events ----------------------------------------

Answer Console::press(std::string_view, const Args& args) {
  // A quoted empty name counts as a word, so it has to be refused separately.
  if (args.size() != 2 || args[1].text.empty()) return usage_error(args);
  // Advances no time: a script puts `frames` or `wait` between `press` and `release` to let frames
  // pass with the button held.
  world_.input().press(args[1].text);
  return ok();
}

Answer Console::release(std::string_view, const Args& args) {
  if (args.size() != 2 || args[1].text.empty()) return usage_error(args);
  world_.input().release(args[1].text);
  return ok();
}

Answer Console::axis(std::string_view, const Args& args) {
  if (args.size() != 3 || args[1].text.empty()) return usage_error(args);
  auto x = parse_finite(args[2].text);
  if (!x) return error("axis takes a finite number");
  world_.input().set_axis(args[1].text, static_cast<float>(*x));
  return ok();
}

Answer Console::app_event(std::string_view, const Args& args) {
  // A wrong word count leaves this empty, so it falls through to the usage line. `quit` here tells
  // the world to quit; it does not set quit_, so unlike the console's own `quit` it does not by
  // itself end the script.
  const std::string event = args.size() == 2 ? args[1].text : std::string();
  if (event == "pause") world_.set_paused(true);
  else if (event == "resume") world_.set_paused(false);
  else if (event == "focus") world_.set_focused(true);
  else if (event == "unfocus") world_.set_focused(false);
  else if (event == "quit") world_.quit();
  else return usage_error(args);
  return ok();
}

// ---- scenes and objects ---------------------------------------------------

Answer Console::scene(std::string_view, const Args& args) {
  if (args.size() != 1) return usage_error(args);
  return {"scene = " + std::to_string(world_.scenes().active_index())};
}

Answer Console::load(std::string_view, const Args& args) {
  if (args.size() != 2) return usage_error(args);
  const auto index = parse_int32(args[1].text);
  // Text that is no number, a negative index and an unknown scene share one message. The tests run
  // left to right, so has_scene() is asked only about numbers of 0 or more.
  if (!index || *index < 0 || !world_.scenes().has_scene(*index))
    return error("no scene with build index " + args[1].text);
  if (!world_.scenes().load_now(*index)) return error("scene " + args[1].text + " did not load");
  return ok();
}

Answer Console::objects(std::string_view, const Args& args) {
  if (args.size() != 1) return usage_error(args);
  Answer out;
  // A std::function because the lambda calls itself for the children, which needs a named type.
  // Depth sets the indent at two spaces a level, so a grandchild's line starts with four.
  std::function<void(const engine::GameObject&, int)> add = [&](const engine::GameObject& o, int depth) {
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    line += printable_word(o.name()) + (o.active_self() ? " shown" : " hidden");
    std::string parts;
    // Destroyed components are left out. The first name follows a colon and the others a comma, as
    // in "Name shown: A, B"; an object without components gets no colon.
    for (const auto& c : o.components())
      if (!c->destroyed()) parts += (parts.empty() ? ": " : ", ") + c->type_name();
    out.push_back(line + parts);
    // A destroyed child is skipped together with everything below it.
    for (const engine::Transform* child : o.transform().children())
      if (!child->game_object().destroyed()) add(child->game_object(), depth + 1);
  };
  // Starts only at objects without a parent; the others are reached through their parents, so they
  // are not listed a second time at the top level.
  for (const engine::GameObject* o : world_.all_objects())
    if (!o->transform().parent()) add(*o, 0);
  if (out.empty()) out.push_back("no objects");
  return out;
}

// ---- user interface -------------------------------------------------------

namespace {

// The control of type T on the object at `path`, usable as a player would
// use it (shown, enabled and interactable); else sets `problem`.
template <class T>
T* find_control(engine::World& world, const std::string& path, std::string_view kind, std::string& problem) {
  engine::GameObject* object = world.find_object(path);
  if (!object) {
    problem = "no object named " + printable_word(path);
    return nullptr;
  }
  // When the component is missing, the pointer is already null. In the unusable case it is cleared
  // explicitly, so a caller needs to test only the returned pointer.
  T* control = object->get_component<T>();
  if (!control) {
    problem = "object " + printable_word(path) + " has no " + std::string(kind);
  } else if (!control->is_interactable()) {
    problem = "the " + std::string(kind) + " on " + printable_word(path) + " is hidden, disabled or not interactable";
    control = nullptr;
  }
  return control;
}

// Why a player's tap at the centre of the button would not reach it: the
// same hit test as the pointer's (the front-most widget there that takes
// taps, passed on to its nearest button). Nothing when it would. A button
// outside the user interface's layout has no place to tap and is clicked as is.
std::optional<std::string> tap_problem(engine::World& world, engine::Button& button, const std::string& path) {
  const auto* rect = button.game_object().get_component<engine::UiRect>();
  if (!rect) return std::nullopt;
  const engine::Vector2 centre = rect->canvas_box().center();
  // Tested before the pick, so that a button scrolled away gets its own message instead of being
  // called covered or out of sight.
  if (const auto clip = engine::ui_clip(button.game_object()); clip && !clip->contains(centre))
    return "the Button on " + printable_word(path) + " is scrolled out of its list's view";
  engine::GameObject* picked = engine::ui_pick(world, centre);
  // Compares the button that would receive the tap, not the widget that was hit, because the
  // front-most widget may be something inside the button.
  if (engine::ui_tap_target(picked) == &button) return std::nullopt;
  // Past this line `picked` is not null, which the message below relies on for its path.
  if (!picked) return "the Button on " + printable_word(path) + " is out of sight: a tap at its centre reaches nothing";
  return "the Button on " + printable_word(path) + " is covered by " + printable_word(picked->path()) +
         ", which takes a tap at its centre";
}

}  // namespace

Answer Console::click(std::string_view, const Args& args) {
  if (args.size() != 2) return usage_error(args);
  std::string problem;
  auto* button = find_control<engine::Button>(world_, args[1].text, "Button", problem);
  if (!button) return error(problem);
  // A refused tap ends the command before click(), so a script cannot press a button that a player
  // could not reach. `slide` and `toggle` check that the control is usable but make no such hit
  // test.
  if (auto blocked = tap_problem(world_, *button, args[1].text)) return error(*blocked);
  button->click();
  return ok();
}

Answer Console::slide(std::string_view, const Args& args) {
  if (args.size() != 3) return usage_error(args);
  auto value = parse_finite(args[2].text);
  if (!value) return error("slide takes a finite number");
  const std::string& path = args[1].text;
  engine::GameObject* object = world_.find_object(path);
  std::string problem;
  // The scrollbar is taken only when the object has no slider; with both, the slider wins. A
  // missing object, or one with neither control, goes on to the slider lookup, which words the
  // error.
  if (object && !object->get_component<engine::Slider>() && object->get_component<engine::Scrollbar>()) {
    auto* bar = find_control<engine::Scrollbar>(world_, path, "Scrollbar", problem);
    if (!bar) return error(problem);
    bar->set_value(static_cast<float>(*value));
    return ok();
  }
  auto* slider = find_control<engine::Slider>(world_, path, "Slider", problem);
  if (!slider) return error(problem);
  slider->set_value(static_cast<float>(*value));
  return ok();
}

Answer Console::toggle(std::string_view, const Args& args) {
  const std::string state = args.size() == 3 ? args[2].text : std::string();
  // Only the two words count here, not the 1 and 0 that `call` also takes. A wrong word count
  // leaves the state empty and is caught by the same test.
  if (state != "true" && state != "false") return usage_error(args);
  std::string problem;
  auto* toggle = find_control<engine::Toggle>(world_, args[1].text, "Toggle", problem);
  if (!toggle) return error(problem);
  // Sets the given state instead of flipping the current one, so the result does not depend on how
  // the toggle stood before.
  toggle->set_is_on(state == "true");
  return ok();
}

// ---- log, script and help -------------------------------------------------

Answer Console::seed(std::string_view, const Args& args) {
  if (args.size() == 1) return {"seed = " + std::to_string(seed_)};
  if (args.size() != 2) return usage_error(args);
  auto n = parse_integer(args[1].text);
  if (!n || *n < 0) return error("seed takes a whole number of 0 or more");
  seed_ = static_cast<std::uint64_t>(*n);
  // Both must change together: the random source takes the new seed, and seed_ is what a later
  // `seed` prints.
  world_.random().reseed(seed_);
  return ok();
}

Answer Console::log(std::string_view, const Args& args) {
  if (args.size() != 1) return usage_error(args);
  Answer out;
  // Taking the lines uses them up, so a second `log` right after prints only what was written in
  // between. The "log: " prefix also keeps a message that itself starts with "error: " from
  // counting as a failed command.
  for (const engine::LogLine& entry : world_.log().take_new()) {
    // One answer line per text line, so a multi-line message keeps the prefix.
    size_t from = 0;
    // "a\nb" gives "log: a" and "log: b". A text ending in a newline gives a last line with the
    // bare prefix, as does an empty text.
    while (true) {
      const size_t nl = entry.text.find('\n', from);
      out.push_back("log: " + entry.text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
      if (nl == std::string::npos) break;
      from = nl + 1;
    }
  }
  return out;
}

// Without any text this still answers with one empty line.
Answer Console::echo(std::string_view line, const Args& args) { return {std::string(rest_of_line(line, args, 1))}; }

Answer Console::run(std::string_view, const Args& args) {
  if (args.size() != 2) return usage_error(args);
  if (run_depth_ >= max_run_depth) return error("scripts nested deeper than " + std::to_string(max_run_depth));
  std::filesystem::path file = args[1].text;
  // Relative names start from the folder of the script that contains the `run` line, not from that
  // of the outermost script.
  if (file.is_relative() && !script_dir_.empty()) file = script_dir_ / file;
  // The depth limit bounds chains of different files; a file that runs
  // itself, directly or through others, would multiply the work each level.
  for (const std::filesystem::path& running : running_scripts_) {
    // equivalent() compares the files themselves, so another spelling of the same path is caught
    // too. With an error code it reports a missing file as not equal instead of throwing, and the
    // read below then gives the proper message.
    std::error_code ec;
    if (std::filesystem::equivalent(file, running, ec))
      return error(printable_word(args[1].text) + " is already running (a script cannot run itself)");
  }
  // Scripts are ordinary files, read with a bound: a device or a pipe could
  // block the run or feed it without end.
  std::string problem;
  const std::optional<std::string> text = platform::read_outside_file(file, problem, max_script_bytes);
  if (!text) {
    // Matches the reader's message word for word; if that text changes, the error falls through to
    // the general wording below.
    if (problem == "no such file") return error("cannot open the script " + printable_word(args[1].text));
    return error("the script " + printable_word(args[1].text) + " " + problem);
  }
  std::istringstream in(*text);

  // The nested answers are gathered here and become the answer of the `run` command, so they
  // appear only once the nested script has ended.
  std::ostringstream collected;
  const std::filesystem::path outer_dir = script_dir_;
  // Folder, file stack and depth describe the nested script while it runs and are put back
  // afterwards, so the outer script's next `run` resolves and checks against its own state.
  script_dir_ = file.parent_path();
  running_scripts_.push_back(file);
  ++run_depth_;
  // The exit code is not needed: a failure is also an "error: " line in the collected text, which
  // makes the outer script's `run` line count as failed.
  run_script(in, collected, strict_);
  --run_depth_;
  running_scripts_.pop_back();
  script_dir_ = outer_dir;

  Answer out;
  std::istringstream lines(collected.str());
  for (std::string answer; std::getline(lines, answer);) out.push_back(answer);
  return out;
}

Answer Console::quit(std::string_view, const Args& args) {
  if (args.size() != 1) return usage_error(args);
  // Nothing in the console clears this again; run_script() sees it before reading its next line,
  // at each nesting level.
  quit_ = true;
  return {};
}

Answer Console::help(std::string_view, const Args&) {
  Answer out;
  for (const Command& c : commands()) out.push_back(std::string(c.usage) + "  -  " + std::string(c.what));
  // Module commands follow the built-in ones. One registered without a usage text is listed by its
  // bare word.
  for (const auto& [word, info] : engine::console_commands())
    if (!info.usage.empty()) out.push_back(info.usage);
    else out.push_back(word);
  return out;
}

Answer Console::module_command(const Args& args) {
  const std::string& word = args.front().text;
  auto found = engine::console_commands().find(word);
  if (found == engine::console_commands().end())
    return error("unknown command " + printable_word(word) + " (help lists the commands)");
  std::vector<std::string> words;
  // Starts at 1: a module command gets its operands without the command word, unlike the handlers
  // in the table.
  for (size_t i = 1; i < args.size(); ++i) words.push_back(args[i].text);
  const std::string answer = found->second.run(world_, words);
  Answer out;
  // A module command answers with one text, split here into answer lines. An empty text gives no
  // lines, and a final newline adds no empty one. A line starting with "error: " counts as a
  // failure, as it does for built-in commands.
  std::istringstream lines(answer);
  for (std::string l; std::getline(lines, l);) out.push_back(l);
  return out;
}

}  // namespace app
