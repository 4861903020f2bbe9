/*
 * Plays the part of the computer under the model: it builds the pools, switches roots, mounts
 * datasets and moves time. Tests change the simulator through it, and each power-on throws the old
 * model away and scans a new one from the kernel command line and options kept here.
 */
#include "vesk/tests/machines/installation.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "vesk/log/level.h"

namespace vesk::machines {

Installation::Installation() {
  log::SetLevel(log::Level::kPanic);
  setenv("TZ", "UTC0", 1);
  tzset();
  options_.time = clock_;
  // Boots are stamped by the real clock, so ours starts near it: at ten the next morning.
  clock_->now = midnightOf(TimeAdapter().Now());
  // Going through wait also sets the simulator's clock, which must agree with the model's.
  wait(kDay + 10 * kHour);

  sim.create("rpool", {{"mountpoint", "/"}, {"canmount", "off"}});
  for (const char* name : {"rpool/ROOT", "bpool", "bpool/BOOT"}) {
    sim.create(name, {{"mountpoint", "none"}, {"canmount", "off"}});
  }
  install("os_a");
}

std::string Installation::install(const std::string& name) {
  const std::string root = "rpool/ROOT/" + name;
  // The children set no mountpoint and inherit theirs, /var and /var/log, from the root.
  sim.create(root, {{"mountpoint", "/"}, {zfs::kBootfsProp, "yes"}});
  sim.create(root + "/var");
  sim.create(root + "/var/log");
  sim.create("bpool/BOOT/" + name, {{"mountpoint", "/boot"}});
  return root;
}

void Installation::configure(const std::string& yaml) {
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // read, and a second call replaces the first text.
  std::ofstream(kConfigPath) << yaml;
  options_.configPath = kConfigPath;
}

void Installation::powerOn(const std::string& root, const std::string& flags,
                           const std::string& clone) {
  machines.reset();
  std::vector<std::pair<std::string, std::string>> mounted;
  for (const auto& name : sim.list()) {
    if (sim.get(name, "mounted").value == "yes") {
      mounted.emplace_back(sim.get(name, "mountpoint").value, name);
    }
  }
  // Descending order unmounts /var/log before /var and / last, as a directory must be free of
  // inner mounts first.
  std::ranges::sort(mounted, std::greater());
  for (const auto& [directory, name] : mounted) sim.unmount(name);

  if (root.contains('@')) {
    sim.clone(root, "rpool/ROOT/" + clone,
              {{"mountpoint", "/"}, {"canmount", "noauto"}, {zfs::kBootfsProp, "yes"}});
  }
  sim.mount(root.contains('@') ? "rpool/ROOT/" + clone : root);
  // The command line keeps the snapshot's name, not the clone's, so the model has to work out
  // which clone is running.
  cmdline_ = "BOOT_IMAGE=/vmlinuz-6.1 root=ZFS=" + root + " " + flags;
  machines = scan();
}

void Installation::mountAll() {
  for (const auto& name : sim.list()) {
    if (!name.contains('@') && sim.get(name, "canmount").value == "on" &&
        sim.get(name, "mounted").value == "no") {
      sim.mount(name);
    }
  }
  // The mounts were made beneath the model, which would otherwise still hold the old mounted
  // flags.
  must(machines->Refresh({}));
}

void Installation::boot(const std::string& root, const std::string& flags,
                        const std::string& clone) {
  powerOn(root, flags, clone);
  // Must come before mountAll, which goes by the canmount values it finds at that moment.
  must(machines->EnsureBoot({}));
  mountAll();
}

std::string Installation::addUser(const std::string& user) {
  std::filesystem::create_directories("/home/" + user);
  must(machines->CreateUserData({}, user, "/home/" + user));
  return model().current->Users.at(user)->ID;
}

Machines Installation::scan() const { return must(Machines::New({}, cmdline_, options_)); }

void Installation::wait(std::int64_t seconds) {
  clock_->now += std::chrono::seconds(seconds);
  sim.set_clock(now());
}

std::string Installation::tags(const std::string& dataset) const {
  return sim.get(dataset, zfs::kBootfsDatasetsProp).value;
}

}  // namespace vesk::machines
