#include "files/host_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/board.h"
#include "support/failure_matchers.h"

TEST(HostNames, EntriesMatchByTheirUpperCaseEightDotThreeForm) {
  EXPECT_TRUE(host_entry_matches("tavok.txt", "TAVOK.TXT"));
  EXPECT_TRUE(host_entry_matches("Tavok.Txt", "TAVOK.TXT"));
  EXPECT_TRUE(host_entry_matches("longdirectory", "LONGDIRE.CTO"));
  EXPECT_TRUE(host_entry_matches("show.ansi", "SHOW.ANS"));
  EXPECT_FALSE(host_entry_matches("tavok.txt.bak", "TAVOK.TXT"));
  EXPECT_FALSE(host_entry_matches(".tavok.txt", "TAVOK.TXT"));
  EXPECT_FALSE(host_entry_matches("longdirectory.d", "LONGDIRE.CTO"));
}

TEST(HostNames, PreferenceGoesExactThenLowerCaseThenByteOrder) {
  EXPECT_EQ(best_match({"tavok.txt", "TAVOK.TXT", "Tavok.txt"}, "TAVOK.TXT"), "TAVOK.TXT");
  EXPECT_EQ(best_match({"Tavok.txt", "tavok.txt", "TAVOK.txt"}, "TAVOK.TXT"), "tavok.txt");
  EXPECT_EQ(best_match({"tavoK.txt", "Tavok.txt", "TAVOK.txt"}, "TAVOK.TXT"), "TAVOK.txt");
  EXPECT_EQ(best_match({"other", "tavok.tx"}, "TAVOK.TXT"), std::nullopt);
}

