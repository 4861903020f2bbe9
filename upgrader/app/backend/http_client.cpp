#include "upgrader/app/backend/http_client.h"

#include <libsoup/soup.h>

#include "upgrader/common/error.h"
#include "upgrader/common/gio_async.h"
#include "upgrader/distribution/hosts.h"

namespace upgrader::backend {
namespace {

using common::checked;
using common::gio_async;
using common::Object;
using common::Task;

/// How long the service may stay silent before a request fails.
constexpr unsigned kTimeoutSeconds = 30;

/// Takes each field's name, then its value.
template <typename... Texts>
std::string encode_form(const Texts*... fields) {
  return common::take_string(soup_form_encode(fields..., nullptr));
}

Object<SoupMessage> make_message(const std::string& path, const std::optional<std::string>& form) {
  const std::string address = std::string("https://") + distribution::kUpgradeServiceHost + path;
  Object<SoupMessage> message(soup_message_new(form ? "POST" : "GET", address.c_str()));
  if (!message) throw common::io_error(G_IO_ERROR_INVALID_ARGUMENT, "Invalid address: " + address);
  if (form) {
    soup_message_set_request(message.get(), SOUP_FORM_MIME_TYPE_URLENCODED, SOUP_MEMORY_COPY,
                             form->data(), form->size());
  }
  return message;
}

}  // namespace

HttpClient::HttpClient()
    : session_(soup_session_new_with_options(SOUP_SESSION_SSL_STRICT, TRUE, SOUP_SESSION_TIMEOUT,
                                             kTimeoutSeconds, nullptr)) {}

Task<std::optional<UpgradeOptionsResponse>> HttpClient::get_upgrade_options(
    std::string from_version_code) {
  co_return UpgradeOptionsResponse::parse(
      co_await fetch("/client/1.0/upgrade-options/" + from_version_code, std::nullopt));
}

Task<std::optional<UpgradeInstructionsResponse>> HttpClient::get_upgrade_instructions(
    std::string from_version_code, UpgradeOption option) {
  co_return UpgradeInstructionsResponse::parse(
      co_await fetch("/client/1.0/upgrade-instructions/" + from_version_code + "/" + option.code,
                     encode_form("minimal", option.minimal ? "true" : "false")));
}

Task<std::optional<ReportUpgradeResponse>> HttpClient::report_upgrade(
    std::string attempt_id, std::string status, std::string error_information) {
  co_return ReportUpgradeResponse::parse(
      co_await fetch("/client/1.0/report-upgrade",
                     encode_form("upgrade-attempt-id", attempt_id.c_str(), "status", status.c_str(),
                                 "error-information", error_information.c_str())));
}

Task<std::string> HttpClient::fetch(std::string path, std::optional<std::string> form) {
  const auto message = make_message(path, form);
  const auto sent = co_await gio_async(
      [&](auto... tail) { soup_session_send_async(session_.get(), message.get(), tail...); });
  const Object<GInputStream> body(checked(soup_session_send_finish, session_.get(), sent.get()));

  const Object<GOutputStream> sink(g_memory_output_stream_new_resizable());
  const auto spliced = co_await gio_async([&](auto... tail) {
    g_output_stream_splice_async(sink.get(), body.get(), G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE,
                                 G_PRIORITY_DEFAULT, tail...);
  });
  const gssize size = checked(g_output_stream_splice_finish, sink.get(), spliced.get());
  const void* data = g_memory_output_stream_get_data(G_MEMORY_OUTPUT_STREAM(sink.get()));
  co_return size > 0 ? std::string(static_cast<const char*>(data), size) : "";
}

}  // namespace upgrader::backend
