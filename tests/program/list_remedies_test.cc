// Every remedy that a tavok-list message gives as a command, run as written in the board, after
// which the next run of tavok succeeds and check finds nothing.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/board.h"
#include "support/process.h"

namespace {

// UTF-16 little-endian of ASCII text, with or without Notepad's byte-order mark.
std::string utf16(const std::string& text, bool mark) {
  std::string bytes = mark ? "\xFF\xFE" : "";
  for (char byte : text)
    bytes += std::string{byte, '\0'};
  return bytes;
}

// A directory of the built programs by the names the remedies call them.
void put_programs_in(const Board& programs) {
  // A script rather than a link: the Windows build's runner finds its own place by its path.
  programs.write("tavok", "#!/bin/sh\nexec '" TAVOK_BINARY "' \"$@\"\n");
  std::filesystem::permissions(programs.at("tavok"), std::filesystem::perms::owner_all);
  std::filesystem::create_symlink(TAVOK_LIST_BINARY, programs.at("tavok-list"));
}

// Runs a command line in the board through the shell, the built programs first on its path.
Finished shell(const Board& board, const Board& programs, const std::string& command) {
  return run_program("/bin/sh", {"-c", "PATH=" + programs.path() + ":$PATH; " + command},
                     board.path());
}

}  // namespace

TEST(ListRemedies, EachCommandAMessageGivesMendsTheBoard) {
  Board programs;
  put_programs_in(programs);
  struct Case {
    std::string list;      // empty: no list ("-" an empty one)
    std::string position;  // empty: no position file
    std::string command;   // the tavok-list command that gives the message
    std::string remedy;    // as the message gives it ("TEXT" then stands for an entry)
  } cases[] = {
      {"A\nB\nEnd\n", " 1 \r\n", "check", "tavok-list fix"},
      {"A\r\r\nB\r\nEnd\r\n", " 1 \r\n", "check", "tavok-list fix"},
      {"A\r\nB\r\n", " 1 \r\n", "check", "tavok-list fix"},
      {"\xEF\xBB\xBF"
       "A\r\nEnd\r\n",
       " 1 \r\n", "check", "tavok-list fix"},
      {utf16("A\r\nEnd\r\n", true), " 1 \r\n", "check", "tavok-list fix"},
      {utf16("A\r\nEnd\r\n", false), " 1 \r\n", "check", "tavok-list fix --from-utf16"},
      {"Caf\xC3\xA9 \xE2\x80\xA6\r\nEnd\r\n", " 1 \r\n", "check", "tavok-list fix --from-utf8"},
      {"A\r\nEnd\r\nB\n", " 1 \r\n", "check", "tavok-list fix --after-end"},
      {"-", " 1 \r\n", "check", "tavok-list add TEXT"},
      {"", " 1 \r\n", "check", "tavok-list add TEXT"},
      {"A\r\nEnd\r\n", "", "check", "tavok-list fix"},
      {"A\r\nEnd\r\n", "abc\r\n", "check", "printf ' 1 \\r\\n' > tavok.pla"},
      {"A\r\nEnd\r\n", " 0 \r\n", "check", "printf ' 1 \\r\\n' > tavok.pla"},
      {"A\r\nEnd\r\n", "5.5%\r\n", "check", "printf ' 1 \\r\\n' > tavok.pla"},
      {"\xEF\xBB\xBF"
       "A\r\nEnd\r\n",
       " 1 \r\n", "add B", "tavok-list fix"},
      {utf16("A\r\nEnd\r\n", false), " 1 \r\n", "add B", "tavok-list fix --from-utf16"},
      {"A\nEnd\n", " 1 \r\n", "add B", "tavok-list fix"},
      {utf16("A\r\nEnd\r\n", false), " 1 \r\n", "fix", "tavok-list fix --from-utf16"},
      {"-", " 1 \r\n", "fix", "tavok-list add TEXT"},
      {"A\nB\nEnd\n", " 1 \r\n", "remove 1", "tavok-list fix"},
      {"A\r\r\nB\r\nEnd\r\n", " 1 \r\n", "seek 2", "tavok-list fix"},
      {"\xEF\xBB\xBF"
       "A\r\nEnd\r\n",
       " 1 \r\n", "edit", "tavok-list fix"},
      {"A\r\nEnd\r\n", " 1 \r\n", "name oneliner.ans", "tavok 8 oneliner.ans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " on " + testing::PrintToString(c.list) + ": " + c.remedy);
    Board board;
    if (!c.list.empty()) board.write("tavok.txt", c.list == "-" ? "" : c.list);
    if (!c.position.empty()) board.write("tavok.pla", c.position);
    Finished told = shell(board, programs, "EDITOR=true tavok-list " + c.command);
    EXPECT_EQ(told.status, 1);
    EXPECT_NE((told.output + told.errors).find(c.remedy), std::string::npos)
        << told.output << told.errors;
    std::string remedy = c.remedy;
    if (std::size_t text = remedy.find("TEXT"); text != std::string::npos)
      remedy.replace(text, 4, "Welcome");
    Finished mended = shell(board, programs, remedy);
    EXPECT_EQ(mended.status, 0) << mended.output << mended.errors;
    Finished run = shell(board, programs, "tavok 8 show.ans");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output + run.errors, "");
    Finished checked = shell(board, programs, "tavok-list check");
    EXPECT_EQ(checked.output, "");
  }
}

TEST(ListRemedies, CheckOfAPlaceWithoutABoardNamesTheBoard) {
  Board programs;
  put_programs_in(programs);
  Board elsewhere;
  Board board;
  board.write("tavok.txt", "A\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  Finished told = shell(elsewhere, programs, "tavok-list check");
  const std::string remedy = "tavok-list -C DIR check";
  EXPECT_NE(told.output.find(remedy), std::string::npos) << told.output;
  Finished mended = shell(elsewhere, programs, "tavok-list -C " + board.path() + " check");
  EXPECT_EQ(mended.status, 0) << mended.output;
  EXPECT_EQ(run_tavok({"8 show.ans"}, board.path()).status, 0);
}