TEST(HostNames, TheNameAsWrittenThenTrustedOwnersComeFirstAmongSeveral) {
  struct Case {
    std::vector<std::string> entries;
    Text component;
    Text written;                     // before rule 8 shortened it, or empty
    std::vector<std::string> others;  // entries of another user
    std::optional<std::string> chosen;
  };
  const Case cases[] = {
      // Two directories that shorten alike: the one named as written wins over byte order.
      {{"node-display-1", "node-display-2"},
       "NODE-DIS.PLA",
       "NODE-DISPLAY-2",
       {},
       "node-display-2"},
      {{"node-display-1", "NODE-DISPLAY-2"},
       "NODE-DIS.PLA",
       "NODE-DISPLAY-2",
       {},
       "NODE-DISPLAY-2"},
      // None named as written: all that match take part, as before.
      {{"node-display-2", "node-display-1"},
       "NODE-DIS.PLA",
       "NODE-DISPLAY-3",
       {},
       "node-display-1"},
      // A long name beside its 8.3 twin: each as written reaches itself.
      {{"longdirectory", "longdire.cto"}, "LONGDIRE.CTO", "LONGDIRECTORY", {}, "longdirectory"},
      {{"longdirectory", "longdire.cto"}, "LONGDIRE.CTO", {}, {}, "longdire.cto"},
      // Another user's exact spelling comes after the owner's lower-case one.
      {{"TAVOK.TXT", "tavok.txt"}, "TAVOK.TXT", {}, {"TAVOK.TXT"}, "tavok.txt"},
      {{"Tavok.txt", "TAVOK.TXT"}, "TAVOK.TXT", {}, {"TAVOK.TXT"}, "Tavok.txt"},
      // Only another user's entries: they take part as ever.
      {{"TAVOK.TXT", "tavok.txt"}, "TAVOK.TXT", {}, {"TAVOK.TXT", "tavok.txt"}, "TAVOK.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component + " written " + c.written);
    auto trusted = [&](const std::string& name) {
      return std::find(c.others.begin(), c.others.end(), name) == c.others.end();
    };
    EXPECT_EQ(best_match(c.entries, c.component, c.written, trusted), c.chosen);
  }
}

namespace {

// True when the located path is the expected file (or, for a file still to be made, lies in
// the expected directory) under the expected spelling of its name.
bool is_spelled(const HostLocation& located, const std::string& expected) {
  std::filesystem::path found(located.path);
  std::filesystem::path wanted(expected);
  std::string found_name = located.path.substr(located.path.find_last_of("/\\") + 1);
  if (found_name != wanted.filename().string()) return false;
  if (located.exists) return std::filesystem::equivalent(found, wanted);
  std::string found_directory = located.path.substr(0, located.path.find_last_of("/\\"));
  return std::filesystem::equivalent(found_directory, wanted.parent_path());
}

// Each name is looked up afresh, as a companion does between its files: the tests change the
// directories between lookups.
HostLocation locate_name(const Text& name) {
  platform::forget_directories();
  char letter = platform::current_drive();
  return locate(resolve_name(name, Drive{letter, true, platform::current_directory(letter).value}));
}

}  // namespace

TEST(HostNames, LocateFindsMixedCaseAndShortenedComponentsOnDisk) {
  Board board;
  board.make_directory("Long Directory Name/Misc");
  board.write("Long Directory Name/Misc/Show.Ans", "x");
  board.write("Tavok.Txt", "y");
  InsideBoard inside(board);

  HostLocation list = locate_name("tavok.txt");
  EXPECT_TRUE(list.exists);
  EXPECT_TRUE(is_spelled(list, board.at("Tavok.Txt"))) << list.path;

  // "Long Directory Name" is "LONG DIR.ECT" in 8.3 form, blanks and all.
  HostLocation display = locate_name("long dir.ect\\misc\\show.ans");
  EXPECT_TRUE(display.exists);
  EXPECT_TRUE(is_spelled(display, board.at("Long Directory Name/Misc/Show.Ans"))) << display.path;

  // A file still to be made is spelled in lower case, in the directory found.
  HostLocation fresh = locate_name(board.path() + "/LONG DIR.ECT/MISC/NEW.ANS");
  EXPECT_FALSE(fresh.exists);
  EXPECT_TRUE(is_spelled(fresh, board.at("Long Directory Name/Misc/new.ans"))) << fresh.path;
}

TEST(HostNames, TwoEntriesForOneNameResolveByPreference) {
  Board board;
  board.write("TAVOK.pla", "upper");
  board.write("Tavok.PLA", "mixed");
  if (board.names().size() < 2) GTEST_SKIP() << "this file system holds one name per spelling";
  InsideBoard inside(board);
  EXPECT_TRUE(is_spelled(locate_name("tavok.pla"), board.at("TAVOK.pla")));
  board.write("tavok.pla", "lower");
  EXPECT_TRUE(is_spelled(locate_name("tavok.pla"), board.at("tavok.pla")));
  board.write("TAVOK.PLA", "exact");
  EXPECT_TRUE(is_spelled(locate_name("tavok.pla"), board.at("TAVOK.PLA")));
}

TEST(HostNames, AShortenedNameReachesTheEntryNamedAsWritten) {
  Board board;
  for (const char* node : {"node-display-1", "node-display-2"}) {
    board.make_directory(node);
    board.write(std::string(node) + "/show.ans", node);
  }
  board.make_directory("longdirectory");
  board.make_directory("longdire.cto");
  InsideBoard inside(board);
  EXPECT_TRUE(
      is_spelled(locate_name("node-display-2/show.ans"), board.at("node-display-2/show.ans")));
  EXPECT_TRUE(
      is_spelled(locate_name("NODE-DISPLAY-1\\SHOW.ANS"), board.at("node-display-1/show.ans")));
  EXPECT_TRUE(is_spelled(locate_name("longdirectory/x.ans"), board.at("longdirectory/x.ans")));
  EXPECT_TRUE(is_spelled(locate_name("longdire.cto/x.ans"), board.at("longdire.cto/x.ans")));
}

TEST(HostNames, MissingDirectoriesAndFilesOnThePathAreNotFound) {
  Board board;
  board.write("plain", "x");
  InsideBoard inside(board);
  EXPECT_FAILURE(76, locate_name("nodir\\x.ans"));
  EXPECT_FAILURE(76, locate_name("plain\\x.ans"));
  EXPECT_FALSE(locate_name("absent.txt").exists);
}
