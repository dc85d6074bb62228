// tavok-view: shows display files the way a board shows them to its callers.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "view/preview.h"
#include "view/screens.h"

namespace {

constexpr const char* usage =
    "usage: tavok-view [--html] FILE...\n"
    "Shows display files as a board shows them: on a UTF-8 terminal, or with --html as one\n"
    "HTML page on standard output. A FILE of - is standard input.\n";

}  // namespace

int main(int argc, char** argv) {
  bool html = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--html") {
      html = true;
    } else if (argument == "--help" || argument == "-h") {
      std::cout << usage;
      return 0;
    } else {
      files.push_back(argument);
    }
  }
  if (files.empty()) {
    std::cerr << usage;
    return 2;
  }
  std::vector<Screen> screens;
  for (const std::string& file : files) {
    std::ostringstream bytes;
    if (file == "-") {
      bytes << std::cin.rdbuf();
    } else {
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        std::cerr << "tavok-view: " << file << ": " << std::strerror(errno) << "\n";
        return 1;
      }
      bytes << in.rdbuf();
    }
    std::vector<Screen> shown = screens_of(bytes.str());
    screens.insert(screens.end(), shown.begin(), shown.end());
  }
  std::string title = files.size() == 1 && files.front() != "-" ? files.front() : "display files";
  std::cout << (html ? html_preview(screens, title) : terminal_preview(screens));
  return std::cout.good() ? 0 : 1;
}
