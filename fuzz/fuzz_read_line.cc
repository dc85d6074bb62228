// Reads lines from arbitrary file contents: every line keeps the line rules, the end test
// agrees with what the next read does, and the only failures are the numbered ones.

#include "files/text_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  enter_scratch_directory();
  write_scratch_file("f.txt", std::string(reinterpret_cast<const char*>(data), size));
  open_file(file_channel, "f.txt", FileMode::for_reading);
  std::size_t consumed = 0;
  try {
    for (;;) {
      bool at_end = end_of_file(file_channel);
      Text line;
      try {
        line = read_line(file_channel);
      } catch (const Failure& failure) {
        require(failure.number != 62 || at_end, "62 although the end test said more data");
        throw;
      }
      require(!at_end, "a line was read after the end test said none is left");
      require(line.size() <= 32766, "line longer than 32,766 bytes");
      for (std::size_t i = 0; i < line.size(); ++i) {
        require(line[i] != '\0' && line[i] != '\x1a', "NUL or end mark in a line");
        require(line[i] != '\r' || (i > 0 && line[i - 1] == '\n'), "CR not after an LF");
      }
      consumed += line.size();
      require(consumed <= size, "more line bytes than the file holds");
    }
  } catch (const Failure& failure) {
    require_number(failure, {62, 5, 14});
  }
  close_every_file();
  return 0;
}
