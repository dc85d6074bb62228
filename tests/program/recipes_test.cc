// The recipes of the README and of docs/boards.md, taken from the documents and run as they are
// written, with /bbs and the home directory moved into a board of the test's own.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/board.h"
#include "support/display_bytes.h"
#include "support/process.h"
#include "support/small_disk.h"

namespace {

// The indented code block that follows the first line holding `marker` in a document of the
// source tree, without its indent.
std::string code_block_after(const std::string& document, const std::string& marker) {
  std::ifstream file(std::string(TAVOK_SOURCE_DIR) + "/" + document);
  std::string line;
  while (std::getline(file, line) && line.find(marker) == std::string::npos) {
  }
  std::string block;
  bool started = false;
  while (std::getline(file, line)) {
    if (line.rfind("    ", 0) == 0) {
      block += line.substr(4) + "\n";
      started = true;
    } else if (started && !line.empty()) {
      break;
    }
  }
  return block;
}

// The text with every "/bbs" moved under `root`.
std::string moved(std::string text, const std::string& root) {
  for (std::size_t at = 0; (at = text.find("/bbs", at)) != std::string::npos;) {
    text.replace(at, 4, root + "/bbs");
    at += root.size() + 4;
  }
  return text;
}

// A shell script that finds the built programs by their names, as an installed one does.
std::string with_programs(const std::string& script) {
  std::string programs(TAVOK_LIST_BINARY);
  programs = programs.substr(0, programs.rfind('/'));
  return "PATH=" + programs + ":$PATH\n" + script;
}

}  // namespace

TEST(Recipes, TheReadmesTavokListLinesRunAsWritten) {
  Board board;
  board.make_directory("bbs");
  board.make_directory("bbs/misc");
  std::string block = code_block_after("README.md", "## Keeping the list from the shell");
  ASSERT_NE(block.find("tavok-list -C /bbs/tavok init"), std::string::npos) << block;
  std::istringstream lines(moved(block, board.path()));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    SCOPED_TRACE(line);
    Finished ran = run_program("/bin/sh", {"-c", with_programs(line)}, board.path());
    EXPECT_EQ(ran.status, 0) << ran.output << ran.errors;
    EXPECT_EQ(ran.errors, "");
    ++count;
  }
  EXPECT_EQ(count, 7);
  Finished run =
      run_program("/bin/sh", {"-c", with_programs("cd bbs/tavok && tavok 8 ../misc/oneliner.ans")},
                  board.path());
  EXPECT_EQ(run.status, 0) << run.errors;
}

TEST(Recipes, TheFirstBoardOfBoardsMdRunsAsWritten) {
  Board home;
  std::string block =
      code_block_after("docs/boards.md", "Set the rotation going once, as the board's user");
  ASSERT_NE(block.find("mkdir -p ~/bbs/tavok"), std::string::npos) << block;
  Finished ran =
      run_program("/bin/sh", {"-c", with_programs("HOME=" + home.path() + "\n" + block)}, "/");
  EXPECT_EQ(ran.status, 0) << ran.errors;
  EXPECT_EQ(ran.errors, "");
  EXPECT_EQ(home.read("bbs/misc/oneliner.ans"), expected_display(padded("Welcome to the board")));
  EXPECT_EQ(home.read("bbs/tavok/tavok.pla"), " 2 \r\n");
}

