// Kills a writing process at many moments and checks the file always holds
// one whole state: never a mix of two writes, never a broken file.

#include <cerrno>
#include <random>

#include "store_test_support.h"

namespace {

using engine::SettingsStore;
namespace fs = std::filesystem;

std::string key_of(int k) { return "key" + std::to_string(k); }

// State i: keys 0..i all hold i. Each state is flushed, every fifth saved;
// the state number is reported on `report_fd` once it is written.
[[noreturn]] void write_states_forever(const fs::path& file, int report_fd) {
  auto store = SettingsStore::open(file, {});
  for (int i = 0;; ++i) {
    for (int k = 0; k <= i; ++k) store->set_int(key_of(k), i);
    const bool written = i % 5 == 4 ? store->save() : store->flush();
    if (!written) _exit(2);
    if (write(report_fd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(3);
  }
}

bool read_report(int fd, int& state) { return read(fd, &state, sizeof state) == static_cast<ssize_t>(sizeof state); }

// The state the store holds, or -1 when empty; fails the test on a mix.
int recovered_state(const SettingsStore& store) {
  const auto keys = store.keys();
  if (keys.empty()) return -1;
  const int state = store.get_int(key_of(0), -1);
  EXPECT_GE(state, 0);
  EXPECT_EQ(keys.size(), static_cast<std::size_t>(state + 1)) << "keys of more than one state";
  int mismatched = 0;
  for (int k = 0; k <= state; ++k) mismatched += store.get_int(key_of(k), -1) != state ? 1 : 0;
  EXPECT_EQ(mismatched, 0) << "keys not holding state " << state;
  return state;
}

TEST(SettingsStoreKill, KilledWriterLeavesExactlyOneWholeState) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> target_state(0, 250);
  std::uniform_int_distribution<int> extra_delay_us(0, 3000);
  for (int run = 0; run < 6; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const int target = target_state(random);
    const int delay_us = extra_delay_us(random);
    store_test::StoreInFolder at;
    const fs::path file = at.file();

    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipe_fds[0]);
      write_states_forever(file, pipe_fds[1]);
    }
    close(pipe_fds[1]);

    int acknowledged = -1;
    int state = 0;
    while (acknowledged < target && read_report(pipe_fds[0], state)) acknowledged = state;
    usleep(static_cast<useconds_t>(delay_us));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped on its own, status " << status;
    while (read_report(pipe_fds[0], state)) acknowledged = state;
    close(pipe_fds[0]);
    ASSERT_GE(acknowledged, target);

    auto store = at.open_store();
    const int recovered = recovered_state(*store);
    // Everything reported as written is there; at most one more state
    // was committed before the report could be sent.
    EXPECT_GE(recovered, acknowledged);
    EXPECT_LE(recovered, acknowledged + 1);
    EXPECT_TRUE(at.log.lines.empty()) << at.log.lines.front();
  }
}

}  // namespace
