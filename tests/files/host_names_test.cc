#include "files/host_names.h"

#include <gtest/gtest.h>

#include "support/board.h"
#include "platform/platform.h"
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

namespace {

HostLocation locate_name(const Text& name) {
  platform::Refusal refusal;
  char letter = platform::current_drive();
  return locate(
      resolve_name(name, Drive{letter, true, platform::current_directory(letter, refusal)}));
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
  EXPECT_EQ(list.path, board.at("Tavok.Txt"));

  // "Long Directory Name" is "LONG DIR.ECT" in 8.3 form, blanks and all.
  HostLocation display = locate_name("long dir.ect\\misc\\show.ans");
  EXPECT_TRUE(display.exists);
  EXPECT_EQ(display.path, board.at("Long Directory Name/Misc/Show.Ans"));

  // A file still to be made is spelled in lower case, in the directory found.
  HostLocation fresh = locate_name(board.path() + "/LONG DIR.ECT/MISC/NEW.ANS");
  EXPECT_FALSE(fresh.exists);
  EXPECT_EQ(fresh.path, board.at("Long Directory Name/Misc/new.ans"));
}

TEST(HostNames, TwoEntriesForOneNameResolveByPreference) {
  Board board;
  board.write("TAVOK.pla", "upper");
  board.write("Tavok.PLA", "mixed");
  InsideBoard inside(board);
  EXPECT_EQ(locate_name("tavok.pla").path, board.at("TAVOK.pla"));
  board.write("tavok.pla", "lower");
  EXPECT_EQ(locate_name("tavok.pla").path, board.at("tavok.pla"));
  board.write("TAVOK.PLA", "exact");
  EXPECT_EQ(locate_name("tavok.pla").path, board.at("TAVOK.PLA"));
}

TEST(HostNames, MissingDirectoriesAndFilesOnThePathAreNotFound) {
  Board board;
  board.write("plain", "x");
  InsideBoard inside(board);
  EXPECT_FAILURE(76, locate_name("nodir\\x.ans"));
  EXPECT_FAILURE(76, locate_name("plain\\x.ans"));
  EXPECT_FALSE(locate_name("absent.txt").exists);
}
