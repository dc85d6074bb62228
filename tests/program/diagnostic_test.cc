// The one line on standard error that a failed run leaves for the sysop: the file as the host
// names it, the failure, what the host said and what to do. A good run writes none.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "support/board.h"
#include "support/process.h"
#include "support/report_pattern.h"

namespace {

const std::string good_list = "A\r\nB\r\nEnd\r\n";

}  // namespace

TEST(Diagnostics, EachCauseNamesTheFileAndWhatToDo) {
  const std::string position_cause =
      "it must hold one number, the next entry to show; start it anew at the first: "
      "printf ' 1 \\r\\n' > @/tavok.pla";
  const std::string dos_name =
      "a DOS name is at most 8 characters, a dot and at most 3 more "
      "(such as ONELINE1.ANS)";
  struct Case {
    std::string name;
    std::string list;      // "-": no list file
    std::string position;  // "-": no position file
    std::string arguments;
    std::string text;
    std::string about;  // what the line names ("@": the board's directory); the command line
                        // reaches the file layer in upper case
    std::string cause;  // the whole cause
    std::string windows_cause = "";  // the Windows build's, where it differs
  } cases[] = {
      {"LF line ends", "A\nB\nEnd\n", " 1 \r\n", "8 show.ans", "Input past end of file",
       "@/tavok.txt",
       "its lines end in LF alone (LF line ends), so the list reads as one line; convert them to "
       "CR LF: tavok-list fix, or sed -i 's/\\r*$/\\r/' @/tavok.txt"},
      {"one line only", "A\r\n", " 1 \r\n", "8 show.ans", "Input past end of file", "@/tavok.txt",
       "the list holds one line only; entries follow it, one a line, and End last"},
      {"empty list", "", " 1 \r\n", "8 show.ans", "Input past end of file", "@/tavok.txt",
       "the list is empty; it holds one entry a line, and End last"},
      {"missing list", "-", " 1 \r\n", "8 show.ans", "File not found", "@/tavok.txt",
       "no such file in @"},
      {"missing position", good_list, "-", "8 show.ans", "File not found", "@/tavok.pla",
       "no such file in @"},
      {"position not a number", good_list, "5.5%\r\n", "8 show.ans", "Type mismatch", "@/tavok.pla",
       position_cause},
      {"empty position", good_list, "\x1a", "8 show.ans", "Input past end of file", "@/tavok.pla",
       position_cause},
      {"huge position", good_list, "1E39\r\n", "8 show.ans", "Overflow", "@/tavok.pla",
       position_cause},
      {"two dots", good_list, " 1 \r\n", "8 oneliner.1.ans", "Bad file name", "ONELINER.1.ANS",
       "\"ONELINER.1.ANS\" holds a second dot; " + dos_name},
      {"long name", good_list, " 1 \r\n", "8 oneliners.ans", "Bad file name", "ONELINERS.ANS",
       "\"ONELINERS.ANS\" has more than 8 characters before its dot; " + dos_name},
      {"wildcard", good_list, " 1 \r\n", "7 *.ans", "Bad file name", "*.ANS",
       "\"*\" cannot stand in a DOS name"},
      {"other drive", good_list, " 1 \r\n", "7 d:\\show.ans", "Device unavailable", "D:\\SHOW.ANS",
       "this host has no drive D:"},
      {"missing directory", good_list, " 1 \r\n", "8 nodir/misc/show.ans", "Path not found",
       "@/nodir", "no such directory; make it first: mkdir -p @/nodir/misc"},
      {"file as directory", good_list, " 1 \r\n", "8 tavok.txt/show.ans", "Path not found",
       "@/tavok.txt", "it is a file, not a directory; a directory must stand there"},
      {"directory as display", good_list, " 1 \r\n", "8 sub", "Path/File access error", "@/sub",
       "it is a directory; name a file in it, such as @/sub/oneliner.ans",
       "permission denied: this user may not write it; give the board's user write access to it"},
      {"colour alone", good_list, " 1 \r\n", "7", "Bad file name or number", "the display file",
       "the command line names it after the colour digit, such as tavok 8 /bbs/misc/oneliner.ans"},
      {"percent colour", good_list, " 1 \r\n", "%1 show.ans", "Type mismatch", "the command line",
       "it begins with the frame colour, a digit 1 to 9, then the display file: "
       "tavok 8 /bbs/misc/oneliner.ans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.make_directory("sub");
    if (c.list != "-") board.write("tavok.txt", c.list);
    if (c.position != "-") board.write("tavok.pla", c.position);
    // "@" and the path that follows it, as the program under test names them.
    auto here = [&](const std::string& text) {
      static const std::regex board_path("@([-./\\w]*)");
      std::string named;
      std::sregex_iterator at(text.begin(), text.end(), board_path), end;
      std::size_t done = 0;
      for (; at != end; ++at) {
        named +=
            text.substr(done, at->position() - done) + host_path(board.path() + (*at)[1].str());
        done = at->position() + at->length();
      }
      return named + text.substr(done);
    };
    const std::string& cause =
        program_is_windows_build() && !c.windows_cause.empty() ? c.windows_cause : c.cause;
    Finished finished = run_tavok({c.arguments}, board.path());
    EXPECT_GT(finished.status, 0);
    EXPECT_TRUE(std::regex_match(finished.output, report_pattern(c.text))) << finished.output;
    EXPECT_EQ(finished.errors, diagnostic(here(c.about), c.text, here(cause)));
  }
}

TEST(Diagnostics, AFifoInPlaceOfTheDisplayFileIsNamed) {
  SKIP_FOR_WINDOWS_BUILD("the Windows host has no FIFOs, and wine replaces one like a file");
  Board board;
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  ASSERT_EQ(::mkfifo(board.at("show.ans").c_str(), 0666), 0);
  Finished finished = run_tavok({"8 show.ans"}, board.path());
  EXPECT_EQ(finished.status, 75);
  EXPECT_EQ(finished.errors,
            diagnostic(board.at("show.ans"), "Path/File access error",
                       "a FIFO or socket stands in its place, and tavok reads and writes plain "
                       "files only; remove it and put the file there"));
}

TEST(Diagnostics, AGoodRunWritesNothingOnStandardError) {
  Board board;
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  for (int run = 0; run < 3; ++run) {  // an entry, the next, the credit line
    Finished finished = run_tavok({"8 show.ans"}, board.path());
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.output, "");
    EXPECT_EQ(finished.errors, "");
  }
}
