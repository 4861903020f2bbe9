/*
 * Checks how the app reads the local system: which edition it takes it for, and what it makes of
 * the error log. The edition test feeds made-up systems to VersionCheck. The log test writes real
 * files in the temporary directory and drives the main loop until the coroutine has its text.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "upgrader/app/backend/error_log.h"
#include "upgrader/app/backend/version_check.h"

namespace upgrader::backend {
namespace {

// Order decides where several editions fit. "XFCE:GNOME" with tirel-os-studio-xfce gives
// 8-standard, because the GNOME editions are listed first and the last of them needs no
// metapackage. The rows with an empty code fit none.
TEST(VersionCheck, FindsTheFirstEditionThatFits) {
  const struct {
    std::string name, version, architecture, desktop;
    std::set<std::string> installed;
    std::string code;
  } cases[] = {
      {"Tirel OS", "8", "amd64", "tirel:GNOME", {}, "8-standard"},
      {"Tirel OS", "8", "amd64", "GNOME", {"tirel-os-campus", "tirel-os-studio"}, "8-studio"},
      {"Tirel OS", "8", "amd64", "XFCE", {"tirel-os-studio-xfce"}, "8-studio-xfce"},
      {"Tirel OS", "8", "amd64", "XFCE:GNOME", {"tirel-os-studio-xfce"}, "8-standard"},
      {"Tirel OS", "8", "amd64", "GNOME", {"tirel-campus-science"}, "8-standard"},
      {"Tirel OS", "7", "amd64", "XFCE", {"tirel-campus-science"}, "7-campus-xfce"},
      {"Tirel OS", "7", "i386", "GNOME", {}, ""},
      {"Tirel OS", "7", "amd64", "gnome", {}, ""},
      {"Tirel OS", "7", "amd64", "", {}, ""},
      {"Tirel OS", "7.1", "amd64", "GNOME", {}, ""},
      {"Debian GNU/Linux", "7", "amd64", "GNOME", {}, ""},
  };
  for (const auto& row : cases) {
    const VersionCheck check({row.name, row.version, row.architecture, row.desktop,
                              [&](const auto& name) { return row.installed.contains(name); }});
    EXPECT_EQ(check.from_version_code(), row.code) << "case " << &row - cases;
    EXPECT_EQ(check.from_version_name().empty(), row.code.empty());
  }
}

// The path is taken by value, so the coroutine's frame owns it while the read is awaited.
common::Task<> read_into(std::optional<std::string>& text, std::string path) {
  text = co_await read_error_log(path);
}

std::string read_now(const std::string& path) {
  std::optional<std::string> text;
  // Declared after `text`, so the scope is destroyed before the variable that its task writes to.
  common::TaskScope tasks;
  tasks.spawn(read_into(text, path));
  while (!text) g_main_context_iteration(nullptr, TRUE);
  return *text;
}

TEST(ErrorLog, IsWholeLinesOfValidTextOrNothing) {
  using namespace std::string_literals;
  const std::string path = testing::TempDir() + "error-log-" + std::to_string(getpid());
  // A last line without a line feed gains one. The byte e9 is not valid UTF-8 on its own, and it
  // and the NUL each become U+FFFD.
  const std::pair<std::string, std::string> cases[] = {
      {"one\n\ntwo\n", "one\n\ntwo\n"},
      {"unfinished", "unfinished\n"},
      {"caf\xe9 and \0 on\n"s, "caf\uFFFD and \uFFFD on\n"},
      {"", ""},
  };
  for (const auto& [bytes, expected] : cases) {
    // The temporary stream closes at the end of the statement, so the bytes are written before the
    // read.
    std::ofstream(path) << bytes;
    EXPECT_EQ(read_now(path), expected);
  }
  // Once removed, the path serves as the missing file, beside a directory and an empty path.
  std::filesystem::remove(path);
  for (const std::string& unreadable : {path, testing::TempDir(), ""s}) {
    EXPECT_EQ(read_now(unreadable), "");
  }
}

}  // namespace
}  // namespace upgrader::backend
