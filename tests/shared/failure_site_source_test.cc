// Checks over the program's own sources that keep every failure site distinct: each file has a
// place of its own and room for its lines, and no line holds two calls that name a site of
// their own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shared/failure.h"

namespace {

namespace fs = std::filesystem;

const fs::path source_root = TAVOK_SOURCE_DIR "/src";

// The folders whose files can raise failures.
const char* const program_folders[] = {"shared", "control", "files", "display"};

std::vector<fs::path> program_sources() {
  std::vector<fs::path> files;
  for (const char* folder : program_folders) {
    for (const auto& entry : fs::directory_iterator(source_root / folder)) {
      if (entry.path().extension() == ".cc") files.push_back(entry.path());
    }
  }
  return files;
}

std::string contents(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A line without its comment and the contents of its string and character literals.
std::string code_of(const std::string& line) {
  std::string code;
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quote != 0) {
      if (c == '\\')
        ++i;
      else if (c == quote)
        quote = 0;
      continue;
    }
    if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
    if (c == '"' || c == '\'') quote = c;
    code += c;
  }
  return code;
}

// The operations whose declarations take the caller's site as a default argument.
std::set<std::string> operations_that_name_a_site() {
  std::set<std::string> names;
  const std::regex declaration(R"((\w+)\(([^;{]*?)const Site& site = Site::current\(\))");
  for (const auto& entry : fs::recursive_directory_iterator(source_root)) {
    if (entry.path().extension() != ".h") continue;
    std::string text = contents(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), declaration), end; it != end; ++it) {
      names.insert((*it)[1]);
    }
  }
  return names;
}

}  // namespace

TEST(FailureSiteSources, EveryProgramFileHasAPlaceAndRoomForItsLines) {
  std::vector<fs::path> files = program_sources();
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    EXPECT_NE(site_offset(file.string().c_str(), 1) >> site_line_bits, 0)
        << "the file has no place among the program's sources";
    std::string text = contents(file);
    auto lines = std::count(text.begin(), text.end(), '\n');
    EXPECT_LT(lines, 1 << site_line_bits) << "lines past this share sites with earlier ones";
  }
}

TEST(FailureSiteSources, NoLineHoldsTwoCallsThatNameTheirOwnSite) {
  std::set<std::string> operations = operations_that_name_a_site();
  ASSERT_TRUE(operations.count("read_line") && operations.count("to_int16"));
  for (const fs::path& file : program_sources()) {
    std::istringstream lines(contents(file));
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
      std::string code = code_of(line);
      int calls = 0;
      for (const std::string& name : operations) {
        const std::regex call("(^|[^\\w.>:])" + name + "\\(");
        calls += static_cast<int>(
            std::distance(std::sregex_iterator(code.begin(), code.end(), call), {}));
      }
      // A call that hands on its own caller's site names no site of its own.
      for (std::size_t at = code.find("site)"); at != std::string::npos;
           at = code.find("site)", at + 1)) {
        --calls;
      }
      EXPECT_LT(calls, 2) << file.string() << ":" << number << ": " << line;
    }
  }
}
