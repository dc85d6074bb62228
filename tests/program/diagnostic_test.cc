// The one line on standard error that a failed run leaves for the sysop: the file as the host
// names it, the failure, what the host said and what to do. A good run writes none.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "support/board.h"
#include "support/process.h"
#include "support/report_pattern.h"

namespace {

// Rows that test something other than the list use this one, so that the list is not what fails.
const std::string good_list = "A\r\nB\r\nEnd\r\n";

}  // namespace

// Each row builds a board of its own, runs tavok once and checks three things: a status above 0,
// the report on standard output and the exact line on standard error.
TEST(Diagnostics, EachCauseNamesTheFileAndWhatToDo) {
  // Shared by the three rows whose position file exists but yields no usable number. The
  // backslashes are doubled because the line must show \r\n as characters to type, not as the line
  // end itself.
  const std::string position_cause =
      "it must hold one number, the next entry to show; start it anew at the first: "
      "printf ' 1 \\r\\n' > @/tavok.pla";
  // The two blanks after echo matter: cmd takes the first as the separator and writes the second,
  // so the file begins with a blank as " 1 " does.
  const std::string windows_position_cause =
      "it must hold one number, the next entry to show; start it anew at the first: "
      "echo  1 > @/tavok.pla";
  // The ending that the rows for a second dot and for a long name have in common, each after its
  // own first half.
  const std::string dos_name =
      "a DOS name is at most 8 characters, a dot and at most 3 more "
      "(such as ONELINE1.ANS)";
  struct Case {
    std::string name;
    // An empty string is not the same as "-": it writes a file of no bytes, which the "empty list"
    // row needs.
    std::string list;      // "-": no list file
    std::string position;  // "-": no position file
    // Handed over as one single argument, blanks included, so the program gets the digit and the
    // path as one command tail.
    std::string arguments;
    // Used twice: report_pattern looks for it in the report on standard output, and diagnostic
    // puts it in the line on standard error.
    std::string text;
    std::string about;  // what the line names ("@": the board's directory); the command line
                        // reaches the file layer in upper case
    std::string cause;  // the whole cause
    // The default lets a row stop after cause; the empty string then means that both builds give
    // the same cause.
    std::string windows_cause = "";  // the Windows build's, where it differs ("-": a row that
                                     // the host has no such thing for)
  } cases[] = {
      {"LF line ends", "A\nB\nEnd\n", " 1 \r\n", "8 show.ans", "Input past end of file",
       "@/tavok.txt",
       "its lines end in LF alone (LF line ends), so the list reads as one line; convert them to "
       "CR LF: tavok-list fix, or sed -i 's/\\r*$/\\r/' @/tavok.txt",
       "its lines end in LF alone (LF line ends), so the list reads as one line; convert them to "
       "CR LF: tavok-list -C @ fix"},
      {"one line only", "A\r\n", " 1 \r\n", "8 show.ans", "Input past end of file", "@/tavok.txt",
       "the list holds one line only; entries follow it, one a line, and End last"},
      {"empty list", "", " 1 \r\n", "8 show.ans", "Input past end of file", "@/tavok.txt",
       "the list is empty; it holds one entry a line, and End last"},
      {"missing list", "-", " 1 \r\n", "8 show.ans", "File not found", "@/tavok.txt",
       "no such file in @; the board's position file is here, but its list is missing; make "
       "it: printf 'Welcome to the board!\\r\\nEnd\\r\\n' > @/tavok.txt",
       "no such file in @; the board's position file is here, but its list is missing; make "
       "it: > @/tavok.txt echo Welcome to the board!& >> @/tavok.txt echo End"},
      {"missing position", good_list, "-", "8 show.ans", "File not found", "@/tavok.pla",
       "no such file in @; the board's list is here, but its position file is missing; make "
       "it: printf ' 1 \\r\\n' > @/tavok.pla",
       "no such file in @; the board's list is here, but its position file is missing; make "
       "it: echo  1 > @/tavok.pla"},
      {"no board here", "-", "-", "8 show.ans", "File not found", "@/tavok.txt",
       "no such file in @; a run reads the list and the position file in its current "
       "directory: cd to the board's directory first, or make a new board here: tavok-list "
       "init"},
      {"misspelt directory", good_list, " 1 \r\n", "8 sbu/show.ans", "Path not found", "@/sbu",
       "no such directory, but one of a near name is there, @/sub: correct the path to it"},
      {"position not a number", good_list, "5.5%\r\n", "8 show.ans", "Type mismatch", "@/tavok.pla",
       position_cause, windows_position_cause},
      {"empty position", good_list, "\x1a", "8 show.ans", "Input past end of file", "@/tavok.pla",
       position_cause, windows_position_cause},
      {"huge position", good_list, "1E39\r\n", "8 show.ans", "Overflow", "@/tavok.pla",
       position_cause, windows_position_cause},
      {"two dots", good_list, " 1 \r\n", "8 oneliner.1.ans", "Bad file name", "ONELINER.1.ANS",
       "\"ONELINER.1.ANS\" holds a second dot; " + dos_name},
      {"long name", good_list, " 1 \r\n", "8 oneliners.ans", "Bad file name", "ONELINERS.ANS",
       "\"ONELINERS.ANS\" has more than 8 characters before its dot; " + dos_name},
      {"wildcard", good_list, " 1 \r\n", "7 *.ans", "Bad file name", "*.ANS",
       "\"*\" cannot stand in a DOS name"},
      {"other drive", good_list, " 1 \r\n", "7 d:\\show.ans", "Device unavailable", "D:\\SHOW.ANS",
       "this host has no drive D:"},
      {"missing directory", good_list, " 1 \r\n", "8 nodir/misc/show.ans", "Path not found",
       "@/nodir", "no such directory; make it first: mkdir -p @/nodir/misc",
       "no such directory; make it first: mkdir @/nodir/misc"},
      {"missing directory with a blank", good_list, " 1 \r\n", "8 a b/show.ans", "Path not found",
       "@/a b", "no such directory; make it first: mkdir -p '@/a b'",
       "no such directory; make it first: mkdir \"@/a b\""},
      {"file as directory", good_list, " 1 \r\n", "8 tavok.txt/show.ans", "Path not found",
       "@/tavok.txt", "it is a file, not a directory; a directory must stand there"},
      {"directory as display", good_list, " 1 \r\n", "8 sub", "Path/File access error", "@/sub",
       "it is a directory; name a file in it, such as @/sub/oneliner.ans",
       "it is a directory; name a file in it, such as @/sub/ONELINER.ANS"},
      {"colour alone", good_list, " 1 \r\n", "7", "Bad file name or number", "the command line",
       "it names no display file after the colour digit; name one there, such as tavok 8 "
       "/bbs/misc/oneliner.ans",
       "it names no display file after the colour digit; name one there, such as tavok 8 "
       "C:\\BBS\\MISC\\ONELINER.ANS"},
      {"keyboard as display", good_list, " 1 \r\n", "8 KYBD:", "Bad file mode", "KYBD:",
       "KYBD: is the keyboard (standard input), which can only be read; name a file or a "
       "device that can be written there"},
      {"escape in a name", good_list, " 1 \r\n", "8 x\x1b[2J/a", "Bad file name", "X\\x1b[2J/A",
       "the byte 0x1B cannot stand in a DOS name"},
      {"colour left out", good_list, " 1 \r\n", "/nodir/show.ans", "Path not found", "@/nodir",
       "no such directory; make it first: mkdir -p @/nodir; the command line's first character, "
       "\"/\", is no digit, yet it was taken for the colour (8) and left out of the display "
       "path; give the colour first: tavok 8 /nodir/show.ans",
       "no such directory; make it first: mkdir @/nodir; the command line's first character, "
       "\"/\", is no digit, yet it was taken for the colour (8) and left out of the display "
       "path; give the colour first: tavok 8 /nodir/show.ans"},
      {"percent colour", good_list, " 1 \r\n", "%1 show.ans", "Type mismatch", "the command line",
       "it begins with the frame colour, a digit 1 to 9, then the display file: "
       "tavok 8 /bbs/misc/oneliner.ans",
       "it begins with the frame colour, a digit 1 to 9, then the display file: tavok 8 "
       "C:\\BBS\\MISC\\ONELINER.ANS"},
      // Windows hands the program characters, and the OEM code page lacks the Polish ones;
      // on POSIX the name is bytes, and these are more than 8 before the dot.
      {"a letter the DOS code page lacks", good_list, " 1 \r\n",
       "8 za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87.ans", "Bad file name",
       "ZA\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87.ANS", "-", "\"\xc5\xbc\" cannot stand in a DOS name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Skips a row only when the cause for the build under test is "-". The row with Polish letters
    // has "-" as its cause, so it runs for the Windows build alone. An empty windows_cause is not
    // "-", and such a row runs on both.
    if ((program_is_windows_build() ? c.windows_cause : c.cause) == "-") continue;
    Board board;
    // Made for each row: "8 sbu/show.ans" needs a directory of a near name to be pointed to, and
    // "8 sub" needs a directory where a file should be.
    board.make_directory("sub");
    if (c.list != "-") board.write("tavok.txt", c.list);
    if (c.position != "-") board.write("tavok.pla", c.position);
    // "@" and the path that follows it, as the program under test names them.
    auto here = [&](const std::string& text) {
      // The group takes letters, digits, underscores, dots, slashes and hyphens after "@", and
      // stops at a blank, a colon, a semicolon or a quote. In "@/sub: correct the path to it" it
      // takes "/sub"; in "no such file in @; the board's" it takes nothing, which leaves the
      // board's directory itself.
      static const std::regex board_path("@([-./\\w]*)");
      std::string named;
      std::sregex_iterator at(text.begin(), text.end(), board_path), end;
      std::size_t done = 0;
      for (; at != end; ++at) {
        // The path after "@" is joined on before host_path is called, so the whole path is put in
        // the host's form and not just the board's part. The text between two matches is copied as
        // it stands.
        named +=
            text.substr(done, at->position() - done) + host_path(board.path() + (*at)[1].str());
        // Moves past the match, so the next round copies only from there on.
        done = at->position() + at->length();
      }
      // Adds what follows the last match. A text without "@", such as "KYBD:", never enters the
      // loop and comes back unchanged.
      return named + text.substr(done);
    };
    // Falls back to cause when the row gives no Windows wording. It is chosen before here() runs,
    // since both wordings may hold "@".
    const std::string& cause =
        program_is_windows_build() && !c.windows_cause.empty() ? c.windows_cause : c.cause;
    Finished finished = run_tavok({c.arguments}, board.path());
    EXPECT_GT(finished.status, 0);
    EXPECT_TRUE(std::regex_match(finished.output, report_pattern(c.text))) << finished.output;
    // Compares the whole of standard error, so a second line or a stray byte fails the row too.
    EXPECT_EQ(finished.errors, diagnostic(here(c.about), c.text, here(cause)));
  }
}

TEST(Diagnostics, TheHostsOwnDevicesAndRootAreNamedAsSuch) {
  SKIP_FOR_WINDOWS_BUILD("the names are this host's");
  // The lines are written out in full, with no "@", because these paths start at the host's root
  // and not in the board. Some literals are split after \x9b because a hex escape takes in every
  // hex digit that follows, and the 2 would become part of it.
  struct Case {
    std::string arguments;
    std::string line;
  } cases[] = {
      {"8 /dev/full", "tavok: /dev/full: Device I/O error: the device takes no more bytes\n"},
      {"8 \\.",
       "tavok: /: Path/File access error: it is a directory; name a file in it, such as "
       "/oneliner.ans\n"},
      // A byte that 8-bit terminals take as ESC [, alone and as UTF-8 spells it; other
      // characters of UTF-8 stay whole.
      {"8 /x\x9b"
       "2j/a",
       "tavok: /x\\x9b2j: Path not found: no such directory; make it first: mkdir -p "
       "'/x\\x9b2j'\n"},
      {"8 /x\xc2\x9b"
       "2j\xe2\x80\x94/a",
       "tavok: /x\\xc2\\x9b2j\xe2\x80\x94: Path not found: no such directory; make it first: "
       "mkdir -p '/x\\xc2\\x9b2j\xe2\x80\x94'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Board board;
    // List and position are good in each round, so the display path is the only thing left to
    // fail.
    board.write("tavok.txt", good_list);
    board.write("tavok.pla", " 1 \r\n");
    EXPECT_EQ(run_tavok({c.arguments}, board.path()).errors, c.line);
  }
}

TEST(Diagnostics, AScreenThatNobodyReadsIsNamed) {
  SKIP_FOR_WINDOWS_BUILD("a pipe closed at its far end is this host's");
  // Standard output is a pipe whose reader has gone before the run starts.
  Board board;
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  // The read end of this pipe is closed before the fork, so neither process holds one and the
  // child's first write to it must fail. The errors pipe keeps its reader, the test itself.
  int output[2];
  int errors[2];
  ASSERT_EQ(::pipe(output), 0);
  ASSERT_EQ(::pipe(errors), 0);
  ::close(output[0]);
  pid_t child = ::fork();
  // The child leaves by execl or _exit and never returns into the test: otherwise a second copy of
  // the test program would run on. Its 126 (no change of directory) and 127 (no start) differ from
  // the 57 expected below.
  if (child == 0) {
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(errors[1], STDERR_FILENO);
    // tavok reads its list and position file in the current directory, so the change comes before
    // execl. The alarm set next stays pending across execl and therefore covers the run itself.
    if (::chdir(board.path().c_str()) != 0) ::_exit(126);
    ::alarm(20);  // the run, and so the test's reading, ends in time whatever it does
    ::execl(TAVOK_BINARY, TAVOK_BINARY, "8 SCRN:", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(output[1]);
  ::close(errors[1]);
  // Reading ends when read gives 0, which happens only once no write end is open. That is why the
  // parent closed its own copy above; with it open, this loop would wait for ever after the child
  // had gone.
  std::string line;
  char bytes[512];
  // Read to the end before waitpid, so the child cannot block on a full pipe while the parent
  // waits for its exit.
  for (ssize_t got; (got = ::read(errors[0], bytes, sizeof bytes)) > 0;)
    line.append(bytes, static_cast<std::size_t>(got));
  ::close(errors[0]);
  int raw = 0;
  ::waitpid(child, &raw, 0);
  // WIFEXITED requires that the run ended by itself: a child killed by SIGPIPE, the default fate
  // of a writer to a pipe without readers, or by the alarm would fail here. raw is waitpid's
  // encoded value, so 57 has to be taken out with WEXITSTATUS.
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 57) << raw;
  // The two colons are right: the first belongs to the device name SCRN:, the second separates the
  // name from the failure.
  EXPECT_EQ(line, "tavok: SCRN:: Device I/O error: nothing reads the pipe any more\n");
}

TEST(Diagnostics, AFifoInPlaceOfTheDisplayFileIsNamed) {
  SKIP_FOR_WINDOWS_BUILD("the Windows host has no FIFOs, and wine replaces one like a file");
  Board board;
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  // Nothing opens this FIFO for reading, so an ordinary open for writing would wait for a reader.
  // The run must notice what stands there and end with a refusal instead.
  ASSERT_EQ(::mkfifo(board.at("show.ans").c_str(), 0666), 0);
  Finished finished = run_tavok({"8 show.ans"}, board.path());
  // 75 goes with "Path/File access error", as 57 goes with "Device I/O error" in the test above.
  EXPECT_EQ(finished.status, 75);
  EXPECT_EQ(finished.errors,
            diagnostic(board.at("show.ans"), "Path/File access error",
                       "a FIFO or socket stands in its place, and tavok reads and writes plain "
                       "files (a display goes to a pipe of this user or of root only while "
                       "something reads it); remove it and put the file there"));
}

TEST(Diagnostics, AGoodRunWritesNothingOnStandardError) {
  // Made once, outside the loop: each run starts from the position that the run before it left,
  // which is how the third comes to the credit line.
  Board board;
  board.write("tavok.txt", good_list);
  board.write("tavok.pla", " 1 \r\n");
  for (int run = 0; run < 3; ++run) {  // an entry, the next, the credit line
    Finished finished = run_tavok({"8 show.ans"}, board.path());
    EXPECT_EQ(finished.status, 0);
    // The display goes to show.ans, so a good run leaves the screen empty as well.
    EXPECT_EQ(finished.output, "");
    EXPECT_EQ(finished.errors, "");
  }
}
