#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "testing/zfs-sim/simulator.h"
#include "vesk/machines/machines.h"

namespace vesk::machines {

inline constexpr std::int64_t kHour = 3600;
inline constexpr std::int64_t kDay = 24 * kHour;

/// A computer with simulated pools beneath the real libzfs: it can be installed and booted, and its
/// time passes only when it is told to. It needs the sandbox.
class Installation {
 public:
  static constexpr const char* kConfigPath = "/tmp/vesk.conf";

  /// Installs rpool/ROOT/os_a, with the default configuration. Nothing runs yet.
  Installation();

  /// A root with var and var/log, and a boot dataset. Returns the root's name.
  std::string install(const std::string& name);

  /// Takes effect at the next start.
  void configure(const std::string& yaml);

  /// What happens before veskd runs: everything is unmounted and the root mounted, after cloning it
  /// to rpool/ROOT/`clone` if it is a snapshot. Then it starts the model.
  void powerOn(const std::string& root, const std::string& flags = "",
               const std::string& clone = "");

  /// Mounts what mounts by itself, as the boot does once it has been prepared.
  void mountAll();

  /// Powers on, prepares the boot and mounts. It does not commit.
  void boot(const std::string& root, const std::string& flags = "", const std::string& clone = "");

  /// Makes the directory and the dataset, and returns the dataset's name.
  std::string addUser(const std::string& user);

  /// A second model, from a scan of its own.
  Machines scan() const;

  void wait(std::int64_t seconds);
  std::int64_t now() const { return unixSeconds(clock_->now); }

  const Model& model() const { return machines->model(); }
  std::string tags(const std::string& dataset) const;

  zfs_sim::Simulator sim;
  std::optional<Machines> machines;

 private:
  struct Clock : Nower {
    Time Now() const override { return now; }
    Time now;
  };

  std::shared_ptr<Clock> clock_ = std::make_shared<Clock>();
  Options options_;
  std::string cmdline_;
};

/// The value of a step that the test relies on. A failure throws, and so ends the test.
template <class T>
T must(Result<T> result) {
  if (!result) throw std::runtime_error(result.error().Message());
  return *std::move(result);
}

}  // namespace vesk::machines
