// zfs-sim: the simulator's controls, for shell fixtures and Python tests.

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "testing/zfs-sim/simulator.h"

namespace zfs_sim {
namespace {

/// A command's arguments: the words that it requires, then any others.
struct Call {
  Simulator& sim;
  std::vector<std::string> words;
  std::size_t required;

  const std::string& operator[](std::size_t index) const { return words.at(index); }
  std::int64_t number(std::size_t index) const { return std::stoll(words.at(index)); }
  std::vector<std::string> rest() const { return {words.begin() + required, words.end()}; }
  std::string optional() const { return words.size() > required ? words[required] : ""; }

  /// The other words, which read KEY=VALUE.
  Properties pairs() const {
    Properties pairs;
    for (const auto& word : rest()) {
      const auto equals = word.find('=');
      if (equals == std::string::npos) throw std::invalid_argument("not KEY=VALUE: " + word);
      pairs[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return pairs;
  }

  void for_each_pair(auto setter) const {
    for (const auto& [key, value] : pairs()) (sim.*setter)(words[0], key, value);
  }
};

std::optional<Request> request_kind(const std::string& name) {
  if (name.empty()) return {};
  const auto* found = std::ranges::find(kRequestNames, name);
  if (found == kRequestNames.end()) throw std::invalid_argument("no such kind of request: " + name);
  return static_cast<Request>(found - kRequestNames.begin());
}

Trigger trigger(const Call& c) {
  auto filter = c.pairs();
  return {.nth = static_cast<std::uint64_t>(c.number(0)),
          .kind = request_kind(filter["kind"]),
          .name = filter["name"],
          .and_later = filter["later"] == "yes"};
}

void fail(const Call& c) {
  const auto error = c.pairs()["errno"];
  c.sim.fail(trigger(c), error.empty() ? EIO : std::stoi(error));
}

void get(const Call& c) {
  const auto [value, source] = c.sim.get(c[0], c[1]);
  std::cout << value << '\t' << source << '\n';
}

void list(const Call& c) {
  for (const auto& name : c.sim.list()) std::cout << name << '\n';
}

struct Command {
  std::string_view name;
  std::string_view arguments;
  std::size_t required;
  void (*run)(const Call&);
};

using C = const Call&;
constexpr Command kCommands[] = {
    {"reset", "", 0, [](C c) { c.sim = Simulator(); }},
    {"create", "NAME [PROP=VALUE...]", 1, [](C c) { c.sim.create(c[0], c.pairs()); }},
    {"create-volume", "NAME", 1, [](C c) { c.sim.create_volume(c[0]); }},
    {"snapshot", "NAME@SNAP [PROP=VALUE...]", 1, [](C c) { c.sim.snapshot(c[0], c.pairs()); }},
    {"clone", "NAME@SNAP NAME [PROP=VALUE...]", 2, [](C c) { c.sim.clone(c[0], c[1], c.pairs()); }},
    {"promote", "NAME", 1, [](C c) { c.sim.promote(c[0]); }},
    {"destroy", "NAME", 1, [](C c) { c.sim.destroy(c[0]); }},
    {"save-state", "NAME SNAP", 2, [](C c) { c.sim.save_state(c[0], c[1]); }},
    {"seed", "COUNT NAME...", 1, [](C c) { c.sim.seed_states(c.rest(), std::stoi(c[0])); }},
    {"set", "NAME PROP=VALUE...", 1, [](C c) { c.for_each_pair(&Simulator::set); }},
    {"receive", "NAME PROP=VALUE...", 1, [](C c) { c.for_each_pair(&Simulator::receive); }},
    {"inherit", "NAME PROP", 2, [](C c) { c.sim.inherit(c[0], c[1]); }},
    {"set-pool", "POOL capacity=N|altroot=DIR|health=FAULTED", 1,
     [](C c) { c.for_each_pair(&Simulator::set_pool); }},
    {"set-clock", "SECONDS", 1, [](C c) { c.sim.set_clock(c.number(0)); }},
    {"set-creation", "NAME SECONDS", 2, [](C c) { c.sim.set_creation(c[0], c.number(1)); }},
    {"mount", "NAME [DIR]", 1, [](C c) { c.sim.mount(c[0], c.optional()); }},
    {"mount-with-files", "NAME [DIR]", 1, [](C c) { c.sim.mount_with_files(c[0], c.optional()); }},
    {"unmount", "NAME", 1, [](C c) { c.sim.unmount(c[0]); }},
    {"hold", "NAME@SNAP", 1, [](C c) { c.sim.hold(c[0]); }},
    {"release", "NAME@SNAP", 1, [](C c) { c.sim.hold(c[0], false); }},
    {"list", "", 0, list},
    {"get", "NAME PROP", 2, get},
    {"dump", "", 0, [](C c) { std::cout << c.sim.dump(); }},
    {"requests", "[KIND]", 0,
     [](C c) { std::cout << c.sim.requests(request_kind(c.optional())) << '\n'; }},
    {"reset-requests", "", 0, [](C c) { c.sim.reset_requests(); }},
    {"fail", "NTH [FILTER...] [errno=N]", 1, fail},
    {"delay", "NTH MILLISECONDS [FILTER...]", 2,
     [](C c) { c.sim.delay(trigger(c), std::chrono::milliseconds(c.number(1))); }},
    {"pause", "NTH [FILTER...]", 1, [](C c) { c.sim.pause(trigger(c)); }},
    {"fired", "", 0, [](C c) { std::cout << (c.sim.fault_fired() ? "yes\n" : "no\n"); }},
    {"wait", "", 0, [](C c) { c.sim.wait_for_fault(); }},
    {"clear", "", 0, [](C c) { c.sim.clear_fault(); }},
};

void print_usage() {
  std::cerr << "usage: zfs-sim COMMAND, or zfs-sim - for one command a line on standard input\n\n";
  for (const auto& command : kCommands) {
    std::cerr << "  " << std::left << std::setw(18) << command.name << command.arguments << '\n';
  }
  std::cerr << "\nFILTER: kind=KIND, name=NAME, later=yes\nKIND:";
  for (const auto name : kRequestNames) std::cerr << ' ' << name;
  std::cerr << '\n';
}

void run(const std::vector<std::string>& words) {
  const auto* command = std::ranges::find(kCommands, words.front(), &Command::name);
  if (command == std::end(kCommands)) throw std::invalid_argument("no such command: " + words[0]);
  if (words.size() <= command->required) {
    throw std::invalid_argument(words[0] + " needs " + std::string(command->arguments));
  }
  Simulator sim(Simulator::Start::kAsItIs);
  command->run({sim, {words.begin() + 1, words.end()}, command->required});
}

void run_script(std::istream& script) {
  for (std::string line; std::getline(script, line);) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> std::quoted(word);) words.push_back(word);
    if (!words.empty() && !words[0].starts_with('#')) run(words);
  }
}

}  // namespace
}  // namespace zfs_sim

int main(int argc, char** argv) try {
  const std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty() || words[0] == "--help") {
    zfs_sim::print_usage();
    return 2;
  }
  if (words[0] == "-") {
    zfs_sim::run_script(std::cin);
  } else {
    zfs_sim::run(words);
  }
} catch (const std::exception& error) {
  std::cerr << "zfs-sim: " << error.what() << '\n';
  return 1;
}
