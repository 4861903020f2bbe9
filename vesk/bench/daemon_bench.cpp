// What the daemon, its protocol and the client add to the work itself.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/bench/bench.h"
#include "vesk/base/format.h"
#include "vesk/daemon/server.h"
#include "vesk/log/level.h"

namespace vesk {
namespace {

/// A state of the sandbox's machine is seven snapshots.
constexpr int kStatesFor50000Datasets = 50'000 / 7;

/// Runs a command with no shell in between, and throws its output away.
void run(std::vector<std::string> words) {
  // execvp wants mutable strings and a null at the end. The pointers refer to the buffers in
  // `words`, which must not change before the exec.
  std::vector<char*> arguments;
  for (auto& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
    execvp(arguments[0], arguments.data());
    // Reached only if execvp failed. _exit skips the exit handlers and stdio buffers inherited
    // from the parent, and 127 makes the parent stop with Fatal.
    _exit(127);
  }
  int status = -1;
  waitpid(child, &status, 0);
  // This is the raw wait status, so a non-zero exit code and death by a signal both count as
  // failure.
  if (status != 0) Fatal(Sprintf("%v failed", words));
}

double secondsToRun(const std::vector<std::string>& words, int repetitions) {
  return bench::seconds(Sprintf("%v", words), [&] { run(words); }, {.repetitions = repetitions});
}

double residentMiBOfDaemon() {
  const std::string pid = ReadFile("/run/veskd.pid").value();
  const std::string status = ReadFile(Sprintf("/proc/%s/status", pid)).value();
  constexpr std::string_view kLabel = "VmRSS:";
  // The kernel gives the value in kB. stod skips the blanks before it and stops at the unit, so
  // "VmRSS:  20480 kB" gives 20.
  return std::stod(status.substr(status.find(kLabel) + kLabel.size())) / 1024;
}

void measureSmallPool() {
  run({"vesk-machine", "install", "20"});
  const double list = secondsToRun({"veskctl", "list"}, 50);
  const double help = secondsToRun({"veskctl", "--help"}, 50);
  // Both commands start a client process, so the ratio sets the cost of a list against that of the
  // start.
  bench::report("vesk: veskctl list / veskctl --help", list / help, 3);
  bench::report("vesk: memory of an idle daemon, 20 states", residentMiBOfDaemon(), 30, "MiB");
}

void measureLargePool() {
  // 50,000 / 7 rounds down to 7,142 states, which are 49,994 snapshots.
  run({"vesk-machine", "install", std::to_string(kStatesFor50000Datasets)});
  auto machines = daemon::LoadMachines().value();
  const double direct = bench::seconds("refresh", [&] { machines.Refresh({}).value(); });
  const double served = secondsToRun({"veskctl", "service", "refresh"}, 5);
  bench::report("vesk: veskctl service refresh / in-process, 50,000 datasets", served / direct,
                1.5);
}

}  // namespace
}  // namespace vesk

int main() {
  // measureLargePool refreshes inside this process, where the debug lines of a scan would be timed
  // along with the work.
  vesk::log::SetLevel(vesk::log::Level::kWarning);
  vesk::measureSmallPool();
  vesk::measureLargePool();
}
