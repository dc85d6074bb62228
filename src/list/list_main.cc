// tavok-list: makes, fills, checks and mends a board's list from the shell, and shows what the
// next run of tavok will write. It reads and writes the board with tavok's own rules.

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "control/report_error.h"
#include "files/text_file.h"
#include "list/board_directory.h"
#include "list/board_files.h"
#include "list/commands.h"
#include "list/list_output.h"
#include "platform/platform.h"

namespace {

/// How a command takes the words after its name.
enum class Words {
  none,         ///< None.
  at_most_one,  ///< One at most.
  one,          ///< Exactly one.
  any_text,     ///< Text, as many words as given; a word that begins with a dash is text too.
  some_text,    ///< Text as for any_text, at least one word.
};

/// An option that a command may take.
struct Option {
  std::string_view name;           ///< As written, "--display".
  std::string_view value;          ///< What its value is, for messages; empty for a flag.
  std::string CommandLine::*text;  ///< Where its value goes.
  bool CommandLine::*flag;         ///< Where a flag is set.
};

constexpr Option display_option{"--display", "the display file's path", &CommandLine::display,
                                nullptr};
constexpr Option utf8_option{"--from-utf8", "", nullptr, &CommandLine::from_utf8};
constexpr Option utf16_option{"--from-utf16", "", nullptr, &CommandLine::from_utf16};
constexpr Option after_end_option{"--after-end", "", nullptr, &CommandLine::after_end};

/// One command of the program: its name, what it takes, what it does, and the function.
struct Command {
  std::string_view name;
  std::string_view arguments;            ///< For the usage.
  std::string_view summary;              ///< For the usage.
  Words words;                           ///< The words it takes.
  std::array<const Option*, 3> options;  ///< The options it takes, or none.
  std::string_view words_are;            ///< What its words are, for messages.
  bool makes_its_directory;              ///< -C makes a missing board directory.
  bool changes_board;                    ///< Holds the board for the whole run, as it reads
                                         ///< the files it then replaces.
  int (*run)(const CommandLine&);
};

constexpr Command commands[] = {
    {"init",
     "[TEXT...]",
     "make a new board, with this entry or a welcome",
     Words::any_text,
     {},
     "the first entry's text",
     true,
     true,
     init_board},
    {"add",
     "TEXT...",
     "add an entry at the end of the rotation",
     Words::some_text,
     {},
     "the entry's text",
     false,
     true,
     add_entry},
    {"remove",
     "N",
     "take entry N out of the list",
     Words::one,
     {},
     "the number of the entry to take out",
     false,
     true,
     remove_entry},
    {"seek",
     "N",
     "make entry N the one the next run shows",
     Words::one,
     {},
     "the number of the entry to show next",
     false,
     true,
     seek_entry},
    {"edit",
     "",
     "change the entries in $VISUAL or $EDITOR, as UTF-8",
     Words::none,
     {},
     "",
     false,
     false,
     edit_list},
    {"show",
     "",
     "the entries as the rotation counts them, the next marked",
     Words::none,
     {},
     "",
     false,
     false,
     show_entries},
    {"check",
     "[--display PATH]",
     "what would go wrong, line by line",
     Words::none,
     {&display_option},
     "",
     false,
     false,
     check_board},
    {"fix",
     "[--from-utf8|--from-utf16] [--after-end]",
     "rewrite the list in the form tavok reads",
     Words::none,
     {&utf8_option, &utf16_option, &after_end_option},
     "",
     false,
     true,
     fix_board},
    {"next",
     "[COLOUR]",
     "the display file the next run would write, to stdout",
     Words::at_most_one,
     {},
     "the frame colour",
     false,
     false,
     show_next},
    {"name",
     "COMMAND-LINE...",
     "the colour and the file tavok would write for its arguments",
     Words::some_text,
     {},
     "tavok's arguments, such as 8 /bbs/misc/oneliner.ans",
     false,
     false,
     name_display},
};

std::string usage() {
  std::string text = "usage: tavok-list [-C DIR] COMMAND [ARGUMENTS]\n\n";
  for (const Command& command : commands) {
    char line[160];
    std::string head = std::string(command.name) + " " + std::string(command.arguments);
    // A long head puts its summary on a line of its own, in the summaries' column.
    std::string summary(command.summary);
    if (head.size() > 34) {
      std::snprintf(line, sizeof line, "  %s\n%37s%s\n", head.c_str(), "", summary.c_str());
    } else {
      std::snprintf(line, sizeof line, "  %-34s %s\n", head.c_str(), summary.c_str());
    }
    text += line;
  }
  return text +
         "\n  -C DIR                             work on the board in DIR (default: here)\n"
         "  -h, --help                         this usage\n"
         "  -v, --version                      the version\n";
}

/// What the command line asks for.
enum class Asked { command, help, version, mistake };

/// What the command line asked for, or the usage mistake in it.
struct Parsed {
  Asked asked = Asked::command;      ///< What it asks for.
  const Command* command = nullptr;  ///< The command asked for.
  CommandLine line;                  ///< What it is given.
  std::string directory;             ///< -C DIR, or empty.
  std::string mistake;               ///< What is wrong, or empty.
};

Parsed mistake(std::string what) {
  Parsed parsed;
  parsed.asked = Asked::mistake;
  parsed.mistake = std::move(what);
  return parsed;
}

const Option* option_of(const Command& command, std::string_view word) {
  for (const Option* option : command.options) {
    if (option != nullptr && option->name == word) return option;
  }
  return nullptr;
}

// The words after the command's name, read by its row.
Parsed read_command(const Command& command, const std::vector<std::string>& words,
                    std::size_t next) {
  Parsed parsed;
  parsed.command = &command;
  const std::string name(command.name);
  bool text = command.words == Words::any_text || command.words == Words::some_text;
  for (std::size_t i = next; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (text || word.size() < 2 || word[0] != '-' || word == "--") {
      parsed.line.words.push_back(word);
      continue;
    }
    const Option* option = option_of(command, word);
    if (option == nullptr) return mistake(name + " takes no option " + word);
    if (option->flag != nullptr) {
      parsed.line.*option->flag = true;
    } else if (i + 1 >= words.size()) {
      return mistake(word + " needs " + std::string(option->value) + ": tavok-list " + name + " " +
                     word + " PATH");
    } else {
      parsed.line.*option->text = words[++i];
    }
  }
  std::size_t count = parsed.line.words.size();
  if (command.words == Words::none && count > 0) {
    return mistake(name + " takes no words: " + parsed.line.words[0]);
  }
  if (command.words == Words::at_most_one && count > 1) {
    return mistake(name + " takes one word at most, " + std::string(command.words_are) + "; not " +
                   parsed.line.words[1]);
  }
  if (command.words == Words::one && count != 1) {
    return mistake(name + " takes one word, " + std::string(command.words_are) +
                   (count == 0 ? "" : "; not " + parsed.line.words[1]));
  }
  if (command.words == Words::some_text && count == 0) {
    return mistake(name + " needs " + std::string(command.words_are));
  }
  if (parsed.line.from_utf8 && parsed.line.from_utf16) {
    return mistake(name + " converts from one encoding: --from-utf8 or --from-utf16");
  }
  return parsed;
}

Parsed read_command_line(const std::vector<std::string>& words) {
  Parsed parsed;
  std::size_t next = 0;
  for (; next < words.size() && words[next].size() > 1 && words[next][0] == '-'; ++next) {
    std::string_view option = words[next];
    if (option == "--help" || option == "-h" || option == "--version" || option == "-v") {
      parsed.asked = option == "--help" || option == "-h" ? Asked::help : Asked::version;
      return parsed;
    }
    if (option != "-C") return mistake("no such option: " + std::string(option));
    if (next + 1 >= words.size()) {
      return mistake("-C needs the board's directory: tavok-list -C DIR COMMAND");
    }
    // Most often a variable that is not set: the board here is not the one meant.
    if (words[next + 1].empty()) {
      return mistake(
          "-C needs the board's directory, and the word given is empty: "
          "tavok-list -C DIR COMMAND");
    }
    parsed.directory = words[++next];
  }
  if (next >= words.size()) return mistake("no command given");
  for (const Command& command : commands) {
    if (command.name == words[next]) {
      Parsed found = read_command(command, words, next + 1);
      found.directory = parsed.directory;
      return found;
    }
  }
  return mistake("no such command: " + words[next]);
}

int usage_error(const std::string& what) {
  complain(what);
  platform::write_diagnostic(usage());
  return 2;
}

int run_command(const Parsed& parsed) {
  try {
    if (!enter_board_directory(parsed.directory, parsed.command->makes_its_directory)) return 1;
    if (parsed.command->changes_board && !hold_board()) return 1;
    int status = parsed.command->run(parsed.line);
    if (status == 2) platform::write_diagnostic(usage());  // a mistake only the command could see
    return status;
  } catch (const Failure& failure) {
    // The same line that tavok writes on standard error, under this program's name.
    std::string diagnostic = diagnostic_line(failure);
    close_every_file();  // a new file half written is removed, the old one kept
    complain(diagnostic.substr(std::strlen("tavok: "), diagnostic.size() - 8));
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  begin_output();
  Parsed parsed = read_command_line(platform::command_words(argc, argv));
  switch (parsed.asked) {
    case Asked::help: put(usage()); return finish_output(0);
    case Asked::version: say("tavok-list " TAVOK_VERSION); return finish_output(0);
    case Asked::mistake: return usage_error(parsed.mistake);
    case Asked::command: break;
  }
  return finish_output(run_command(parsed));
}
