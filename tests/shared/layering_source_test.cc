// Checks over the sources that each folder of src/ includes only the folders below it, so that
// the programs stay one stack of layers with no arrow back up and no circle.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each folder of src/ with its floor: a file may include the folders of lower floors and its
// own. HACKING.md describes the layers this table keeps.
const std::map<std::string, int> floors = {
    {"shared", 1},    // RunState, texts, numbers, Failure
    {"platform", 2},  // the one seam to the operating system
    {"files", 3},     // the file layer, the list, the position file
    {"display", 4},   // fitting the entry, the display file
    {"control", 5},   // tavok's run: the command line, the steps, the failure path
    {"view", 5},      // tavok-view
    {"list", 6},      // tavok-list
};

}  // namespace

TEST(LayeringSources, EachFolderIncludesOnlyTheFoldersBelowIt) {
  const fs::path source_root = TAVOK_SOURCE_DIR "/src";
  const std::regex include(R"(^#include "([a-z_]+)/)");
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(source_root)) {
    if (!entry.is_regular_file()) continue;
    std::string extension = entry.path().extension().string();
    if (extension != ".cc" && extension != ".h") continue;
    fs::path relative = fs::relative(entry.path(), source_root);
    if (!relative.has_parent_path()) continue;  // main.cc
    std::string folder = relative.begin()->string();
    SCOPED_TRACE(relative.string());
    ASSERT_EQ(floors.count(folder), 1u) << "a folder of src/ that the layers do not name";
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch found;
      if (!std::regex_search(line, found, include)) continue;
      auto included = floors.find(found[1]);
      ASSERT_NE(included, floors.end()) << number << ": " << line;
      if (found[1] == folder) continue;
      EXPECT_LT(included->second, floors.at(folder)) << number << ": " << line;
    }
  }
  EXPECT_GT(files, 0);
}
