#include "upgrader/app/backend/http_client.h"

#include <libsoup/soup.h>

#include "upgrader/app/backend/reply_deadline.h"
#include "upgrader/common/error.h"
#include "upgrader/common/gio_async.h"
#include "upgrader/distribution/hosts.h"

namespace upgrader::backend {
namespace {

using common::checked;
using common::gio_async;
using common::Object;
using common::Owned;
using common::Task;
using namespace std::chrono_literals;

/// How long the service may stay silent before a request fails.
constexpr unsigned kTimeoutSeconds = 30;
/// How long a whole request may take, redirects included, however often the service speaks.
constexpr auto kReplyDeadline = 60s;
/// Far above the longest reply that the service sends, and small enough to hold and parse.
constexpr gsize kLongestReply = 4 << 20;
constexpr gsize kReadSize = 64 << 10;
constexpr int kMostRedirects = 20;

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
  // The library would follow a redirect to any address, plain HTTP too.
  soup_message_set_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
  return message;
}

/// The request that a redirect asks for, which the library agreed to follow: a GET, as the
/// library makes of a form, to an address that must be HTTPS. What the request carried would
/// travel in the clear otherwise, and what came back would be trusted without a certificate.
Object<SoupMessage> redirected(SoupMessage* reply) {
  const char* location = soup_message_headers_get_one(reply->response_headers, "Location");
  const Owned<SoupURI, soup_uri_free> target(
      soup_uri_new_with_base(soup_message_get_uri(reply), location));
  if (!target) throw common::io_error(G_IO_ERROR_INVALID_DATA, "Invalid redirect address");
  if (target->scheme != SOUP_URI_SCHEME_HTTPS) {
    throw common::io_error(G_IO_ERROR_PERMISSION_DENIED,
                           "Refused the redirect to " +
                               common::take_string(soup_uri_to_string(target.get(), FALSE)) +
                               ", which is not HTTPS");
  }
  Object<SoupMessage> message(soup_message_new_from_uri(SOUP_METHOD_GET, target.get()));
  soup_message_set_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
  return message;
}

/// Reads to the end of the body, and refuses it as soon as it grows past the longest reply.
Task<std::string> read_body(GInputStream* body, ReplyDeadline& deadline) {
  std::string text;
  while (true) {
    const auto read = co_await gio_async([&](GCancellable* cancellable, auto... tail) {
      g_input_stream_read_bytes_async(body, kReadSize, G_PRIORITY_DEFAULT,
                                      deadline.watch(cancellable), tail...);
    });
    const Owned<GBytes, g_bytes_unref> chunk(
        checked(g_input_stream_read_bytes_finish, body, read.get()));
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(chunk.get(), &size));
    if (size == 0) co_return text;
    if (size > kLongestReply - text.size()) {
      throw common::io_error(G_IO_ERROR_MESSAGE_TOO_LARGE,
                             "The web service's reply is longer than 4 MiB");
    }
    text.append(data, size);
  }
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
  ReplyDeadline deadline(kReplyDeadline);
  try {
    auto message = make_message(path, form);
    for (int redirects = 0;; ++redirects) {
      const auto sent = co_await gio_async([&](GCancellable* cancellable, auto... tail) {
        soup_session_send_async(session_.get(), message.get(), deadline.watch(cancellable),
                                tail...);
      });
      const Object<GInputStream> body(
          checked(soup_session_send_finish, session_.get(), sent.get()));
      if (!soup_session_would_redirect(session_.get(), message.get())) {
        co_return co_await read_body(body.get(), deadline);
      }
      if (redirects == kMostRedirects) {
        throw common::io_error(G_IO_ERROR_FAILED, "Too many redirects");
      }
      message = redirected(message.get());
    }
  } catch (const Glib::Error&) {
    deadline.check();
    throw;
  }
}

}  // namespace upgrader::backend
