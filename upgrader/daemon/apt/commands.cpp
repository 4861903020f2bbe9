/*
 * Builds apt command lines, waits for each to end, and reads package names from its output. The
 * simulations change nothing: they only parse the lines that begin with "Inst" or "Remv". When apt
 * refuses to simulate an install, the lists stay as they were, while a failure of the other
 * commands is thrown with apt's own words. Two functions take the runner as a parameter; the
 * others call `common::run_command` directly.
 */
#include "upgrader/daemon/apt/commands.h"

#include <optional>

#include "upgrader/common/error.h"
#include "upgrader/daemon/pattern.h"
#include "upgrader/daemon/text.h"

namespace upgrader::daemon::apt {
namespace {

struct SimulatedInstall {
  std::string name;
  bool is_upgrade = false;
};

// "Inst foo [1.0] (1.1)" gives foo as an upgrade. "Inst bar (2.0)" has no bracket after the name,
// so the second group is empty and bar counts as a new install. Other lines give nothing.
std::optional<SimulatedInstall> parse_dependency_line(const std::string& line) {
  // An upgrade shows the installed version in square brackets.
  static const Pattern kPattern(R"(^Inst ([a-z0-9+.-]+) (\[[a-zA-Z0-9:.+~-]*\])?)");
  const auto groups = kPattern.match(line);
  if (!groups) return std::nullopt;
  return SimulatedInstall{(*groups)[1], !(*groups)[2].empty()};
}

// "Remv foo [1.0]" gives "foo". The space at the pattern's end makes sure that the name was read
// whole.
std::optional<std::string> parse_autoremove_line(const std::string& line) {
  static const Pattern kPattern("^Remv ([a-z0-9+.-]+) ");
  const auto groups = kPattern.match(line);
  if (!groups) return std::nullopt;
  return (*groups)[1];
}

std::vector<SimulatedInstall> simulate_install_with_recommends(const PackageNames& packages,
                                                               const CommandRunner& run) {
  // After "--", no name can be taken for an option.
  std::vector<std::string> command = {"apt-get",    "-o",      "APT::Install-Recommends=yes",
                                      "--simulate", "install", "--"};
  command.insert(command.end(), packages.names().begin(), packages.names().end());
  const auto result = run(command);
  // An empty result leaves the caller's lists unchanged.
  if (!result.succeeded) return {};

  std::vector<SimulatedInstall> installs;
  for (const auto& line : split_lines(result.output)) {
    if (auto install = parse_dependency_line(line)) installs.push_back(std::move(*install));
  }
  return installs;
}

/// apt's first line that says what went wrong, or all it said.
std::string cause_of(const common::CommandResult& result) {
  // The error stream is searched first, so its "E: " line wins over one in the output. "E: Broken
  // packages" gives "Broken packages".
  for (const auto* said : {&result.errors, &result.output}) {
    for (const auto& line : split_lines(*said)) {
      if (line.starts_with("E: ")) return std::string(trim(std::string_view(line).substr(3)));
    }
  }
  const auto said = result.errors + "\n" + result.output;
  const auto all = trim(said);
  return all.empty() ? "apt said nothing of why" : std::string(all);
}

// The option decides whether anything changes: "--simulate" only lists, while "-y" removes without
// a question, which nobody could answer here. `failure` is the text put before apt's cause.
std::string run_autoremove(const std::string& option, const std::string& failure) {
  auto result = common::run_command({"apt", "autoremove", option});
  if (!result.succeeded) throw common::io_error(G_IO_ERROR_FAILED, failure + cause_of(result));
  return std::move(result.output);
}

}  // namespace

CommitPackagesList packages_list_with_recommends(CommitPackagesList packages,
                                                 const PackageNames& blacklist,
                                                 const CommandRunner& run) {
  // Installs and upgrades go into one request, so that apt resolves them together.
  auto wanted = packages.install;
  wanted.add(packages.upgrade.names());
  if (wanted.names().empty()) return packages;

  for (const auto& [name, is_upgrade] : simulate_install_with_recommends(wanted, run)) {
    // The blacklist holds back only what apt brings along: a name that the caller asked for passes
    // even when it is blacklisted.
    if (blacklist.contains(name) && !wanted.contains(name)) continue;
    (is_upgrade ? packages.upgrade : packages.install).add(name);
  }
  return packages;
}

std::vector<std::string> simulate_autoremove() {
  const auto output = run_autoremove("--simulate", "Simulate Apt AutoRemove Failed, Error: ");
  std::vector<std::string> names;
  for (const auto& line : split_lines(output)) {
    if (auto name = parse_autoremove_line(line)) names.push_back(std::move(*name));
  }
  return names;
}

void check_package_system(const CommandRunner& run) {
  const auto result = run({"apt-get", "--quiet", "check"});
  if (result.succeeded) return;
  // apt says why in lines that begin with "E: ". The first is the cause; those after it repeat it.
  for (const auto& line : split_lines(result.errors)) {
    if (line.starts_with("E: ")) {
      throw common::io_error(G_IO_ERROR_FAILED,
                             std::string(trim(std::string_view(line).substr(3))));
    }
  }
  // Reached when no line begins with "E: ", so the whole error text is quoted.
  throw common::io_error(G_IO_ERROR_FAILED,
                         "apt-get check failed: " + std::string(trim(result.errors)));
}

void autoremove() { run_autoremove("-y", "Apt AutoRemove Failed, Error: "); }

std::vector<std::string> automatic_of(const std::vector<std::string>& packages) {
  // Without names, `apt-mark showauto` would list all automatic packages of the system, not none.
  if (packages.empty()) return {};
  std::vector<std::string> command = {"apt-mark", "showauto", "--"};
  command.insert(command.end(), packages.begin(), packages.end());
  const auto result = common::run_command(command);
  if (!result.succeeded) {
    throw common::io_error(G_IO_ERROR_FAILED,
                           "The automatic marks could not be read: " + cause_of(result));
  }
  // apt-mark prints one name a line.
  return split_lines(result.output);
}

void mark_automatic(const std::vector<std::string>& packages) {
  // With nothing to mark, no command is run and the call succeeds.
  if (packages.empty()) return;
  std::vector<std::string> command = {"apt-mark", "auto", "--"};
  command.insert(command.end(), packages.begin(), packages.end());
  const auto result = common::run_command(command);
  if (!result.succeeded) {
    const std::string cause(trim(result.errors));
    throw common::io_error(G_IO_ERROR_FAILED,
                           "The old release's packages could not be marked for removal: " + cause);
  }
}

}  // namespace upgrader::daemon::apt
