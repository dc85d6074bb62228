// tavok-view: shows display files and ANSI art the way a board shows them to its callers, and
// turns them into a standard ANSI file or a picture.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shared/shown_line.h"
#include "view/ansi_export.h"
#include "view/input.h"
#include "view/output.h"
#include "view/picture.h"
#include "view/preview.h"
#include "view/screens.h"

namespace {

/// What the command line asks for.
struct Request {
  // Once request_of returns, at most one of html, ansi and png is set. With none of them, show
  // writes for a terminal.
  bool html = false;
  bool ansi = false;
  // An empty title still counts as given: "--sauce=" leaves this set and holding "".
  std::optional<std::string> sauce_title;
  std::optional<std::string> png;
  Codes codes = Codes::automatic;
  // In command-line order, with "-" kept as a name like the others. request_of never returns it
  // empty.
  std::vector<std::string> files;
};

/// A mistake on the command line, said in one line.
struct UsageMistake {
  std::string message;
};

/// One option: its spelling, the word it takes (or none), and what it sets.
struct Option {
  const char* spelling;
  const char* takes;  ///< The name of its value, or nullptr.
  const char* help;
  // A plain function pointer, so the lambdas in the table capture nothing and reach the request
  // only through their argument. The value is empty for an option that takes none.
  void (*apply)(Request&, const std::string& value);
};

// Runs inside an option's apply, so a bad name leaves request_of as a UsageMistake like any other.
// The match is exact: "Auto" is refused.
Codes codes_named(const std::string& name) {
  if (name == "auto") return Codes::automatic;
  if (name == "pipe") return Codes::pipe;
  if (name == "none") return Codes::none;
  throw UsageMistake{"--codes takes auto, pipe or none, not \"" + name + "\""};
}

// Both request_of and print_usage walk this table, so a new row is parsed and listed in the help
// at once. Help and version are not in it, because main answers them before request_of runs.
constexpr Option options[] = {
    {"--html", nullptr, "one HTML page on standard output",
     [](Request& r, const std::string&) { r.html = true; }},
    {"--ansi", nullptr, "the screens as a standard ANSI file on standard output",
     [](Request& r, const std::string&) { r.ansi = true; }},
    {"--sauce", "TITLE", "with --ansi or --png: a SAUCE record with this title",
     [](Request& r, const std::string& title) { r.sauce_title = title; }},
    {"--png", "PICTURE", "a picture of the screens, drawn by libansilove",
     [](Request& r, const std::string& file) { r.png = file; }},
    {"--codes", "WHICH", "pipe: read pipe, caret and %CL codes; none: plain ANSI; auto",
     [](Request& r, const std::string& which) { r.codes = codes_named(which); }},
};

void print_usage(std::ostream& to) {
  to << "usage: tavok-view [--html | --ansi [--sauce TITLE] | --png PICTURE] [--codes WHICH] "
        "FILE...\n"
        "Shows display files and ANSI files as a board shows them, on a UTF-8 terminal; a\n"
        "FILE of - is standard input.\n\n";
  for (const Option& option : options) {
    std::string head = std::string(option.spelling) + (option.takes ? " " : "") +
                       (option.takes ? option.takes : "");
    // Pads the head to 16 columns: "--codes WHICH" is 13 long and gets 3 blanks. The size test
    // comes first because the subtraction is unsigned and would wrap for a longer head.
    to << "  " << head << std::string(head.size() < 16 ? 16 - head.size() : 1, ' ') << option.help
       << "\n";
  }
  to << "  --help, -h, --version, -v\n";
}

Request request_of(int argc, char** argv) {
  Request request;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    std::optional<std::string> attached;  // "--codes=none"
    // Only a word that starts with "--" is split, and at its first "=": "--sauce=a=b" gives the
    // title "a=b", while the file name "a=b.ans" stays whole.
    if (std::size_t equals = argument.find('=');
        argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      attached = argument.substr(equals + 1);
      argument.resize(equals);
    }
    const Option* chosen = nullptr;
    for (const Option& option : options) {
      if (argument == option.spelling) chosen = &option;
    }
    // The size test lets a lone "-" through as a file. A file whose name starts with a dash has to
    // be written as "./-x".
    if (chosen == nullptr && argument.size() > 1 && argument[0] == '-') {
      throw UsageMistake{"unknown option " + argument};
    }
    if (chosen == nullptr) {
      request.files.push_back(argv[i]);
      continue;
    }
    if (chosen->takes == nullptr && attached) {
      throw UsageMistake{argument + " takes no value"};
    }
    // The next word is taken whatever it looks like: "--png --ansi" names a picture "--ansi". Only
    // a missing word is a mistake.
    if (chosen->takes != nullptr && !attached && i + 1 >= argc) {
      throw UsageMistake{argument + " needs its " + chosen->takes +
                         (argument == "--png" ? ", the PNG file to write, before the files" : "")};
    }
    // The increment steps over the value, so the loop does not take it for a file. When an option
    // is repeated, its last value stands.
    chosen->apply(request, chosen->takes == nullptr ? "" : attached ? *attached : argv[++i]);
  }
  // Each term adds 0 or 1, so "--html --ansi" makes 2 and is refused, while "--html" given twice
  // is still 1.
  if (request.html + request.ansi + request.png.has_value() > 1) {
    throw UsageMistake{"--html, --ansi and --png each choose the output: give one of them"};
  }
  // Checked after the loop, so that --sauce may come before the option it goes with.
  if (request.sauce_title && !request.ansi && !request.png) {
    throw UsageMistake{"--sauce goes with --ansi or --png"};
  }
  if (request.files.empty()) {
    throw UsageMistake{request.png ? "no file to draw: --png PICTURE takes the picture's path, "
                                     "then the files"
                                   : "no file to show: give a display file, an ANSI file or -"};
  }
  return request;
}

