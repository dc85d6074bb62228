// tavok-view's exit statuses and messages: output it cannot write, files it cannot show and
// usage mistakes each end with a status other than 0 and a line that says what is wrong.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "support/board.h"
#include "support/process.h"

namespace {

/// Where the viewer's standard output goes.
enum class Into { full_device, closed };

// Runs tavok-view with its standard output on /dev/full or closed; its stderr and status.
Finished run_viewer_into(Into into, const std::vector<std::string>& arguments,
                         const std::string& directory) {
  // The pipe carries standard error only, because standard output is what the test breaks.
  int errors[2];
  EXPECT_EQ(::pipe(errors), 0);
  std::vector<char*> argv;
  std::string program = TAVOK_VIEW_BINARY;
  argv.push_back(program.data());
  // exec wants writable char pointers, so the arguments are copied into strings of this function.
  // The copies must stay in place and unchanged until the child has called execv, as argv only
  // points into them. All of it is built before the fork, which leaves the child little but system
  // calls to make.
  std::vector<std::string> words = arguments;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(errors[1], STDERR_FILENO);
    // 125 and 126 are statuses that no test here expects, so a failed chdir or exec shows as a
    // mismatch and not as the viewer's own error. _exit leaves the stdio buffers copied from the
    // parent unflushed.
    if (::chdir(directory.c_str()) != 0) ::_exit(125);
    if (into == Into::closed) {
      ::close(STDOUT_FILENO);
    } else {
      // Opening /dev/full works; it is each write that fails, with ENOSPC, the source of the "no
      // space left on the device" message.
      int full = ::open("/dev/full", O_WRONLY);
      ::dup2(full, STDOUT_FILENO);
    }
    ::execv(argv[0], argv.data());
    ::_exit(126);
  }
  ::close(errors[1]);
  Finished finished;
  // One deadline serves both the reading and the wait for the child's end.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  char buffer[4096];
  for (;;) {
    pollfd wait{errors[0], POLLIN, 0};
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      // Leaving the loop, not the function, lets the pipe be closed and the child be waited for
      // after the kill too.
      break;
    }
    // Waiting 100 ms at a time brings the loop back to the deadline check even when the child
    // stays silent. A timeout (0) and an interrupted call (-1) are both simply tried again.
    if (::poll(&wait, 1, 100) <= 0) continue;
    ssize_t count = ::read(errors[0], buffer, sizeof buffer);
    // End of file comes only once no process holds the write end, which is why the parent closes
    // its own copy before this loop.
    if (count <= 0) break;
    finished.errors.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(errors[0]);
  finished.status = wait_until(child, deadline);
  return finished;
}

}  // namespace

TEST(ViewExit, OutputThatCannotBeWrittenFailsInEveryMode) {
  SKIP_FOR_WINDOWS_BUILD("its standard output is wine's, not a POSIX descriptor");
  Board board;
  // With buffered output, text this short may meet the error only at the final flush, so a viewer
  // that ignored a failed flush would wrongly end with 0.
  board.write("small.ans", "%CL\r\n|15x\r\n");  // far less than any buffer holds
  struct Case {
    std::vector<std::string> arguments;
  } cases[] = {{{"small.ans"}},
               {{"--html", "small.ans"}},
               {{"--ansi", "small.ans"}},
               {{"--ansi", "--sauce", "T", "small.ans"}},
               {{"--version"}},
               {{"-v"}},
               {{"--help"}}};
  for (const Case& c : cases) {
    for (Into into : {Into::full_device, Into::closed}) {
      Finished run = run_viewer_into(into, c.arguments, board.path());
      std::string name = c.arguments.front() + (into == Into::closed ? " closed" : " full");
      EXPECT_EQ(run.status, 1) << name << ": " << run.errors;
      // For the version and the help only the status is checked. "--version" is compared by itself
      // because it does not begin with "-v".
      if (c.arguments.front().rfind("-v", 0) != 0 && c.arguments.front() != "--version" &&
          c.arguments.front() != "--help") {
        // The message must begin with this text. On the full device that is the whole line with
        // its reason; on a closed output the reason after "cannot write" is left open.
        std::string said = into == Into::closed ? "tavok-view: standard output: cannot write"
                                                : "tavok-view: standard output: cannot write: no "
                                                  "space left on the device\n";
        EXPECT_EQ(run.errors.rfind(said, 0), 0u) << name << ": " << run.errors;
      }
    }
  }
}

