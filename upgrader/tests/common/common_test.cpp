/*
 * Checks the shared helpers against the real libraries and the system that the tests run on.
 * Values are packed and unpacked as bus arguments, a directory tree is made and deleted, and dpkg
 * and the release file are asked. The last test therefore needs a system where dpkg is an
 * installed package.
 */
#include <giomm/init.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "upgrader/common/daemon_interface.h"
#include "upgrader/common/delete_file.h"
#include "upgrader/common/error.h"
#include "upgrader/common/installed_system.h"
#include "upgrader/common/progress.h"

namespace upgrader::common {
namespace {

namespace fs = std::filesystem;

TEST(Variant, ArgumentsCrossTheBusAsTheInterfaceDescribesThem) {
  const std::vector<SpaceNeededInfo> infos = {{"/boot", 10, 5}};
  // A bus string must be UTF-8, so packing replaces the byte ff; the enumerator travels as its
  // number.
  const auto arguments = pack(infos, std::string("not \xff UTF-8"), ProgressPoint::kCleaning);
  EXPECT_EQ(take_string(g_variant_print(arguments.get(), TRUE)),
            "([('/boot', uint64 10, uint64 5)], 'not \uFFFD UTF-8', 6)");

  using Arguments = std::tuple<std::vector<SpaceNeededInfo>, std::string, ProgressPoint>;
  EXPECT_EQ(unpack<Arguments>(arguments.get()),
            Arguments(infos, "not \uFFFD UTF-8", ProgressPoint::kCleaning));
  // Arguments of another type give an empty result, not a partial one.
  EXPECT_FALSE(unpack<std::tuple<std::string>>(arguments.get()));
  // The codec's type must match the signature in the interface description, or the signal would
  // not fit it.
  EXPECT_EQ(g_dbus_interface_info_lookup_signal(daemon_interface_info(), "SpaceNeeded")
                ->args[0]
                ->signature,
            Codec<std::vector<SpaceNeededInfo>>::type());
}

TEST(ProgressPoint, AnyNumberFromTheBusHasAText) {
  // The cast accepts numbers that no enumerator has, so to_string needs an answer for them.
  for (const int value : {-1, 0, 8}) {
    EXPECT_EQ(to_string(static_cast<ProgressPoint>(value)), "INVALID PROGRESS POINT");
  }
}

TEST(DeleteFile, EmptiesADirectoryWithoutEnteringLinks) {
  Gio::init();
  const fs::path top = take_string(checked(g_dir_make_tmp, nullptr));
  fs::create_directories(top / "trash/folder");
  fs::create_directories(top / "elsewhere");
  std::ofstream(top / "trash/folder/file") << "old";
  std::ofstream(top / "elsewhere/file") << "precious";
  // If deletion followed this link, the file in "elsewhere" would be lost.
  fs::create_directory_symlink(top / "elsewhere", top / "trash/folder/link");

  // The first flag asks for the directory itself to go, the second for its contents. With the
  // first alone, a directory that is not empty is an error.
  EXPECT_THROW(delete_file(top / "trash", true, false), Glib::Error);
  delete_file(top / "trash", false, true);
  EXPECT_TRUE(fs::is_empty(top / "trash"));
  EXPECT_TRUE(fs::exists(top / "elsewhere/file"));

  delete_file(top, true, true);
  EXPECT_FALSE(fs::exists(top));
}

TEST(InstalledSystem, AsksDpkgAndTheReleaseFile) {
  EXPECT_TRUE(is_apt_package_installed("dpkg"));
  // Read as an option, the last would print the words that mean yes.
  for (const auto* name :
       {"", "no-such-package", "dpkg apt", "--showformat=install ok installed"}) {
    // "dpkg apt" must count as one unknown name, although its first word is an installed package.
    EXPECT_FALSE(is_apt_package_installed(name)) << name;
  }
  EXPECT_TRUE(get_os_info_value("NAME"));
  EXPECT_FALSE(get_os_info_value("NO_SUCH_KEY"));
}

}  // namespace
}  // namespace upgrader::common