// The date is in UTC, not local time. Eight digits and the closing null fit in the 16 bytes.
std::string today() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char date[16];
  std::strftime(date, sizeof date, "%Y%m%d", std::gmtime(&now));
  return date;
}

// All files share one export, so the widest sets its width: files of 80 and 132 columns give 132.
int width_of(const std::vector<std::string>& contents) {
  int columns = 0;
  for (const std::string& bytes : contents)
    columns = std::max(columns, columns_of(bytes));
  return columns;
}

void show(const Request& request) {
  // Every file is read before anything is written: a file that cannot be read stops the run
  // with nothing half written. Each file begins a fresh screen.
  std::vector<std::string> contents;
  // Bytes read so far, handed to bytes_of with each next file: after files of 100 and 50 bytes,
  // the third is read with 150.
  std::size_t held = 0;
  for (const std::string& file : request.files) {
    contents.push_back(bytes_of(file, held));
    held += contents.back().size();
  }

  if (request.ansi || request.png) {
    AnsiForm form;
    // Set before the first row is drawn, which is possible because the contents are already in
    // memory.
    form.columns = width_of(contents);
    form.for_picture = request.png.has_value();
    ScreenSink sink = ansi_sink(form);
    Output output;
    // The export goes out as it is made; the picture's drawer needs all of it at once.
    ScreenSink streaming{sink.begin_screen, [&](const Row& row) {
                           sink.row(row);
                           // For a picture the rows pile up in form.bytes until draw_picture takes
                           // them.
                           if (!request.ansi) return;
                           // The size is taken before the send, which may empty the buffer. It is
                           // counted only then, as bytes still held would be counted again with
                           // the next row: 300 kept and then 500 sent adds 500, not 800.
                           std::size_t size = form.bytes.size();
                           output.send(form.bytes);
                           if (form.bytes.empty()) form.sent += size;
                         }};
    for (std::string& bytes : contents) {
      draw_screens(bytes, request.codes, streaming);
      bytes = std::string();
    }
    // The order matters: the SAUCE record is made from the finished form and goes after the last
    // byte of the art.
    finish_ansi(form);
    if (request.sauce_title) {
      std::string record = sauce_for(form, *request.sauce_title, today());
      form.bytes += record;
    }
    if (request.png) {
      // Tested before draw_picture writes to the path. The inputs are in memory by now, so the
      // drawing itself would not notice that it replaced one of them.
      if (const std::string* shown = input_named_by(*request.png, request.files)) {
        throw Failed{*request.png + ": it is " + *shown +
                     ", which tavok-view shows, and the picture would be drawn over it; name "
                     "another file for the picture; " +
                     *request.png + " was left as it was"};
      }
      draw_picture(form, *request.png);
      return;
    }
    output.send(form.bytes, true);
    output.close();
    return;
  }

  Output output;
  std::string out;
  std::string title = request.files.size() == 1 && request.files.front() != "-"
                          ? request.files.front()
                          : "display files";
  // The head has to be in the buffer before the first row, since each row's send passes on what
  // the buffer holds.
  if (request.html) out = html_head(title);
  ScreenSink sink = request.html ? html_sink(out) : terminal_sink(out);
  ScreenSink streaming{sink.begin_screen, [&](const Row& row) {
                         sink.row(row);
                         output.send(out);
                       }};
  for (std::string& bytes : contents) {
    draw_screens(bytes, request.codes, streaming);
    bytes = std::string();
  }
  // For a terminal, the reset keeps the last row's colours from running on into the shell's
  // prompt.
  out += request.html ? html_tail() : "\x1b[0m";
  output.send(out, true);
  output.close();
}

}  // namespace

// Help and version are looked for in every word first, so "--bogus --help" prints the usage and
// exits 0. Otherwise a usage mistake exits 2 and a failed run 1.
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      print_usage(std::cout);
      std::cout.flush();
      // Tested after the flush, as a full disk may show only when the buffered text is written.
      return std::cout.good() ? 0 : 1;
    }
    if (argument == "--version" || argument == "-v") {
      std::cout << "tavok-view " << TAVOK_VERSION << "\n";
      std::cout.flush();
      return std::cout.good() ? 0 : 1;
    }
  }
  try {
    Request request = request_of(argc, argv);
    guard_standard_streams();
    // As tavok does: root in a directory of another user's acts as that user, for good.
    if (platform::act_as_owner_of_current_directory() != platform::Refusal::none) {
      throw Failed{
          "the current directory: run by root, tavok-view takes on the identity of its "
          "owner, and the host refused it; run tavok-view as that user"};
    }
    // Comes after the change of identity, so that the files are read and the picture is written
    // with the owner's rights.
    show(request);
    return 0;
  } catch (const UsageMistake& mistake) {
    // Goes to standard error with the usage, so that output redirected to a file does not receive
    // it.
    std::cerr << shown_on_one_line("tavok-view: " + mistake.message);
    print_usage(std::cerr);
    return 2;
  } catch (const Failed& failure) {
    std::cerr << shown_on_one_line("tavok-view: " + failure.message);
    return 1;
  }
}
