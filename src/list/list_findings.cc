/*
 * Words the findings about lines that callers see differently from what was meant, or do not see
 * at all. utf8_finding builds its message from the reading that reading_of_line gives, while
 * unread_line decides which lines after the End line deserve the message of unread_finding. The
 * only state carried between calls is the flag that the caller hands to unread_line.
 */
#include "list/list_findings.h"

#include "list/list_encoding.h"
#include "list/list_file.h"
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

}  // namespace

std::string utf8_finding(const std::string& line) {
  LineReading reading = reading_of_line(line);
  if (!taken_for_utf8(reading)) return "";
  // cp437 is filled only for a convertible line; for the other kind the line itself, already
  // UTF-8, is quoted.
  std::string meant =
      reading.reading == Utf8Reading::convertible ? shown_as_utf8(reading.cp437) : as_meant(line);
  std::string finding = "UTF-8 text: the board shows \"" + shown_as_utf8(line) + "\" where \"" +
                        meant + "\" was meant";
  bool refused = false;
  for (std::size_t i = 0; i < reading.lacking.size(); ++i) {
    const std::string& character = reading.lacking[i];
    std::size_t unstorable = 0;
    std::string written = platform::to_cp437(character, unstorable);
    // One refused character is enough to change the remedy for the whole line, whatever the others
    // give.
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

bool unread_line(const std::string& line, bool& past_end_mark) {
  // The flag stays set once true, so the caller starts it at false and passes the lines in file
  // order.
  past_end_mark = past_end_mark || line.find('\x1a') != std::string::npos;
  return !past_end_mark && !trimmed(line).empty();
}

std::string unread_finding(const std::string& line, std::size_t terminator) {
  return "after the End line (line " + std::to_string(terminator) +
         "), so tavok never shows it: \"" + shown_as_utf8(line) +
         "\"; to make the lines after End entries: tavok-list fix --after-end";
}
