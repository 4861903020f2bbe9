#pragma once

#include <cstdint>
#include <string>

#include "vesk/base/error.h"
#include "vesk/i18n/messages.h"

namespace vesk::rpc {

/// The kind of an error that travels as a gRPC status of that code. An error without one travels
/// as kUnknown, and arrives as its bare text.
enum class Code : std::uint8_t {
  kCancelled = 1,
  kUnknown = 2,
  kFailedPrecondition = 9,
  kUnimplemented = 12,
  kInternal = 13,
  kUnavailable = 14,
};

/// The kind of the status with which the daemon asks before a removal.
struct UserConfirmationNeeded {
  std::string explanation;
};

inline Error StoppingError() { return Fail("the daemon is stopping").WithKind(Code::kUnavailable); }

inline bool HasCode(const Error& error, Code code) {
  return error.Is<Code>() && *error.As<Code>() == code;
}

}  // namespace vesk::rpc
