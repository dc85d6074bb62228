// Lists, position files and display paths made of random bytes, huge lines and names at and
// past the limits: every run ends cleanly, with a good result or a numbered report, never a
// crash, a hang or a sanitizer report.

#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "robustness/checks.h"
#include "shared/failure.h"
#include "support/report_pattern.h"

namespace {

std::string random_bytes(std::mt19937& random, std::size_t most, bool lines) {
  std::uniform_int_distribution<std::size_t> length(0, most);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> choice(0, 9);
  std::string bytes;
  std::size_t size = length(random);
  for (std::size_t i = 0; i < size; ++i) {
    if (lines && choice(random) == 0) {
      bytes += "\r\n";
    } else if (lines && choice(random) == 0) {
      bytes += choice(random) < 5 ? "End\r\n" : "|";
    } else {
      bytes += static_cast<char>(byte(random));
    }
  }
  return bytes;
}

// A relative display path from bytes that a name can hold or refuse; it never climbs out of
// the board, since it never holds two dots in a row, and never starts at the root.
std::string random_path(std::mt19937& random) {
  static const std::string pieces[] = {
      "a",      "B", "7",    " ",    "\\",   "/",  ".",  "longdirectoryname",
      "x.ansi", "*", "?",    "+",    ";",    "[",  "|",  "\"",
      "\t",     ":", "\x81", "\xff", "scrn", "c:", "nul"};
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> count(0, 30);
  std::string path = "fz";
  for (int i = count(random); i > 0; --i)
    path += pieces[piece(random)];
  std::size_t dots;
  while ((dots = path.find("..")) != std::string::npos)
    path[dots + 1] = '_';
  return path;
}

}  // namespace

TEST(BadInput, RandomFilesAndPathsEndInAGoodRunOrANumberedReport) {
  std::mt19937 random(20261223);
  const std::regex report = report_pattern();
  std::map<int, int> statuses;
  for (int iteration = 0; iteration < 150; ++iteration) {
    Board board;
    std::string list = random_bytes(random, iteration % 10 == 0 ? 40000 : 600, true);
    std::string position = random_bytes(random, iteration % 7 == 0 ? 400 : 12, false);
    board.write("tavok.txt", list);
    board.write("tavok.pla", position);
    std::string path = iteration % 2 == 0 ? std::string("show.ans") : random_path(random);
    SCOPED_TRACE("iteration " + std::to_string(iteration) + ", path " +
                 testing::PrintToString(path));
    Finished finished = run_program(TAVOK_BINARY, {"8 " + path}, board.path(), "", 20);
    ++statuses[finished.status];
    ASSERT_GE(finished.status, 0) << "ended by signal " << finished.signal;
    std::smatch match;
    if (finished.status != 0) {
      ASSERT_TRUE(std::regex_match(finished.output, match, report))
          << "status " << finished.status << "; output " << testing::PrintToString(finished.output)
          << "; errors " << testing::PrintToString(finished.errors);
      EXPECT_EQ(match[1].str(), failure_text(finished.status));
      EXPECT_TRUE(std::regex_match(finished.errors,
                                   diagnostic_form(std::string(failure_text(finished.status)))))
          << finished.errors;
    } else {
      EXPECT_EQ(finished.output, "");
      EXPECT_EQ(finished.errors, "");
    }
    // Whatever happened, the position file is the old one or a whole new number line.
    std::string after = board.read("tavok.pla").value_or("");
    EXPECT_TRUE(after == position || is_number_line(after)) << testing::PrintToString(after);
  }
  std::string summary;
  for (const auto& [status, count] : statuses) {
    summary.append(" ").append(std::to_string(status)).append(": ");
    summary.append(std::to_string(count)).append(";");
  }
  std::printf("random boards by exit status:%s\n", summary.c_str());
}

TEST(BadInput, HugeLinesAndPositionsAreNumberedFailures) {
  const std::string too_long = "a line is longer than 32,766 bytes";
  const std::string too_many_codes =
      "it holds so many pipe and caret codes that it cannot be fitted to the box; shorten it in "
      "the list";
  struct Case {
    std::string list;
    std::string position;
    int status;
    std::string about;  // a board file, or what else failed
    std::string cause;  // "@": the board's position file
  } cases[] = {
      {std::string(40000, 'x') + "\r\nEnd\r\n", " 1 \r\n", 5, "tavok.txt", too_long},
      {"A\r\n" + std::string(40000, 'x') + "\r\nEnd\r\n", " 1 \r\n", 5, "tavok.txt", too_long},
      {"A\r\nEnd\r\n", std::string(40000, '9'), 5, "tavok.pla", too_long},
      {"A\r\nEnd\r\n", std::string(300, '9') + "\r\n", 6, "tavok.pla",
       std::string(
           "it must hold one number, the next entry to show; start it anew at the first: ") +
           (program_is_windows_build() ? "echo  1 > @" : "printf ' 1 \\r\\n' > @")},
      {std::string(20000, '|') + "\r\nEnd\r\n", " 1 \r\n", 6, "the entry to show", too_many_codes},
      {std::string(12000, '|') + "\r\nEnd\r\n", " 1 \r\n", 5, "the entry to show", too_many_codes},
  };
  for (const Case& c : cases) {
    Board board;
    board.write("tavok.txt", c.list);
    board.write("tavok.pla", c.position);
    const std::string position_file = host_path(board.at("tavok.pla"));
    std::string cause = c.cause;
    if (cause.back() == '@') cause.replace(cause.size() - 1, 1, position_file);
    const std::string about =
        c.about.rfind("tavok.", 0) == 0 ? host_path(board.at(c.about)) : c.about;
    Finished finished = run_tavok({"8 show.ans"}, board.path());
    EXPECT_EQ(finished.status, c.status) << finished.output;
    EXPECT_EQ(finished.errors, diagnostic(about, std::string(failure_text(c.status)), cause));
  }
}
