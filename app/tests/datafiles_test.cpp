// The build's placement of the sample settings (cmake/DataFiles.cmake, run in
// script mode as the build runs it) into a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The operator is told to put keys into the settings file: the build makes it
// readable by its owner only, and leaves a file that is already there, with the
// mode the operator gave it, alone.
TEST(DataFiles, SampleSettingsArePlacedForTheirOwnerOnly) {
  constexpr fs::perms kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;
  constexpr fs::perms kGroupReads = kOwnerOnly | fs::perms::group_read;
  const fs::path sample = fs::path(QZ_SOURCE_DIR) / "res" / "default.ini";
  struct Case {
    const char* what;
    const char* existing;  // nullptr: no file yet
    fs::perms existingMode;
    fs::perms mode;        // afterwards
  };
  const Case cases[] = {
      {"a first build places the sample for its owner only", nullptr, fs::perms::none, kOwnerOnly},
      {"a later build leaves the operator's file and its mode", "[SysInfo]\nState=2\n", kGroupReads, kGroupReads},
  };
  const fs::path root = fs::temp_directory_path() / ("qz_datafiles_" + std::to_string(::getpid()));
  fs::remove_all(root);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = root / std::to_string(n++);
    fs::create_directories(dir);
    const fs::path ini = dir / "default.ini";
    if (c.existing) {
      std::ofstream(ini) << c.existing;
      fs::permissions(ini, c.existingMode);
    }
    const std::string command = std::string("'") + QZ_CMAKE_COMMAND + "' -DSRC='" + sample.string() + "' -DDST='" +
                                ini.string() + "' -P '" + QZ_SOURCE_DIR + "/cmake/DataFiles.cmake'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_TRUE(fs::exists(ini));
    EXPECT_EQ(fs::status(ini).permissions() & fs::perms::all, c.mode);
    EXPECT_EQ(ReadFile(ini), c.existing ? c.existing : ReadFile(sample));
  }
  fs::remove_all(root);
}

}  // namespace