TEST(Recipes, TheLoggerRecipeLogsEachUsersOwnLine) {
  SKIP_FOR_WINDOWS_BUILD("the recipe is a Linux shell's, run by other users");
  if (::geteuid() != 0) GTEST_SKIP() << "acting as other users needs root";
  const Identity first{20001, 20010};
  const Identity second{20003, 20030};  // of another group: it cannot write the first one's files
  Board shared;
  ::chmod(shared.path().c_str(), 0755);
  // logger stands in for the system's: it appends its message to a log file.
  shared.make_directory("bin");
  shared.write("bin/logger",
               "#!/bin/sh\nshift 2\nprintf '%s\\n' \"$*\" >> " + shared.at("log") + "\n");
  shared.write("log", "");
  ::chmod(shared.at("bin").c_str(), 0755);
  ::chmod(shared.at("bin/logger").c_str(), 0755);
  ::chmod(shared.at("log").c_str(), 0666);
  // The programs where the other users can run them (the build's directory may shut them out).
  for (const char* program : {TAVOK_BINARY, TAVOK_LIST_BINARY}) {
    std::string name = std::string(program).substr(std::string(program).rfind('/') + 1);
    shared.write("bin/" + name, read_file(program).value_or(""));
    ::chmod(shared.at("bin/" + name).c_str(), 0755);
  }
  std::string recipe = code_block_after("docs/boards.md", "In a script:");
  ASSERT_NE(recipe.find("logger -t tavok"), std::string::npos) << recipe;

  struct Turn {
    const Identity* user;
    std::string root;    // where its /bbs lies
    bool with_position;  // else the run fails with 53
    std::string logged;  // the start of its line in the log
  } turns[] = {
      {&first, shared.at("a"), false,
       "failed with status 53: tavok: @/bbs/tavok/tavok.pla: File "
       "not found: no such file in @/bbs/tavok; "},
      {&second, shared.at("b"), true,
       "failed with status 76: tavok: @/bbs/misc: Path not found: "
       "no such directory; make it first: mkdir -p @/bbs/misc"},
  };
  std::string expected;
  for (const Turn& turn : turns) {
    SCOPED_TRACE(turn.root);
    std::string tavok_directory = turn.root + "/bbs/tavok";
    for (const std::string& directory : {turn.root, turn.root + "/bbs", tavok_directory}) {
      ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
      ASSERT_EQ(::chown(directory.c_str(), turn.user->uid, turn.user->gid), 0);
    }
    std::ofstream(tavok_directory + "/tavok.txt") << "A\r\nEnd\r\n";
    ::chown((tavok_directory + "/tavok.txt").c_str(), turn.user->uid, turn.user->gid);
    if (turn.with_position) {
      std::ofstream(tavok_directory + "/tavok.pla") << " 1 \r\n";
      ::chown((tavok_directory + "/tavok.pla").c_str(), turn.user->uid, turn.user->gid);
    }
    std::string script = "PATH=" + shared.at("bin") + ":$PATH\n" + moved(recipe, turn.root);
    Finished ran = run_program_as(*turn.user, "/bin/sh", {"-c", script}, "/");
    EXPECT_EQ(ran.status, 0) << ran.errors;
    EXPECT_EQ(ran.errors, "");
    std::string logged = turn.logged;
    for (std::size_t at; (at = logged.find('@')) != std::string::npos;)
      logged.replace(at, 1, turn.root);
    std::string log = shared.read("log").value_or("");
    std::string last = log.substr(expected.size());
    EXPECT_EQ(last.substr(0, logged.size()), logged) << log;
    EXPECT_EQ(last.find('\n'), last.size() - 1) << log;  // one line a run
    expected = log;
  }
}

TEST(Recipes, AnInstallUnderAnotherPrefixNamesItAndCarriesNoPackageFile) {
  SKIP_FOR_WINDOWS_BUILD("the install checked is the Linux build's");
  Board board;
  Finished installed = run_program(
      TAVOK_CMAKE_COMMAND, {"--install", TAVOK_BUILD_DIR, "--prefix", board.at("p")}, "/", "", 60);
  ASSERT_EQ(installed.status, 0) << installed.errors;
  for (const char* file :
       {"bin/tavok", "bin/tavok-view", "bin/tavok-list", "share/bash-completion/completions/tavok",
        "share/bash-completion/completions/tavok-view",
        "share/bash-completion/completions/tavok-list"}) {
    EXPECT_TRUE(read_file(board.at("p/") + file).has_value()) << file;
  }
  EXPECT_FALSE(read_file(board.at("p/share/lintian/overrides/tavok")).has_value());
  Finished page =
      run_program("/bin/sh", {"-c", "gzip -dc p/share/man/man1/tavok.1.gz"}, board.path());
  EXPECT_NE(page.output.find(".IR " + board.at("p/share/doc/tavok/boards.md") + " ."),
            std::string::npos)
      << page.output;
  EXPECT_NE(page.output.find(".BR tavok\\-list (1)"), std::string::npos);
}

TEST(Recipes, TheSourceTarballIsWrittenWholeOrNotAtAll) {
  // The script packs the commit: only a clean checkout gives it one to pack.
  Finished status = run_program("/bin/sh", {"-c", "git status --porcelain --untracked-files=no"},
                                TAVOK_SOURCE_DIR);
  if (status.status != 0 || !status.output.empty()) {
    GTEST_SKIP() << "needs a git checkout with no uncommitted change";
  }
  SmallDisk disk(64);
  if (!disk.mounted()) GTEST_SKIP() << "needs a small disk (root or a mount namespace)";
  const std::string script = TAVOK_SOURCE_DIR "/packaging/make-source-tarball";
  Finished full = run_program(script, {disk.path()}, "/", "", 60);
  EXPECT_NE(full.status, 0);
  Finished left = run_program("/bin/ls", {"-A", disk.path()}, "/");
  EXPECT_EQ(left.output, "") << full.errors;
  Board board;
  Finished made = run_program(script, {board.path()}, "/", "", 60);
  ASSERT_EQ(made.status, 0) << made.errors;
  EXPECT_EQ(run_program("/bin/ls", {"-A", board.path()}, "/").output,
            "tavok-" TAVOK_VERSION_FOR_TESTS ".tar.gz\n");
}
