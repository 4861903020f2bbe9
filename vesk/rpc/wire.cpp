/*
 * Translates outcomes and message bytes to gRPC's types and back. Most errors become a code and a
 * message. A confirmation also carries its explanation, as an ErrorInfo packed into a
 * google.rpc.Status in the binary details, and the receiver knows it by its type and a text that
 * is not empty.
 */
#include "vesk/rpc/wire.h"

#include <optional>
#include <vector>

#include "vesk/base/context.h"
#include "vesk/base/utf8.h"
#include "vesk/rpc/status.h"
#include "vesk/rpc/status_details.pb.h"

namespace vesk::rpc {
namespace {

constexpr const char* kConfirmationType = "UserConfirmationNeeded";
constexpr const char* kExplanationKey = "msg";

grpc::Status confirmationStatus(const UserConfirmationNeeded& needed) {
  google::rpc::ErrorInfo info;
  info.set_type(kConfirmationType);
  (*info.mutable_metadata())[kExplanationKey] = ToValidUtf8(needed.explanation);

  google::rpc::Status details;
  details.set_code(grpc::FAILED_PRECONDITION);
  details.set_message(kConfirmationType);
  details.add_details()->PackFrom(info);
  return {grpc::FAILED_PRECONDITION, kConfirmationType, details.SerializeAsString()};
}

std::optional<UserConfirmationNeeded> confirmationIn(const grpc::Status& status) {
  google::rpc::Status details;
  if (!details.ParseFromString(status.error_details())) return std::nullopt;
  for (const auto& detail : details.details()) {
    google::rpc::ErrorInfo info;
    // UnpackTo fails on a detail of another message type, which is passed over rather than taken
    // as an error.
    if (!detail.UnpackTo(&info) || info.type() != kConfirmationType) continue;
    const auto found = info.metadata().find(kExplanationKey);
    if (found != info.metadata().end() && !found->second.empty()) return {{found->second}};
  }
  return std::nullopt;
}

}  // namespace

grpc::Status ToStatus(const Result<>& outcome) {
  if (outcome) return grpc::Status::OK;
  const Error& error = outcome.error();
  // Comes before the lookup of a Code, which this kind is not: it would otherwise travel as
  // kUnknown and lose its explanation.
  if (const auto* needed = error.As<UserConfirmationNeeded>()) return confirmationStatus(*needed);
  const Code code = error.Is<Code>() ? *error.As<Code>() : Code::kUnknown;
  return {static_cast<grpc::StatusCode>(code), ToValidUtf8(error.Message())};
}

Error ToError(const grpc::Status& status) {
  // Code has a fixed underlying type, so a gRPC code it does not list, such as 4, keeps its
  // number.
  const auto code = static_cast<Code>(status.error_code());
  const std::string message = status.error_message();
  if (code == Code::kCancelled) return CancellationError();
  // Left without a kind, so that ToStatus would give kUnknown again.
  if (code == Code::kUnknown) return Error(message);

  Error error = Error(message).WithKind(code);
  if (auto needed = confirmationIn(status)) {
    return Error(message, std::move(error)).WithKind(*std::move(needed));
  }
  return error;
}

grpc::ByteBuffer ToBuffer(const std::string& bytes) {
  const grpc::Slice slice(bytes);
  // The slice has copied the bytes and the buffer takes its own reference to it, so neither has to
  // outlive this call.
  return {&slice, 1};
}

std::string ToBytes(const grpc::ByteBuffer& buffer) {
  std::string bytes;
  std::vector<grpc::Slice> slices;
  if (!buffer.Dump(&slices).ok()) return bytes;
  bytes.reserve(buffer.Length());
  // A received message may be split over several slices, so they are joined in order.
  for (const auto& slice : slices) bytes.append(slice.begin(), slice.end());
  return bytes;
}

}  // namespace vesk::rpc
