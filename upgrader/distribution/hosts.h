#pragma once

/// The distribution's servers. They are only ever spoken to over HTTPS.
namespace upgrader::distribution {

inline constexpr const char* kUpgradeServiceHost = "upgrade.tirel.example";
inline constexpr const char* kWebSiteHost = "www.tirel.example";

}  // namespace upgrader::distribution
