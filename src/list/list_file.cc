/*
 * Cuts the bytes of a list into lines that remember how they ended, and joins them again with CR
 * LF throughout. A caller can examine the ends between the two steps, as joining discards them.
 * The other functions find the closing line and prepare widths, numbers and bytes for display.
 */
#include "list/list_file.h"

#include "display/fit_text.h"
#include "files/text_file.h"
#include "shared/text.h"
#include "view/cp437.h"

std::vector<ListLine> lines_of(const std::string& bytes) {
  std::vector<ListLine> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back({bytes.substr(start), LineEnd::none});
      break;
    }
    ListLine line{bytes.substr(start, end - start), LineEnd::lf};
    std::size_t next = end + 1;
    if (bytes[end] == '\r') {
      // Without this case CR CR LF would give a CR line and then an empty CR LF one. compare stops
      // at the end of the string, so a CR as the last byte can be tested too.
      if (bytes.compare(end, 3, "\r\r\n") == 0) {
        line.end = LineEnd::cr_cr_lf;
        next = end + 3;
      } else if (bytes.compare(end, 2, "\r\n") == 0) {
        line.end = LineEnd::cr_lf;
        next = end + 2;
      } else {
        line.end = LineEnd::cr;
      }
    }
    lines.push_back(std::move(line));
    start = next;
  }
  return lines;
}

std::string joined_with_cr_lf(const std::vector<ListLine>& lines) {
  std::string bytes;
  for (const ListLine& line : lines)
    bytes += line.bytes + "\r\n";
  return bytes;
}

std::optional<std::size_t> terminator_of(const std::vector<ListLine>& lines) {
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (trimmed(lines[i].bytes) == "End") return i + 1;
  }
  return std::nullopt;
}

long visible_width(const std::string& entry) {
  return static_cast<long>(entry.size()) - invisible_bytes(entry);
}

std::string line_limit_text() { return with_commas(max_line_length); }

std::string with_commas(std::size_t number) {
  std::string digits = std::to_string(number);
  // Works from the right: 1048576 becomes 1048,576 and then 1,048,576; at is then 1 and the loop
  // ends, so no comma leads.
  for (std::size_t at = digits.size(); at > 3; at -= 3)
    digits.insert(at - 3, ",");
  return digits;
}

std::string shown_as_utf8(const std::string& bytes) {
  std::string shown;
  for (char byte : bytes)
    shown += utf8(cp437_character(static_cast<unsigned char>(byte)));
  return shown;
}
