// tavok-list: makes, fills, checks and mends a board's list from the shell, and shows what the
// next run of tavok will write. It reads and writes the board with tavok's own rules.

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "control/report_error.h"
#include "list/commands.h"
#include "platform/platform.h"

namespace {

/// One command of the program: its name, what it takes, what it does, and the function.
struct Command {
  std::string_view name;
  std::string_view arguments;
  std::string_view summary;
  int (*run)(const CommandLine&);
};

constexpr Command commands[] = {
    {"init", "[TEXT...]", "make a new board, with this entry or a welcome", init_board},
    {"add", "TEXT...", "add an entry at the end of the rotation", add_entry},
    {"show", "", "the entries as the rotation counts them, the next marked", show_entries},
    {"check", "[--display PATH]", "what would go wrong, line by line", check_board},
    {"fix", "[--from-utf8]", "rewrite the list in the form tavok reads", fix_board},
    {"next", "[COLOUR]", "the display file the next run would write, to stdout", show_next},
};

void print_usage(std::FILE* to) {
  std::fprintf(to, "usage: tavok-list [-C DIR] COMMAND [ARGUMENTS]\n\n");
  for (const Command& command : commands) {
    std::string head = std::string(command.name) + " " + std::string(command.arguments);
    std::fprintf(to, "  %-24s %s\n", head.c_str(), std::string(command.summary).c_str());
  }
  std::fprintf(to,
               "\n  -C DIR                   work on the board in DIR (default: here)\n"
               "  --help, --version\n");
}

int usage_error(const std::string& what) {
  std::fprintf(stderr, "tavok-list: %s\n", what.c_str());
  print_usage(stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words = platform::command_words(argc, argv);
  const int count = static_cast<int>(words.size());
  std::string directory;
  int next = 0;
  for (; next < count && !words[next].empty() && words[next][0] == '-'; ++next) {
    std::string_view option = words[next];
    if (option == "--help" || option == "-h") {
      print_usage(stdout);
      return 0;
    }
    if (option == "--version") {
      std::printf("tavok-list %s\n", TAVOK_VERSION);
      return 0;
    }
    if (option != "-C" || next + 1 >= count) {
      return usage_error("unknown option " + std::string(option));
    }
    directory = words[++next];
  }
  if (next >= count) return usage_error("no command");
  const Command* chosen = nullptr;
  for (const Command& command : commands) {
    if (command.name == words[next]) chosen = &command;
  }
  if (chosen == nullptr) return usage_error("no such command: " + words[next]);

  CommandLine line;
  for (int i = next + 1; i < count; ++i) {
    std::string_view word = words[i];
    if (word == "--display" && chosen->run == check_board && i + 1 < count) {
      line.display = words[++i];
    } else if (word == "--from-utf8" && chosen->run == fix_board) {
      line.from_utf8 = true;
    } else if (word.size() > 1 && word[0] == '-' && word != "--" && chosen->run != add_entry &&
               chosen->run != init_board) {
      return usage_error(std::string(chosen->name) + " takes no option " + std::string(word));
    } else {
      line.words.emplace_back(word);
    }
  }
  if (chosen->run == check_board || chosen->run == fix_board || chosen->run == show_entries) {
    if (!line.words.empty()) {
      return usage_error(std::string(chosen->name) + " takes no words: " + line.words[0]);
    }
  }

  if (!directory.empty()) {
    if (chosen->run == init_board &&
        platform::make_directory(directory) != platform::Refusal::none) {
      std::fprintf(stderr, "tavok-list: %s: cannot make the directory\n", directory.c_str());
      return 1;
    }
    if (platform::change_directory(directory) != platform::Refusal::none) {
      std::fprintf(stderr, "tavok-list: %s: no such directory, or not one this user may enter\n",
                   directory.c_str());
      return 1;
    }
  }
  try {
    return chosen->run(line);
  } catch (const Failure& failure) {
    // The same line that tavok writes on standard error, under this program's name.
    std::string diagnostic = diagnostic_line(failure);
    std::fprintf(stderr, "tavok-list: %s", diagnostic.substr(std::strlen("tavok: ")).c_str());
    return 1;
  }
}
