// Fits an arbitrary entry and writes the display file: the box's lines hold the fitted text
// unchanged, the fitted text is the entry's start and blanks, and the only failures are 5, 6
// and 14.

#include "display/display_file.h"
#include "display/fit_text.h"
#include "files/text_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  enter_scratch_directory();
  if (size > 32767) return 0;
  RunState state;
  state.entry_text.assign(reinterpret_cast<const char*>(data), size);
  state.colour_code = "08";
  state.display_path = "SHOW.ANS";
  Text entry = state.entry_text;
  try {
    fit_text(state);
  } catch (const Failure& failure) {
    require_number(failure, {5, 6, 14});
    return 0;
  }
  const Text& fitted = state.entry_text;
  std::size_t kept = std::min(fitted.size(), entry.size());
  require(fitted.compare(0, kept, entry, 0, kept) == 0, "fitted text is not the entry's start");
  require(fitted.find_first_not_of(' ', kept) == Text::npos, "filled with something but blanks");
  if (entry.find_first_of("^|") == Text::npos) require(fitted.size() == 74, "not 74 columns");

  write_display(state);
  std::FILE* file = std::fopen("show.ans", "rb");
  std::string bytes;
  char buffer[4096];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.append(buffer, count);
  std::fclose(file);
  std::string middle = "|08 \xB3  " + fitted + "|08\xB3\r\n";
  require(bytes.size() == 5 + 84 + middle.size() + 84, "display file of the wrong size");
  require(bytes.compare(89, middle.size(), middle) == 0, "box line does not hold the text");
  return 0;
}
