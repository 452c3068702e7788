/*
 * Holds the console's transcript and hands typed lines to app::Console. Key events go through see,
 * which separates the press that toggles the window from the text that press produces. While the
 * window is open, draw shows the kept lines and passes an entered one to submit. Whatever is shown
 * goes through add, which bounds the transcript, and log_seen_ marks how far the log has been
 * copied, so collect_log asks just for newer lines.
 */
#include "front/console_window.h"

#include <imgui.h>

#include "platform/engine/world.h"

namespace front {

ConsoleKey::Seen ConsoleKey::see(const SDL_Event& event) {
  if (event.type == SDL_TEXTINPUT && drop_text_) {
    // One text event is swallowed per key press; clearing the flag lets the next character
    // through.
    drop_text_ = false;
    return Seen::typed_by_it;
  }
  if (event.type != SDL_KEYDOWN) return Seen::other;
  // A dead key (^ on some layouts) types nothing now: the next key's text
  // is its own.
  drop_text_ = event.key.keysym.scancode == kConsoleKey;
  if (!drop_text_) return Seen::other;
  return event.key.repeat ? Seen::typed_by_it : Seen::toggle;
}

ConsoleWindow::ConsoleWindow(engine::World& world) : world_(world), console_(world) {
  // Lines written before the window existed are in the log file already.
  log_seen_ = world_.log().written();
}

void ConsoleWindow::add(std::string line) {
  lines_.push_back(std::move(line));
  if (lines_.size() > kMaxLines) lines_.erase(lines_.begin(), lines_.begin() + (lines_.size() - kMaxLines));
  scroll_to_end_ = true;
}

void ConsoleWindow::submit(const std::string& line) {
  // Log lines already waiting go in first, so they stay above a command that did not cause them.
  collect_log();
  add("> " + line);
  for (std::string& answer : console_.execute(line)) add(std::move(answer));
  collect_log();  // what the command logged comes after its answer
}

void ConsoleWindow::collect_log() {
  for (const engine::LogLine& line : world_.log().since(log_seen_)) add("log: " + line.text);
  log_seen_ = world_.log().written();
}

void ConsoleWindow::draw() {
  if (!open_) return;
  ImGui::SetNextWindowPos({20, 20}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({640, 360}, ImGuiCond_FirstUseEver);
  // ImGui needs End even when Begin returns false, as it does for a collapsed window.
  if (!ImGui::Begin("Console", &open_)) {
    ImGui::End();
    return;
  }
  const float input_height = ImGui::GetFrameHeightWithSpacing();
  ImGui::BeginChild("lines", {0, -input_height}, false, ImGuiWindowFlags_HorizontalScrollbar);
  for (const std::string& line : lines_) {
    const bool error = app::Console::is_error(line);
    if (error) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 120, 110, 255));
    ImGui::TextUnformatted(line.c_str());
    if (error) ImGui::PopStyleColor();
  }
  if (scroll_to_end_) ImGui::SetScrollHereY(1.0f);
  scroll_to_end_ = false;
  ImGui::EndChild();

  if (focus_input_) ImGui::SetKeyboardFocusHere();
  focus_input_ = false;
  ImGui::PushItemWidth(-1);
  if (ImGui::InputText("##command", input_, sizeof input_, ImGuiInputTextFlags_EnterReturnsTrue)) {
    const std::string line = input_;
    input_[0] = '\0';
    if (!line.empty()) submit(line);
    // The offset -1 means the item just submitted, the input line, which Enter has deactivated.
    ImGui::SetKeyboardFocusHere(-1);  // keep typing
  }
  ImGui::PopItemWidth();
  ImGui::End();
}

}  // namespace front
