#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace upgrader::backend {

/// The toolkit's inhibition of logout, suspend and idle, handed in because it takes a window.
struct ToolkitInhibition {
  std::string application_id;
  /// Gives a cookie, or 0 when it fails.
  std::function<std::uint32_t(const std::string& reason)> inhibit;
  std::function<void(std::uint32_t cookie)> uninhibit;
};

/// Keeps the session from ending or sleeping under an upgrade. Both calls may be repeated; they
/// block, and only log their failures. XFCE ignores the toolkit, so its power manager is asked.
class Inhibitor {
 public:
  Inhibitor(ToolkitInhibition toolkit, bool xfce) : toolkit_(std::move(toolkit)), xfce_(xfce) {}

  void inhibit();
  void uninhibit();

 private:
  void set_xfce_presentation_mode(bool on);

  const ToolkitInhibition toolkit_;
  const bool xfce_;
  std::uint32_t cookie_ = 0;
  bool presentation_mode_ = false;
};

}  // namespace upgrader::backend