TEST(ViewExit, FilesThatCannotBeShownAreNamed) {
  Board board;
  board.make_directory("misc");
  struct Case {
    std::vector<std::string> arguments;
    std::string said;
  } cases[] = {
      {{"misc"}, "tavok-view: misc: a directory; give a display file or an ANSI file in it\n"},
      {{"--html", "misc"},
       "tavok-view: misc: a directory; give a display file or an ANSI file in it\n"},
      {{"--png", "out.png", "misc"},
       "tavok-view: misc: a directory; give a display file or an ANSI file in it\n"},
      {{"absent.ans"}, "tavok-view: absent.ans: no such file\n"},
      {{"\x1b]0;owned\x07\x1b[2J.ans"},
       "tavok-view: \\x1b]0;owned\\x07\\x1b[2J.ans: no such file\n"},  // no byte a terminal acts on
  };
  // Each row ends with the file, so the last argument names the row in a failure.
  for (const Case& c : cases) {
    Finished run = run_program(TAVOK_VIEW_BINARY, c.arguments, board.path());
    EXPECT_EQ(run.status, 1) << c.arguments.back();
    EXPECT_EQ(run.errors, c.said);
    EXPECT_EQ(run.output, "");  // not an empty screen
  }
  // The row with --png was refused before any picture was made.
  EXPECT_FALSE(board.read("out.png").has_value());
}

TEST(ViewExit, UsageMistakesSayWhatIsWrong) {
  Board board;
  board.write("f.ans", "x");
  struct Case {
    std::vector<std::string> arguments;
    std::string said;
  } cases[] = {
      {{}, "no file to show: give a display file, an ANSI file or -"},
      {{"--html", "--ansi", "f.ans"},
       "--html, --ansi and --png each choose the output: give one of them"},
      {{"--png"}, "--png needs its PICTURE, the PNG file to write, before the files"},
      {{"--png", "out.png"},
       "no file to draw: --png PICTURE takes the picture's path, then the files"},
      {{"--sauce", "T", "f.ans"}, "--sauce goes with --ansi or --png"},
      {{"--codes", "dos", "f.ans"}, "--codes takes auto, pipe or none, not \"dos\""},
      {{"--html=yes", "f.ans"}, "--html takes no value"},
      {{"--bogus", "f.ans"}, "unknown option --bogus"},
  };
  for (const Case& c : cases) {
    Finished run = run_program(TAVOK_VIEW_BINARY, c.arguments, board.path());
    // Mistakes in the command line end with 2, files that cannot be shown with 1.
    EXPECT_EQ(run.status, 2) << c.said;
    // Only the first line is compared, so the viewer may add further lines after it. Without a
    // line end, find gives npos and the whole text is taken.
    EXPECT_EQ(run.errors.substr(0, run.errors.find('\n')), "tavok-view: " + c.said);
    EXPECT_EQ(run.output, "");
  }
  EXPECT_FALSE(board.read("out.png").has_value());
}

TEST(ViewExit, TheVersionAndTheCodesOption) {
  Board board;
  for (const char* spelling : {"-v", "--version"}) {
    Finished run = run_program(TAVOK_VIEW_BINARY, {spelling}, board.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("tavok-view ", 0), 0u);
  }
  // The text mixes a pipe code with an ANSI sequence. Shown without the option, the "|04" stays as
  // text; with --codes=pipe it is read as palette colour 4, red, which ANSI numbers 31.
  board.write("art.ans", "|04red\x1b[1mX");
  Finished plain = run_program(TAVOK_VIEW_BINARY, {"art.ans"}, board.path());
  Finished pipe = run_program(TAVOK_VIEW_BINARY, {"--codes=pipe", "art.ans"}, board.path());
  EXPECT_NE(plain.output.find("|04red"), std::string::npos);
  EXPECT_EQ(pipe.output.find("|04"), std::string::npos);
  EXPECT_NE(pipe.output.find("\x1b[31;40mred"), std::string::npos) << pipe.output;
}
