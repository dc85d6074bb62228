// Bash completion of the three programs, run by bash through the bash-completion package's
// own helpers, as an interactive shell runs it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "support/board.h"
#include "support/process.h"

namespace {

// Read twice: has_bash_completion looks for it to decide on a skip, and the script in replies
// sources it for the helpers.
const char* const bash_completion = "/usr/share/bash-completion/bash_completion";

// What completing the command line (up to its end) offers, each reply once, sorted.
std::set<std::string> replies(const std::string& program, const std::string& line,
                              const std::string& directory) {
  // The script calls the completion function by name, so each completion file must define one
  // named after its program: tavok-list gives _tavok_list.
  std::string function = "_" + std::regex_replace(program, std::regex("-"), "_");
  // The built tavok-list first on the path, for the completions that ask it about the board.
  std::string programs = std::filesystem::path(TAVOK_LIST_BINARY).parent_path().string();
  // The script sets by hand what bash sets before it calls a completion function. read drops a
  // blank at the end of the line, so an empty word is added for it: "tavok " becomes the words
  // "tavok" and "", and COMP_CWORD is 1. Without that word the function would be asked to complete
  // "tavok" itself.
  std::string script = "PATH=" + programs + ":$PATH\nsource " + bash_completion +
                       "\nsource " TAVOK_SOURCE_DIR "/completions/" + program +
                       "\nCOMP_LINE=\"$1\"; COMP_POINT=${#COMP_LINE}\n"
                       "read -ra COMP_WORDS <<< \"$COMP_LINE\"\n"
                       "[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')\n"
                       "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n" +
                       function + "\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
  // After -c and the script, "bash" fills $0 and the line arrives as $1, so its blanks and signs
  // need no quoting inside the script.
  Finished finished = run_program("/bin/bash", {"-c", script, "bash", line}, directory);
  EXPECT_EQ(finished.status, 0) << finished.errors;
  std::set<std::string> offered;
  std::istringstream lines(finished.output);
  // With no replies printf still prints one empty line; dropping it makes "nothing offered" an
  // empty set.
  for (std::string reply; std::getline(lines, reply);)
    if (!reply.empty()) offered.insert(reply);
  return offered;
}

bool has_bash_completion() { return read_file(bash_completion).has_value(); }

}  // namespace

TEST(Completion, EachProgramOffersItsWordsAndFiles) {
  if (!has_bash_completion()) GTEST_SKIP() << "needs the bash-completion package";
  Board board;
  board.make_directory("misc");
  board.write("tavok.txt", "");
  board.write("misc/show.ans", "");
  // The board's own list is empty while this one holds three entries, so the numbers expected
  // after "-C lists" show that the completion asks about the directory named there, not the
  // current one.
  board.make_directory("lists");
  board.write("lists/tavok.txt", "one\r\ntwo\r\nthree\r\nEnd\r\n");
  board.write("lists/tavok.pla", " 2 \r\n");
  struct Case {
    std::string program;
    std::string line;
    std::set<std::string> offered;
  } cases[] = {
      {"tavok", "tavok ", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {"tavok", "tavok --", {"--help", "--version"}},
      {"tavok", "tavok 8 mi", {"misc"}},
      {"tavok", "tavok 8 misc/", {"misc/show.ans"}},
      {"tavok-view",
       "tavok-view --",
       {"--html", "--ansi", "--sauce", "--png", "--codes", "--help", "--version"}},
      {"tavok-view", "tavok-view --sauce ", {}},
      {"tavok-view", "tavok-view --codes ", {"auto", "pipe", "none"}},
      {"tavok-view", "tavok-view misc/s", {"misc/show.ans"}},
      {"tavok-list",
       "tavok-list ",
       {"init", "add", "remove", "seek", "edit", "show", "check", "fix", "next", "name"}},
      {"tavok-list", "tavok-list -", {"-C", "--help", "-h", "--version", "-v"}},
      {"tavok-list", "tavok-list -C m", {"misc"}},
      {"tavok-list", "tavok-list -C misc f", {"fix"}},
      {"tavok-list", "tavok-list check -", {"--display"}},
      {"tavok-list", "tavok-list check --display misc/", {"misc/show.ans"}},
      {"tavok-list", "tavok-list fix --", {"--from-utf8", "--from-utf16", "--after-end"}},
      {"tavok-list", "tavok-list next ", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {"tavok-list", "tavok-list seek ", {}},  // the board here has no entries
      {"tavok-list", "tavok-list -C lists remove ", {"1", "2", "3"}},
      {"tavok-list", "tavok-list -C lists seek 1", {"1"}},
      {"tavok-list", "tavok-list name 8 mi", {"misc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Whole sets are compared, so a reply too many fails as well as a missing one.
    EXPECT_EQ(replies(c.program, c.line, board.path()), c.offered);
  }
}

// Checks both ways: each command in the usage must be offered, and the equal counts at the end
// leave no room for an offered word that the usage lacks.
TEST(Completion, TavokListOffersEveryCommandItsUsageNames) {
  if (!has_bash_completion()) GTEST_SKIP() << "needs the bash-completion package";
  Board board;
  std::set<std::string> offered = replies("tavok-list", "tavok-list ", board.path());
  Finished usage = run_program(TAVOK_LIST_BINARY, {"--help"}, board.path());
  std::istringstream lines(usage.output);
  std::smatch found;
  int commands = 0;
  for (std::string line; std::getline(lines, line);) {
    // A command's line is two blanks, a word in lower case and a blank; headings and other lines
    // are passed over.
    if (!std::regex_match(line, found, std::regex("  ([a-z]+) .*"))) continue;
    EXPECT_EQ(offered.count(found[1]), 1u) << found[1];
    ++commands;
    // Each option the command's usage names is offered after it.
    std::string options = line.substr(0, line.find("   "));  // the head, without the summary
    // The cut above looks for three blanks, so the two that open the line do not end it early. The
    // pattern and the head are named variables because sregex_iterator only refers to them and
    // both must outlive the loop.
    const std::regex option_pattern("--[a-z0-9-]+");
    std::set<std::string> after =
        replies("tavok-list", "tavok-list " + found[1].str() + " --", board.path());
    for (std::sregex_iterator option(options.begin(), options.end(), option_pattern), end;
         option != end; ++option) {
      EXPECT_EQ(after.count(option->str()), 1u) << line;
    }
  }
  EXPECT_EQ(static_cast<std::size_t>(commands), offered.size());
}

// Goes one way only, from the usage to the completion: an offered option that the usage lacks does
// not fail here.
TEST(Completion, TavokViewOffersEveryOptionItsUsageNames) {
  if (!has_bash_completion()) GTEST_SKIP() << "needs the bash-completion package";
  Board board;
  std::set<std::string> offered = replies("tavok-view", "tavok-view --", board.path());
  Finished usage = run_program(TAVOK_VIEW_BINARY, {"--help"}, board.path());
  std::istringstream lines(usage.output);
  std::smatch found;
  int options = 0;
  for (std::string line; std::getline(lines, line);) {
    // Takes the option that opens a line after two blanks; an option mentioned later in the line
    // is not looked at.
    if (!std::regex_search(line, found, std::regex("^  (--[a-z0-9-]+)"))) continue;
    EXPECT_EQ(offered.count(found[1]), 1u) << line;
    ++options;
  }
  // Guards against an empty pass: if the usage changed its layout and no line matched, the loop
  // would check nothing.
  EXPECT_GE(options, 5) << usage.output;
}
