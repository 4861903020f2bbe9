/*
 * Loads a module from a shared object, sets its parameters, runs its start function, and at the
 * end runs its exit function and checks for leaks. Parameters are written before the start, which
 * may read them. After a failed start the leak check comes at once and the exit function is not
 * run.
 */
#include "drivers/host/module.h"

#include <dlfcn.h>

#include "drivers/host/context.h"
#include "drivers/host/fault.h"

namespace host {
namespace {

void* open_afresh(const std::string& name) {
  const std::string path = MODULE_FOLDER "/" + name + ".so";
  // RTLD_NOLOAD yields a handle only if the object is already in memory, where its static data
  // would keep old values.
  require(!dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), name + " is already loaded");

  // As in a kernel, a module links at once, to the exports of those loaded before it.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!handle) fault(dlerror());
  return handle;
}

}  // namespace

Module::Module(const std::string& name, const Parameters& parameters) : handle_(open_afresh(name)) {
  for (const auto& [parameter, value] : parameters) {
    **static_cast<int* const*>(symbol("host_param_" + parameter)) = value;
  }
  const ModuleCall call;
  // The symbol is a variable that holds a pointer to the function, so it is read before the call.
  error_ = (*static_cast<int (*const*)()>(symbol("host_init")))();
  if (error_ != 0) leaks_.check();
}

Module::~Module() {
  if (error_ != 0) return;
  const ModuleCall call;
  (*static_cast<void (*const*)()>(symbol("host_exit")))();
  // The handle is closed only after this body, so the module's code is still mapped while
  // host_exit runs.
  leaks_.check();
}

std::string Module::info(const std::string& key) const {
  return static_cast<const char*>(symbol("host_info_" + key));
}

void* Module::symbol(const std::string& name) const {
  void* address = dlsym(handle_.get(), name.c_str());
  if (!address) fault(dlerror());
  return address;
}

void Module::Close::operator()(void* handle) const { dlclose(handle); }

}  // namespace host
