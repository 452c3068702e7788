// Writes the game's sound clips (data/sounds/*.wav) by synthesis: every clip
// is a few oscillators, noise and envelopes, so the repository holds no
// recordings and the same program always writes the same bytes.
//   make_sounds OUTPUT_FOLDER
// The clips are committed; run this again only after changing a recipe.
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;  // samples per second, mono, 16 bit
constexpr float kPi = 3.14159265f;

// A small deterministic noise source (xorshift), so runs write equal files.
struct Noise {
  std::uint32_t state = 0x12345678u;
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

using Signal = std::function<float(float t, Noise& noise)>;  // t in seconds from the start

float decay(float t, float per_second) { return std::exp(-t * per_second); }
float tone(float t, float hz) { return std::sin(2 * kPi * hz * t); }
float square(float t, float hz) { return tone(t, hz) >= 0 ? 1.0f : -1.0f; }

// A gunshot: a noise burst with a low thump; `body` is the thump's pitch and
// `tail` how fast the burst dies (higher is shorter).
Signal shot(float body, float tail) {
  return [=](float t, Noise& n) { return 0.8f * n.next() * decay(t, tail) + 0.6f * tone(t, body) * decay(t, 18); };
}

// Notes played one after another, `step` seconds each, with a soft attack.
Signal melody(std::vector<float> notes, float step, bool squared) {
  return [=](float t, Noise&) {
    const size_t i = std::min(notes.size() - 1, static_cast<size_t>(t / step));
    const float local = t - static_cast<float>(i) * step;
    const float env = std::min(1.0f, local * 60) * decay(local, 3);
    const float hz = notes[i];
    return env * (squared ? 0.4f * square(t, hz) : tone(t, hz) * 0.7f + 0.2f * tone(t, 2 * hz));
  };
}

// A looping bed of a slow chord; the length is a whole number of beats, so
// the loop point does not click.
Signal music(float root) {
  return [=](float t, Noise&) {
    const float bar = std::fmod(t, 2.0f);
    const float pulse = 0.6f + 0.4f * decay(std::fmod(t, 0.5f), 6);
    const float shift = bar < 1.0f ? 1.0f : 1.2f;
    return pulse * 0.25f * (tone(t, root * shift) + tone(t, root * shift * 1.5f) + 0.5f * tone(t, root * 2));
  };
}

struct Clip {
  const char* name;
  float seconds;
  Signal signal;
};

std::vector<Clip> clips() {
  const float C = 261.6f, E = 329.6f, G = 392.0f, A = 440.0f, D = 293.7f;
  return {
      // the player's weapons, shot_N for inventory slot N
      {"shot_0", 0.9f, shot(70, 7)},
      {"shot_1", 0.5f, shot(110, 12)},
      {"shot_2", 0.35f, shot(160, 18)},
      {"shot_3", 0.25f, shot(180, 25)},
      {"shot_4", 0.8f, shot(60, 6)},
      {"shot_5", 0.7f, shot(50, 5)},
      {"shot_enemy", 0.4f, shot(130, 14)},
      {"weapon_empty", 0.08f, [](float t, Noise&) { return square(t, 1800) * decay(t, 80) * 0.5f; }},
      {"weapon_reload", 0.5f,
       [](float t, Noise& n) {
         const float a = n.next() * decay(t, 60), b = t > 0.3f ? n.next() * decay(t - 0.3f, 50) : 0;
         return 0.6f * (a + b);
       }},
      {"footstep", 0.15f, [](float t, Noise& n) { return n.next() * decay(t, 35) * 0.5f + tone(t, 80) * decay(t, 30) * 0.4f; }},
      {"explosion", 1.6f,
       [](float t, Noise& n) { return 0.9f * n.next() * decay(t, 2.5f) * (0.6f + 0.4f * tone(t, 40)); }},
      {"enemy_alert", 0.5f, [](float t, Noise&) { return 0.5f * tone(t, 600 + 600 * t) * decay(t, 3); }},
      {"enemy_taunt", 0.7f, [](float t, Noise&) { return 0.5f * square(t, 150 + 40 * tone(t, 6)) * decay(t, 3); }},
      {"soldier_die", 0.6f, [](float t, Noise&) { return 0.5f * tone(t, 300 - 300 * t) * decay(t, 4); }},
      {"player_pain", 0.3f, [](float t, Noise&) { return 0.5f * tone(t, 220 - 200 * t) * decay(t, 8); }},
      {"player_drown", 1.2f,
       [](float t, Noise& n) { return 0.4f * tone(t, 180 + 60 * tone(t, 9)) * decay(t, 2) + 0.1f * n.next() * decay(t, 3); }},
      {"player_die", 1.0f, [](float t, Noise&) { return 0.5f * tone(t, 200 - 150 * t) * decay(t, 2); }},
      {"mission_cleared", 1.2f, melody({C, E, G, 2 * C}, 0.3f, false)},
      {"mission_failed", 1.2f, melody({G, E, D, C}, 0.3f, false)},
      {"claim", 0.6f, melody({G, 2 * C, 2 * E}, 0.2f, true)},
      {"button_click", 0.05f, [](float t, Noise&) { return square(t, 1200) * decay(t, 120) * 0.4f; }},
      {"level_button", 0.12f, [](float t, Noise&) { return tone(t, 880) * decay(t, 40) * 0.6f; }},
      {"cutscene_intro", 2.0f, melody({A / 2, C, E, A}, 0.5f, false)},
      {"cutscene_sting", 1.0f, melody({D, A}, 0.5f, false)},
      {"menu_music", 4.0f, music(C / 2)},
      {"mission_music", 4.0f, music(A / 2)},
  };
}

void put16(std::ofstream& out, std::uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
  out.write(b, 2);
}
void put32(std::ofstream& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xffff));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

bool write_wav(const std::filesystem::path& file, const std::vector<std::int16_t>& samples) {
  std::ofstream out(file, std::ios::binary);
  if (!out) return false;
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  put32(out, 36 + data_bytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, kRate);
  put32(out, kRate * 2);
  put16(out, 2);
  put16(out, 16);
  out.write("data", 4);
  put32(out, data_bytes);
  for (std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sounds OUTPUT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const Clip& clip : clips()) {
    Noise noise;
    const int count = static_cast<int>(clip.seconds * kRate);
    std::vector<std::int16_t> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const float t = static_cast<float>(i) / kRate;
      // 5 ms fades at both ends keep the clip free of clicks.
      const float fade = std::min({1.0f, t / 0.005f, (clip.seconds - t) / 0.005f});
      const float v = std::clamp(clip.signal(t, noise) * fade, -1.0f, 1.0f);
      samples[static_cast<size_t>(i)] = static_cast<std::int16_t>(std::lround(v * 30000));
    }
    const std::filesystem::path file = folder / (std::string(clip.name) + ".wav");
    if (!write_wav(file, samples)) {
      std::fprintf(stderr, "make_sounds: cannot write %s\n", file.string().c_str());
      return 1;
    }
  }
  return 0;
}
