#pragma once

#include <gtest/gtest.h>

#include "drivers/host/log.h"
#include "drivers/host/module.h"
#include "drivers/host/sysfs.h"
#include "drivers/tests/models/c2_target.h"

extern "C" {
#include "drivers/tests/boards/c2board.h"
}

namespace sysfs = host::sysfs;
using host::Log;
using host::take_log;
using Bytes = std::vector<std::uint8_t>;

constexpr c2board_config kBoard = {.name = "probe", .io = 0x200, .block_size = 512, .blocks = 30};
constexpr int kFlashSize = 512 * 30;

/// A target, the core and the board driver, with no port yet.
struct C2Rig {
  C2Rig() { take_log(); }

  models::C2Target target;
  host::Slot slot{target, {.first_port = kBoard.io, .ports = models::C2Target::kPorts}};
  host::Module core{"core"};
  host::Module board{"c2board"};
};

/// A port that the board driver has tried to register.
class C2Port {
 public:
  explicit C2Port(const C2Rig& rig, const c2board_config& config = kBoard)
      : module_(rig.board),
        error_(module_.function<decltype(c2board_attach)>("c2board_attach")(&config, &board_)) {}
  C2Port(const C2Port&) = delete;
  ~C2Port() { module_.function<decltype(c2board_detach)>("c2board_detach")(board_); }

  int error() const { return error_; }

 private:
  const host::Module& module_;
  c2board* board_ = nullptr;
  int error_;
};

/// The path of a file of the first port.
inline std::string path_of(const std::string& file) { return "c2port/c2port0/" + file; }

/// A file's text, or its error as a number.
inline std::string show(const std::string& file) {
  const auto text = sysfs::read(path_of(file));
  return text ? *text : std::to_string(text.error());
}

inline ssize_t store(const std::string& file, const std::string& text) {
  return sysfs::write(path_of(file), text);
}
