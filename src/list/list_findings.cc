#include "list/list_findings.h"

#include "list/list_encoding.h"
#include "platform/platform.h"
#include "shared/text.h"

namespace {

// The line as meant, its control bytes shown as the board shows them rather than sent to the
// terminal; the bytes of its UTF-8 characters are all 0x80 and above, and pass as they are.
std::string as_meant(const std::string& line) {
  std::string meant;
  for (char byte : line) {
    auto value = static_cast<unsigned char>(byte);
    meant +=
        value < 0x20 || value == 0x7F ? shown_as_utf8(std::string(1, byte)) : std::string(1, byte);
  }
  return meant;
}

// The lines after the terminator with text on them, by index, up to an end mark.
std::vector<std::size_t> unread_lines(const std::vector<ListLine>& lines, std::size_t terminator) {
  std::vector<std::size_t> unread;
  for (std::size_t i = terminator; i < lines.size(); ++i) {
    if (lines[i].bytes.find('\x1a') != std::string::npos) break;
    if (!trimmed(lines[i].bytes).empty()) unread.push_back(i);
  }
  return unread;
}

}  // namespace

std::string utf8_finding(const std::string& line) {
  LineReading reading = reading_of_line(line);
  if (!taken_for_utf8(reading)) return "";
  std::string meant =
      reading.reading == Utf8Reading::convertible ? shown_as_utf8(reading.cp437) : as_meant(line);
  std::string finding = "UTF-8 text: the board shows \"" + shown_as_utf8(line) + "\" where \"" +
                        meant + "\" was meant";
  bool refused = false;
  for (std::size_t i = 0; i < reading.lacking.size(); ++i) {
    const std::string& character = reading.lacking[i];
    std::size_t unstorable = 0;
    std::string written = platform::to_cp437(character, unstorable);
    refused = refused || unstorable != 0;
    finding +=
        std::string(i == 0 ? "; CP437 lacks " : ", ") + "\"" + character + "\" (" +
        (unstorable != 0 ? "add refuses it" : "add writes \"" + shown_as_utf8(written) + "\"") +
        ")";
  }
  return finding +
         (refused ? "; write it otherwise, then convert the list: " : "; convert the list: ") +
         "tavok-list fix --from-utf8";
}

std::vector<UnreadLine> lines_after_end(const std::vector<ListLine>& lines,
                                        std::size_t terminator) {
  std::vector<UnreadLine> found;
  for (std::size_t i : unread_lines(lines, terminator)) {
    const std::string& text = lines[i].bytes;
    found.push_back({i + 1, "after the End line (line " + std::to_string(terminator) +
                                "), so tavok never shows it: \"" + shown_as_utf8(text) +
                                "\"; to make the lines after End entries: tavok-list fix "
                                "--after-end"});
  }
  return found;
}

std::size_t move_lines_after_end(std::vector<ListLine>& lines, std::size_t terminator) {
  std::vector<std::size_t> unread = unread_lines(lines, terminator);
  std::vector<ListLine> moved;
  for (auto at = unread.rbegin(); at != unread.rend(); ++at) {
    moved.insert(moved.begin(), lines[*at]);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*at));
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(terminator - 1), moved.begin(),
               moved.end());
  return moved.size();
}
