// Does to a board's files what a run does, by the plainest replacement protocol and nothing
// more: reads the list and the position file whole, writes each new file under a fresh name,
// flushes it and renames it over the old one, trying the rename again where a share refuses
// it with ENOENT or EEXIST; never lists the directory. The share tests run it beside tavok on
// the same mounts, so that the share client's own lapses are told from tavok's.
//
//   tavok_plain_replacement COLOUR DISPLAY-FILE   (the colour is taken as tavok takes it, unused)
//
// Exit status 0, or 1 with the reason on standard error.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "tavok_plain_replacement: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

std::string whole(const char* name) {
  int descriptor = ::open(name, O_RDONLY);
  if (descriptor < 0) fail(std::string("open ") + name);
  std::string bytes;
  char block[4096];
  for (ssize_t got; (got = ::read(descriptor, block, sizeof block)) != 0;) {
    if (got < 0) fail(std::string("read ") + name);
    bytes.append(block, static_cast<std::size_t>(got));
  }
  ::close(descriptor);
  return bytes;
}

void replace(const std::string& name, const std::string& bytes) {
  static int made = 0;
  std::string fresh = ".plain-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
  int descriptor = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (descriptor < 0) fail("create " + fresh);
  if (::write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      ::fsync(descriptor) != 0 || ::close(descriptor) != 0) {
    fail("write " + fresh);
  }
  for (int tries = 0; ::rename(fresh.c_str(), name.c_str()) != 0; ++tries) {
    if ((errno != ENOENT && errno != EEXIST) || tries == 20) {
      int refused = errno;
      ::unlink(fresh.c_str());
      errno = refused;
      fail("rename over " + name);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tavok_plain_replacement COLOUR DISPLAY-FILE\n");
    return 2;
  }
  std::string list = whole("tavok.txt");
  long position = std::strtol(whole("tavok.pla").c_str(), nullptr, 10);
  long entries = 0;
  std::string entry = "credit";
  for (std::size_t at = 0, end; (end = list.find("\r\n", at)) != std::string::npos; at = end + 2) {
    std::string line = list.substr(at, end - at);
    if (line == "End") break;
    if (++entries == position) entry = line;
  }
  long next = position > entries ? 1 : position + 1;
  replace("tavok.pla", " " + std::to_string(next) + " \r\n");
  replace(argv[2], "%CL\r\n" + entry + "\r\n");
  return 0;
}
