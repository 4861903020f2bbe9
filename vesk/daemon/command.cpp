#include "vesk/daemon/command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>

#include "vesk/base/file.h"
#include "vesk/i18n/messages.h"

namespace vesk::daemon {
namespace {

/// How to start a child that inherits none of the daemon's descriptors or signal settings.
class Spawner {
 public:
  explicit Spawner(int output) {
    posix_spawn_file_actions_init(&files_);
    posix_spawn_file_actions_adddup2(&files_, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&files_, output, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&files_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&files_, STDERR_FILENO + 1);

    sigset_t signals;
    posix_spawnattr_init(&attributes_);
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes_, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes_, &signals);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  Spawner(const Spawner&) = delete;
  Spawner& operator=(const Spawner&) = delete;

  ~Spawner() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&files_);
  }

  Result<pid_t> Spawn(std::string program) const {
    const std::array<char*, 2> arguments{program.data(), nullptr};
    pid_t child = 0;
    const int error =
        posix_spawnp(&child, program.c_str(), &files_, &attributes_, arguments.data(), environ);
    if (error != 0) return SystemError("exec", program, error);
    return child;
  }

 private:
  posix_spawn_file_actions_t files_{};
  posix_spawnattr_t attributes_{};
};

/// How much of the output read so far to pass on: all but a character that the next read ends.
std::size_t wholeCharacters(std::string_view text) {
  // A character has at most 4 bytes, so only the last 3 can begin one that is cut.
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, text.size()); ++back) {
    const int ones = std::countl_one(static_cast<unsigned char>(text[text.size() - back]));
    if (ones == 1) continue;  // Within a character.
    const auto length = static_cast<std::size_t>(ones >= 2 && ones <= 4 ? ones : 1);
    return length > back ? text.size() - back : text.size();
  }
  return text.size();
}

/// Passes on the output as it comes, but never half a character: each piece becomes a log line,
/// which is made valid UTF-8 on its own.
void forward(int pipe, const CommandOutput& output) {
  std::array<char, 32 << 10> buffer{};
  std::size_t kept = 0;
  for (;;) {
    const ssize_t size = TEMP_FAILURE_RETRY(read(pipe, buffer.data() + kept, buffer.size() - kept));
    if (size <= 0) break;
    const std::string_view text(buffer.data(), kept + static_cast<std::size_t>(size));
    const std::size_t whole = wholeCharacters(text);
    if (whole > 0) output(text.substr(0, whole));
    kept = text.size() - whole;
    std::memmove(buffer.data(), buffer.data() + whole, kept);
  }
  if (kept > 0) output({buffer.data(), kept});
}

Result<> waitFor(pid_t child) {
  int status = 0;
  if (TEMP_FAILURE_RETRY(waitpid(child, &status, 0)) < 0) return SystemError(errno);
  if (WIFSIGNALED(status)) return Fail("killed by signal %d", WTERMSIG(status));
  if (WEXITSTATUS(status) != 0) return Fail("exit status %d", WEXITSTATUS(status));
  return {};
}

}  // namespace

Result<> RunCommand(const std::string& program, const CommandOutput& output) {
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_CLOEXEC) != 0) return SystemError(errno);
  const Descriptor reader(ends[0]);
  Descriptor writer(ends[1]);

  const pid_t child = VESK_TRY(Spawner(writer.Get()).Spawn(program));
  writer = Descriptor();
  forward(reader.Get(), output);
  return waitFor(child);
}

}  // namespace vesk::daemon
