// Every remedy that a failed run gives as a command is right for its case: run as written,
// in the host's own shell, it mends the board, and the next run succeeds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "support/board.h"
#include "support/process.h"

namespace {

const std::string good_list = "A\r\nB\r\nEnd\r\n";

// The directory of a program, from its path.
std::string directory_of(const std::string& program) {
  return program.substr(0, program.find_last_of('/'));
}

// Runs a command line of the host's shell in the board's directory, with the programs found
// by their names as an installation finds them: sh for the POSIX build, cmd under wine for
// the Windows one.
Finished run_in_shell(const std::string& command, const Board& board) {
  if (!program_is_windows_build()) {
    std::string path = directory_of(TAVOK_LIST_BINARY) + ":" + directory_of(TAVOK_BINARY) + ":" +
                       std::getenv("PATH");
    return run_program("/bin/sh", {"-c", "PATH='" + path + "'; " + command}, board.path());
  }
  const std::string top = TAVOK_SOURCE_DIR;
  ::setenv("WINEDEBUG", "-all", 0);
  ::setenv("WINEPREFIX", (top + "/build/wine-prefix").c_str(), 0);
  ::setenv("WINEPATH", host_path(top + "/build/windows/src").c_str(), 1);
  return run_program(top + "/tests/support/wine-unrandomized", {"cmd", "/c", command}, board.path(),
                     "", 120);
}

}  // namespace

TEST(Remedies, EachCommandThatAFailureAdvisesMendsTheBoard) {
  struct Case {
    std::string name;
    std::string list;             // "-": no list file
    std::string position;         // "-": no position file
    std::string arguments;        // the failing run's
    std::string command;          // the remedy, as the line gives it ("@": the board's directory)
    std::string windows_command;  // the Windows build's ("-": none to run there)
    std::string next = "";        // the next run's arguments, where they differ
    std::string list_after = "";  // the list the remedy makes, where it makes one
  } cases[] = {
      {"missing position", good_list, "-", "8 show.ans", "printf ' 1 \\r\\n' > @/tavok.pla",
       "echo  1 > @/tavok.pla"},
      {"missing list", "-", " 1 \r\n", "8 show.ans",
       "printf 'Welcome to the board!\\r\\nEnd\\r\\n' > @/tavok.txt",
       "> @/tavok.txt echo Welcome to the board!& >> @/tavok.txt echo End", "",
       "Welcome to the board!\r\nEnd\r\n"},
      {"no board here", "-", "-", "8 show.ans", "tavok-list init", "tavok-list init"},
      {"position not a number", good_list, "5.5%\r\n", "8 show.ans",
       "printf ' 1 \\r\\n' > @/tavok.pla", "echo  1 > @/tavok.pla"},
      {"LF line ends, fixed", "A\nB\nEnd\n", " 1 \r\n", "8 show.ans", "tavok-list fix",
       "tavok-list -C @ fix"},
      {"LF line ends, by sed", "A\nB\nEnd\n", " 1 \r\n", "8 show.ans",
       "sed -i 's/\\r*$/\\r/' @/tavok.txt", "-"},
      {"missing directory", good_list, " 1 \r\n", "8 nodir/misc/show.ans", "mkdir -p @/nodir/misc",
       "mkdir @/nodir/misc"},
      {"colour left out", good_list, " 1 \r\n", "sub/show.ans", "tavok 8 sub/show.ans",
       "tavok 8 sub/show.ans", "8 sub/show.ans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string command = program_is_windows_build() ? c.windows_command : c.command;
    if (command == "-") continue;
    Board board;
    board.make_directory("sub");
    if (c.list != "-") board.write("tavok.txt", c.list);
    if (c.position != "-") board.write("tavok.pla", c.position);
    // "@" and the path that follows it, as the program under test names them.
    static const std::regex board_path("@([-./\\w]*)");
    std::string named;
    std::sregex_iterator at(command.begin(), command.end(), board_path), end;
    std::size_t done = 0;
    for (; at != end; ++at) {
      named +=
          command.substr(done, at->position() - done) + host_path(board.path() + (*at)[1].str());
      done = at->position() + at->length();
    }
    command = named + command.substr(done);
    Finished failed = run_tavok({c.arguments}, board.path());
    EXPECT_GT(failed.status, 0);
    EXPECT_NE(failed.errors.find(command), std::string::npos) << failed.errors;
    Finished mended = run_in_shell(command, board);
    EXPECT_EQ(mended.status, 0) << mended.output << mended.errors;
    if (!c.list_after.empty()) {
      EXPECT_EQ(board.read("tavok.txt"), c.list_after);
    }
    Finished next = run_tavok({c.next.empty() ? c.arguments : c.next}, board.path());
    EXPECT_EQ(next.status, 0) << next.errors;
    EXPECT_EQ(next.errors, "");
  }
}
