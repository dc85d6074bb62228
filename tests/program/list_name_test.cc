// What tavok will really write: for each command line, the colour and the host file that
// tavok-list name and check --display report, checked against the run of tavok that follows.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/board.h"
#include "support/display_bytes.h"
#include "support/process.h"

namespace {

// The text with every "@" made the board's directory.
std::string at_board(std::string text, const Board& board) {
  // Each pass searches again from the front, so the loop needs a board path with no "@" of its own
  // to come to an end. With the board at /tmp/b, "@/misc" becomes "/tmp/b/misc".
  for (std::size_t at; (at = text.find('@')) != std::string::npos;)
    text.replace(at, 1, board.path());
  return text;
}

// The text stops just after an opening quote. A case appends the character and the closing quote,
// and then as much of the message as it wants to hold to, since the warnings are compared by their
// start.
const std::string colour_left_out = "warning: the command line's first character, \"";

}  // namespace

// Both programs get the same single word on the same board, tavok-list first: once tavok has run,
// the file exists, and name would no longer say "(a new file)".
TEST(ListName, TheColourAndFileOfACommandLineAreWhatTavokWrites) {
  struct Case {
    std::string arguments;  // tavok's, as one word ("@": the board's directory)
    std::string colour;     // the colour line
    std::string written;    // the file reported (and then written), as said; empty: none
    std::vector<std::string> warnings;  // the start of each warning line, in order
    int status;                         // tavok's exit status
  } cases[] = {
      {"8 misc/show.ans",
       "colour 8: the frame's pipe code |08",
       "@/misc/show.ans (a new file)",
       {},
       0},
      {"3 MISC/Old.Ans", "colour 3: the frame's pipe code |03", "@/misc/Old.ans", {}, 0},
      // A long name that the host finds by its DOS form: the file asked for, no warning.
      {"8 hnewsysop/show.ans",
       "colour 8: the frame's pipe code |08",
       "@/hnewsysop/show.ans (a new file)",
       {},
       0},
      {"8 misc/LongNames", "colour 8: the frame's pipe code |08", "@/misc/longnames", {}, 0},
      {"oneliner.ans",
       "colour 8: the frame's pipe code |08",
       "@/neliner.ans (a new file)",
       {colour_left_out + "o\", is no digit, yet it was taken for the colour (8) and left out of "
                          "the display path; give the colour first: tavok 8 oneliner.ans"},
       0},
      {"-1bogus",
       "colour 8: the frame's pipe code |08",
       "@/1bogus (a new file)",
       {colour_left_out + "-\""},
       0},
      {"8 misc/oneliners",
       "colour 8: the frame's pipe code |08",
       "@/misc/oneliner.s (a new file)",
       {"warning: \"oneliners\" is cut to the DOS name ONELINER.S, so tavok writes "
        "@/misc/oneliner.s; a DOS name is at most 8 characters, a dot and at most 3 more"},
       0},
      {"4 longnames",
       "colour 4: the frame's pipe code |04",
       "@/longname.s (a new file)",
       {"warning: \"longnames\" is cut to the DOS name LONGNAME.S, so tavok writes @/longname.s; "
        "a DOS name is at most 8 characters, a dot and at most 3 more"},
       0},
      {"5 misc/oneliner.ansi",
       "colour 5: the frame's pipe code |05",
       "@/misc/oneliner.ans (a new file)",
       {"warning: \"oneliner.ansi\" is cut to the DOS name ONELINER.ANS"},
       0},
      {"15 show.ans",
       "colour 1: the frame's pipe code |01",
       "@/5 show.ans (a new file)",
       {"warning: the colour is one digit, 1 to 9: \"15 show.ans\" is read as colour 1 and the "
        "display path \"5 show.ans\""},
       0},
      {"@/misc/oneliner.ans",
       "colour 8: the frame's pipe code |08",
       "",
       {colour_left_out + "/\"", "warning: tavok fails with 76: @/tmp: Path not found"},
       76},
      {"8 misc",
       "colour 8: the frame's pipe code |08",
       "",
       {"warning: tavok fails with 75: @/misc is a directory; name a file in it, such as "
        "@/misc/oneliner.ans"},
       75},
      {"8 one.1.ans",
       "colour 8: the frame's pipe code |08",
       "",
       {"warning: tavok fails with 64: ONE.1.ANS: Bad file name: \"ONE.1.ANS\" holds a second "
        "dot"},
       64},
      {"7",
       "colour 7: the frame's pipe code |07",
       "",
       {"warning: tavok fails with 52: the display file: Bad file name or number"},
       52},
  };
  // Each case has a board of its own, because tavok's run leaves a display file and moves the
  // position on, which would change what a later case finds.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Board board;
    // These files decide which names are found and which are cut. "misc/LongNames" finds the
    // longnames in misc, nine letters and all, while "4 longnames" looks in the board's own
    // directory, where there is no such file, and so is cut to longname.s.
    board.make_directory("misc");
    board.write("misc/Old.ans", "old");
    board.write("misc/longnames", "old");
    board.make_directory("hnewsysop");
    board.write("tavok.txt", "Hello\r\nEnd\r\n");
    board.write("tavok.pla", " 1 \r\n");
    std::string arguments = at_board(c.arguments, board);
    // The absolute path with its colour left out reaches the board's first directory, /tmp.
    Finished named = run_program(TAVOK_LIST_BINARY, {"name", arguments}, board.path());
    // The lines are built in the order name prints them: the colour, then the file if one would be
    // written, then the warnings. A case that tavok fails on has no "writes" line.
    std::string expected = c.colour + "\n";
    if (!c.written.empty()) {
      expected += "writes " + at_board(c.written, board) + "\n";
    }
    EXPECT_EQ(named.output.substr(0, expected.size()), expected) << named.output;
    // substr throws when its start is past the end, so the start is held to the output's length:
    // output that is too short then gives failed expectations, not an exception.
    std::string rest = named.output.substr(std::min(expected.size(), named.output.size()));
    for (const std::string& warning : c.warnings) {
      std::string line = at_board(warning, board);
      EXPECT_EQ(rest.substr(0, line.size()), line) << rest;
      // Drops the line just compared. If no newline is left, find gives npos and npos + 1 wraps to
      // 0, so the rest stays as it is and, unless empty already, fails the check for an empty rest
      // below.
      rest = rest.substr(std::min(rest.size(), rest.find('\n') + 1));
    }
    EXPECT_EQ(rest, "");
    // Any warning makes name exit with 1, even where tavok goes on to succeed: "8 misc/oneliners"
    // is warned of, yet tavok's own status is 0.
    EXPECT_EQ(named.status, c.warnings.empty() ? 0 : 1);

    Finished run = run_tavok({arguments}, board.path());
    EXPECT_EQ(run.status, c.status) << run.errors;
    if (!c.written.empty()) {
      std::string file = at_board(c.written.substr(0, c.written.find(" (a new file)")), board);
      // Character 7 of the colour line is the digit after "colour ", so "colour 3: ..." gives
      // "03". Reading the file through the reported path shows that report and run agree, and for
      // misc/Old.ans also that its "old" was replaced.
      EXPECT_EQ(read_file(file), expected_display(padded("Hello"), "0" + c.colour.substr(7, 1)));
    }
  }
}

