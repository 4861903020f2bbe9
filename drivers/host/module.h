#pragma once

#include <map>
#include <memory>
#include <string>

#include "drivers/host/memory.h"

namespace host {

/// A module, loaded afresh (with its static data as compiled) for the life of this object.
/// Modules must go in the reverse order of their coming. It is a fault if one leaves anything
/// behind, at unloading or after a failed start.
class Module {
 public:
  using Parameters = std::map<std::string, int>;

  explicit Module(const std::string& name, const Parameters& parameters = {});
  ~Module();

  /// What the module's start returned: 0, or the negative error for which it is not running.
  int error() const { return error_; }

  /// The text of a `MODULE_*` line, such as "alias" or "description".
  std::string info(const std::string& key) const;

  /// An exported function.
  template <typename Function>
  Function* function(const std::string& name) const {
    return reinterpret_cast<Function*>(symbol(name));
  }

 private:
  struct Close {
    void operator()(void* handle) const;
  };

  void* symbol(const std::string& name) const;

  LeakCheck leaks_;
  std::unique_ptr<void, Close> handle_;
  int error_ = 0;
};

}  // namespace host
