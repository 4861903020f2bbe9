/*
 * Builds errors and searches their chains of causes. A system error number becomes readable text,
 * with the number as its kind and the symbolic name as its detail. A wrapping error holds its
 * cause by shared pointer, and a lookup by type follows these pointers inwards.
 */
#include "vesk/base/error.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vesk {
namespace {

// Shared by the whole process, and atomic so that threads may format errors while another switches
// it.
std::atomic<bool> detailed_errors = false;

Error systemError(std::string prefix, int number) {
  const char* description = strerrordesc_np(number);
  // A number unknown to the C library has no description: 9999 gives "errno 9999" and an empty
  // detail.
  std::string text = description != nullptr ? description : "errno " + std::to_string(number);
  text[0] = static_cast<char>(std::tolower(text[0]));
  const char* name = strerrorname_np(number);
  return Error(std::move(prefix) + text)
      .WithKind(Errno{number})
      .WithDetail(name != nullptr ? name : "");
}

}  // namespace

Error::Error(std::string message, Error cause)
    : message_(std::move(message)), cause_(std::make_shared<const Error>(std::move(cause))) {}

Error Error::WithDetail(std::string detail) && {
  detail_ = std::move(detail);
  return std::move(*this);
}

// The outermost match wins. The result points into the chain, so it must not outlive the errors
// that own it.
const void* Error::find(const std::type_info& type) const {
  for (const Error* error = this; error != nullptr; error = error->cause_.get()) {
    if (error->kind_type_ != nullptr && *error->kind_type_ == type) return error->kind_.get();
  }
  return nullptr;
}

Error SystemError(int number) { return systemError("", number); }

Error SystemError(std::string_view operation, std::string_view path, int number) {
  return systemError(std::string(operation).append(" ").append(path).append(": "), number);
}

std::string_view ErrorFormat() { return detailed_errors ? "%+v" : "%v"; }

void SetDetailedErrors(bool detailed) { detailed_errors = detailed; }

void Fatal(std::string_view message) {
  // A string_view need not end in a null byte, hence the explicit length.
  std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(message.size()), message.data());
  std::abort();
}

}  // namespace vesk
