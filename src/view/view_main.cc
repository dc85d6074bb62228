// tavok-view: shows display files and ANSI art the way a board shows them to its callers, and
// turns a display file into a standard ANSI file or a picture.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "view/ansi_export.h"
#include "view/preview.h"
#include "view/screens.h"

#if defined(TAVOK_VIEW_PNG)
#include <ansilove.h>
#endif

namespace {

/// What the command line asks for.
struct Request {
  bool html = false;
  bool ansi = false;
  std::optional<std::string> sauce_title;
  std::optional<std::string> png;
  std::vector<std::string> files;
};

/// One option: its spelling, the word it takes (or none), and what it sets.
struct Option {
  const char* spelling;
  const char* takes;  ///< The name of its value, or nullptr.
  const char* help;
  void (*apply)(Request&, const std::string& value);
};

constexpr Option options[] = {
    {"--html", nullptr, "one HTML page on standard output",
     [](Request& r, const std::string&) { r.html = true; }},
    {"--ansi", nullptr, "the file as a standard ANSI file on standard output",
     [](Request& r, const std::string&) { r.ansi = true; }},
    {"--sauce", "TITLE", "with --ansi or --png: a SAUCE record with this title",
     [](Request& r, const std::string& title) { r.sauce_title = title; }},
    {"--png", "FILE", "a picture of the screen, drawn by libansilove",
     [](Request& r, const std::string& file) { r.png = file; }},
};

void print_usage(std::ostream& to) {
  to << "usage: tavok-view [--html | --ansi [--sauce TITLE] | --png FILE] FILE...\n"
        "Shows display files and ANSI files as a board shows them, on a UTF-8 terminal; a\n"
        "FILE of - is standard input.\n\n";
  for (const Option& option : options) {
    std::string head = std::string(option.spelling) + (option.takes ? " " : "") +
                       (option.takes ? option.takes : "");
    to << "  " << head << std::string(head.size() < 16 ? 16 - head.size() : 1, ' ') << option.help
       << "\n";
  }
  to << "  --help, --version\n";
}

std::optional<std::string> bytes_of(const std::string& file) {
  std::ostringstream bytes;
  if (file == "-") {
    bytes << std::cin.rdbuf();
    return bytes.str();
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "tavok-view: " << file << ": " << std::strerror(errno) << "\n";
    return std::nullopt;
  }
  bytes << in.rdbuf();
  return bytes.str();
}

std::string today() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char date[16];
  std::strftime(date, sizeof date, "%Y%m%d", std::gmtime(&now));
  return date;
}

int write_png(const std::string& ansi, const std::string& file) {
#if defined(TAVOK_VIEW_PNG)
  // The library draws from a file: the ANSI form goes to one of its own for the while.
  std::filesystem::path source =
      std::filesystem::temp_directory_path() /
      ("tavok-view-" + std::to_string(std::hash<std::string>{}(file + today() + ansi)) + ".ans");
  std::ofstream(source, std::ios::binary) << ansi;
  struct ansilove_ctx context;
  struct ansilove_options settings;
  int drawn = -1;
  if (ansilove_init(&context, &settings) == 0) {
    settings.icecolors = true;  // blink as the bright background, as ANSI art means it
    if (ansilove_loadfile(&context, source.c_str()) == 0 &&
        ansilove_ansi(&context, &settings) == 0) {
      drawn = ansilove_savefile(&context, file.c_str());
    }
    if (drawn != 0) std::cerr << "tavok-view: " << file << ": " << ansilove_error(&context) << "\n";
    ansilove_clean(&context);
  }
  std::error_code ignored;
  std::filesystem::remove(source, ignored);
  return drawn == 0 ? 0 : 1;
#else
  (void)ansi;
  std::cerr << "tavok-view: " << file << ": this build draws no pictures (it was built without "
            << "libansilove)\n";
  return 1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  Request request;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      print_usage(std::cout);
      return 0;
    }
    if (argument == "--version") {
      std::cout << "tavok-view " << TAVOK_VERSION << "\n";
      return 0;
    }
    const Option* chosen = nullptr;
    for (const Option& option : options) {
      if (argument == option.spelling) chosen = &option;
    }
    if (chosen == nullptr && argument.size() > 1 && argument[0] == '-') {
      std::cerr << "tavok-view: unknown option " << argument << "\n";
      print_usage(std::cerr);
      return 2;
    }
    if (chosen == nullptr) {
      request.files.push_back(argument);
      continue;
    }
    if (chosen->takes != nullptr && i + 1 >= argc) {
      std::cerr << "tavok-view: " << argument << " needs " << chosen->takes << "\n";
      return 2;
    }
    chosen->apply(request, chosen->takes != nullptr ? argv[++i] : "");
  }
  if (request.files.empty() || (request.html + request.ansi + request.png.has_value() > 1)) {
    print_usage(std::cerr);
    return 2;
  }

  // Each file is shown from a fresh screen; exported, they follow each other.
  std::string bytes;
  std::vector<Screen> screens;
  for (const std::string& file : request.files) {
    std::optional<std::string> read = bytes_of(file);
    if (!read) return 1;
    bytes += *read;
    std::vector<Screen> shown = screens_of(*read);
    screens.insert(screens.end(), shown.begin(), shown.end());
  }
  if (request.ansi || request.png) {
    std::string ansi = ansi_of(bytes);
    if (request.sauce_title) ansi += sauce_for(ansi, *request.sauce_title, today());
    if (request.png) return write_png(ansi, *request.png);
    std::cout << ansi;
    return std::cout.good() ? 0 : 1;
  }
  std::string title = request.files.size() == 1 && request.files.front() != "-"
                          ? request.files.front()
                          : "display files";
  std::cout << (request.html ? html_preview(screens, title) : terminal_preview(screens));
  return std::cout.good() ? 0 : 1;
}