TEST(ListName, CheckDisplayWarnsOfWhatTavokDoesWithThePath) {
  Board board;
  board.make_directory("misc");
  board.write("tavok.txt", "Hello\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  // Too many characters before a dot are refused, too many after it are cut: "oneliners.a" fails
  // with 64, and "x.ansi" becomes X.ANS. The finding is the whole output, so a second line would
  // fail the case.
  struct Case {
    std::string path;
    std::string finding;  // check's whole output; empty: clean
  } cases[] = {
      {"misc/show.ans", ""},
      {"misc/oneliners.a",
       "misc/oneliners.a:1: tavok fails with 64: MISC/ONELINERS.A: Bad file name: \"ONELINERS.A\" "
       "has more than 8 characters before its dot; a DOS name is at most 8 characters, a dot and "
       "at most 3 more (such as ONELINE1.ANS)\n"},
      {"misc/x.ansi",
       "misc/x.ansi:1: \"x.ansi\" is cut to the DOS name X.ANS, so tavok writes @/misc/x.ans; a "
       "DOS name is at most 8 characters, a dot and at most 3 more\n"},
      {"misc",
       "misc:1: tavok fails with 75: @/misc is a directory; name a file in it, such as "
       "@/misc/oneliner.ans\n"},
      {"nodir/x.ans",
       "nodir/x.ans:1: tavok fails with 76: @/nodir: Path not found: no such directory; make it "
       "first: mkdir -p @/nodir\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Finished checked = run_program(TAVOK_LIST_BINARY, {"check", "--display", c.path}, board.path());
    EXPECT_EQ(checked.output, at_board(c.finding, board));
    EXPECT_EQ(checked.status, c.finding.empty() ? 0 : 1);
  }
}

TEST(ListName, AFileThisUserCannotWriteIsWarnedOfAsTavokFindsIt) {
  SKIP_FOR_WINDOWS_BUILD("other users and their permissions are the POSIX host's");
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  const Identity user{20001, 20010};
  Board board;
  ::chmod(board.path().c_str(), 0755);
  board.write("tavok.txt", "Hello\r\nEnd\r\n");
  // The position file is given to the user below because a run of tavok moves the position on;
  // tavok.txt stays root's.
  board.write("tavok.pla", " 1 \r\n");
  ::chown(board.path().c_str(), user.uid, user.gid);
  ::chown(board.at("tavok.pla").c_str(), user.uid, user.gid);
  // The programs where the user can run them (the build's directory may shut it out).
  board.make_directory("bin");
  for (const char* program : {TAVOK_BINARY, TAVOK_LIST_BINARY}) {
    std::string name = std::string(program).substr(std::string(program).rfind('/') + 1);
    board.write("bin/" + name, read_file(program).value_or(""));
    ::chmod(board.at("bin/" + name).c_str(), 0755);
  }
  board.make_directory("ro");  // root's, and no one else may make files in it
  ::chmod(board.at("ro").c_str(), 0755);
  board.write("ro/open.ans", "");  // but this file the user may write in place
  ::chown(board.at("ro/open.ans").c_str(), user.uid, user.gid);
  // This file stays root's in a directory that takes no new files, so both ways of writing are
  // closed to the user: putting a new file in its place and writing it where it is.
  board.write("ro/shut.ans", "");
  struct Case {
    std::string path;     // as given ("@": the board's directory)
    std::string warning;  // empty: none, and tavok writes the file
  } cases[] = {
      {"/tavokno.ans",
       "warning: tavok cannot write /tavokno.ans: this user may not make files in /, where tavok "
       "makes the display file; give the board's user write access to it\n"},
      {"ro/new.ans",
       "warning: tavok cannot write @/ro/new.ans: this user may not make files in "
       "@/ro, where tavok makes the display file; give the board's user write "
       "access to it\n"},
      {"ro/open.ans", ""},
      {"ro/shut.ans",
       "warning: tavok cannot write @/ro/shut.ans: this user may neither replace it (@/ro takes "
       "no new file) nor write it: permission denied: this user may not write it; give the "
       "board's user write access to it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Finished named =
        run_program_as(user, board.at("bin/tavok-list"), {"name", "8", c.path}, board.path());
    std::string written = "writes " + (c.path[0] == '/' ? c.path : board.at(c.path));
    // Whether the file is new is read off the path: "new" in it, or a leading slash as in
    // /tavokno.ans. A case added here has to keep to that, or the "(a new file)" expected will be
    // wrong.
    bool made = c.path.find("new") != std::string::npos || c.path[0] == '/';
    EXPECT_EQ(named.output, "colour 8: the frame's pipe code |08\n" + written +
                                (made ? " (a new file)\n" : "\n") + at_board(c.warning, board));
    EXPECT_EQ(named.status, c.warning.empty() ? 0 : 1);
    Finished run = run_program_as(user, board.at("bin/tavok"), {"8 " + c.path}, board.path());
    // In these cases a warning means that tavok fails, with 75; that is not so of the cut names in
    // the first test.
    EXPECT_EQ(run.status, c.warning.empty() ? 0 : 75) << run.errors;
  }
}
