// Reading a file opened for reading: its lines by the line rules, one at a time or many
// passed over at once, its end, its remaining bytes, and going back to its start.
#include "files/text_file.h"

#include <cstdint>
#include <optional>
#include <string>

#include "files/channels.h"
#include "files/refusals.h"

namespace {

constexpr int no_byte = -1;

// What the diagnostic line says of a line that is too long, its limit written as a sysop
// reads numbers ("32,766").
std::string long_line() {
  std::string digits = std::to_string(max_line_length);
  for (std::size_t at = digits.size(); at > 3; at -= 3)
    digits.insert(at - 3, ",");
  return "a line is longer than " + digits + " bytes";
}

// Reads the next block into the buffer. A hole of a sparse file reads as zero bytes, which
// the line rules drop wherever they stand: it is passed over without reading it and stands as
// one zero byte, so that every line and every end comes out as if it had been read.
void refill(TextFile& file, const Site& site) {
  file.index = 0;
  if (file.may_have_holes && value_or_raise(platform::pass_over_hole(file.handle),
                                            FileActivity::reading, site, file.host_path) > 0) {
    file.buffer[0] = '\0';
    file.fill_count = 1;
    return;
  }
  file.fill_count =
      value_or_raise(platform::read_bytes(file.handle, file.buffer.data(), file.buffer_size),
                     FileActivity::reading, site, file.host_path);
  if (!file.character_device && file.fill_count == file.buffer_size) {
    file.buffer_size = file.reads.after_full_read(file.buffer_size);
  }
}

int take_byte(TextFile& file, const Site& site) {
  if (!file.more_data) return no_byte;
  if (file.index == file.fill_count) {
    refill(file, site);
    if (file.fill_count == 0) {
      file.more_data = false;
      return no_byte;
    }
    mark_special_bytes(file.buffer.data(), file.fill_count, file.marks.data());
  }
  char byte = file.buffer[file.index++];
  if (byte == end_mark) {
    --file.index;
    file.more_data = false;
    return no_byte;
  }
  return static_cast<unsigned char>(byte);
}

void give_back(TextFile& file) { --file.index; }

// The usual line from `index` on: ordinary bytes, then a CR with the byte after it, all in the
// buffer, no longer than a line may be.
struct UsualLine {
  std::size_t end;   ///< Where its CR lies.
  std::size_t next;  ///< Where the line after it starts: past the LF, or past a CR alone.
};

std::optional<UsualLine> usual_line_at(const TextFile& file, std::size_t index) {
  std::size_t end = next_marked(file.marks.data(), index);
  if (file.fill_count - end < 2 || file.buffer[end] != carriage_return ||
      end - index > max_line_length) {
    return std::nullopt;
  }
  return UsualLine{end, end + (file.buffer[end + 1] == line_feed ? 2 : 1)};
}

void add_to_line(const TextFile& file, Text& line, int byte, const Site& site) {
  if (line.size() >= max_line_length) {
    raise_failure(failure::illegal_function_call, site, file.host_path, long_line());
  }
  append_byte(line, static_cast<char>(byte), site);
}

}  // namespace

void read_line(int channel, Text& line, const Site& site) {
  TextFile& file = open_channel(channel, site);
  if (file.mode != FileMode::for_reading) raise_failure(failure::bad_file_mode, site);
  line.clear();
  bool first = true;
  for (;;) {
    // Ordinary bytes waiting in the buffer join the line in one piece.
    if (file.more_data && file.index < file.fill_count) {
      const char* start = file.buffer.data() + file.index;
      std::size_t count = next_marked(file.marks.data(), file.index) - file.index;
      if (count > 0) {
        if (line.size() + count > max_line_length) {
          raise_failure(failure::illegal_function_call, site, file.host_path, long_line());
        }
        append_bytes(line, start, count, site);
        file.index += count;
        first = false;
        continue;
      }
    }
    // The usual line end, CR LF, when both bytes wait in the buffer.
    if (file.more_data && file.fill_count - file.index >= 2 &&
        file.buffer[file.index] == carriage_return && file.buffer[file.index + 1] == line_feed) {
      file.index += 2;
      return;
    }
    int byte = take_byte(file, site);
    if (byte == no_byte) {
      if (first)
        raise_failure(failure::input_past_end, site, file.host_path, "");  // nothing consumed
      return;
    }
    first = false;
    if (byte == carriage_return) {
      int after = take_byte(file, site);
      if (after != no_byte && after != line_feed) give_back(file);
      return;
    }
    if (byte == line_feed) {
      // Line feeds, and a carriage return directly after them, are data.
      do {
        add_to_line(file, line, byte, site);
        byte = take_byte(file, site);
      } while (byte == line_feed);
      if (byte == carriage_return) {
        add_to_line(file, line, byte, site);
      } else if (byte != no_byte) {
        give_back(file);
      }
      continue;
    }
    if (byte != 0) add_to_line(file, line, byte, site);
  }
}

std::string_view read_line_view(int channel, Text& spill, const Site& site) {
  TextFile& file = open_channel(channel, site);
  if (file.mode == FileMode::for_reading && file.more_data && file.index < file.fill_count) {
    if (std::optional<UsualLine> line = usual_line_at(file, file.index)) {
      const char* start = file.buffer.data() + file.index;
      std::size_t length = line->end - file.index;
      file.index = line->next;
      if (file.index < file.fill_count) return {start, length};
      // The buffer is used up: the next end test refills it, so the line is kept apart.
      spill.assign(start, length);
      return spill;
    }
  }
  read_line(channel, spill, site);
  return spill;
}

std::uint64_t pass_plain_lines(int channel, std::uint64_t most, bool (*may_stop)(char first),
                               std::string_view& last, const Site& site) {
  TextFile& file = open_channel(channel, site);
  // No line lies whole from where a file stands that has read nothing (one open for writing),
  // nor from where one stands whose data has ended: at its end mark or past what it read.
  const char* bytes = file.buffer.data();
  const std::size_t fill = file.fill_count;
  std::size_t index = file.index;
  std::uint64_t passed = 0;
  // read_line_view's usual line, followed in the buffer by a byte that end_of_file's usual
  // answer passes: a line that is anything else is left to those two.
  while (passed < most && index < fill && !may_stop(bytes[index])) {
    std::optional<UsualLine> line = usual_line_at(file, index);
    if (!line || line->next >= fill || bytes[line->next] == end_mark) break;
    last = {bytes + index, line->end - index};
    index = line->next;
    ++passed;
  }
  file.index = index;
  return passed;
}

Text read_line(int channel, const Site& site) {
  Text line;
  read_line(channel, line, site);
  return line;
}

bool end_of_file(int channel, const Site& site) {
  TextFile& file = open_channel(channel, site);
  if (file.mode != FileMode::for_reading) raise_failure(failure::bad_file_mode, site);
  // The usual answer, with a byte waiting in the buffer that is not the end mark.
  if (file.more_data && file.index < file.fill_count && file.buffer[file.index] != end_mark) {
    return false;
  }
  if (take_byte(file, site) == no_byte) return true;
  give_back(file);
  return false;
}

std::string read_remaining_bytes(int channel, const Site& site) {
  TextFile& file = open_channel(channel, site);
  if (file.mode != FileMode::for_reading) raise_failure(failure::bad_file_mode, site);
  std::string bytes(file.buffer.data() + file.index, file.fill_count - file.index);
  file.index = file.fill_count;
  for (;;) {
    refill(file, site);  // a hole as one zero byte, as the line rules read it
    if (file.fill_count == 0) break;
    bytes.append(file.buffer.data(), file.fill_count);
  }
  file.more_data = false;
  file.fill_count = file.index = 0;
  return bytes;
}

std::string_view read_next_bytes(int channel, const Site& site) {
  TextFile& file = open_channel(channel, site);
  if (file.mode != FileMode::for_reading) raise_failure(failure::bad_file_mode, site);
  if (file.index == file.fill_count) refill(file, site);  // a hole as one zero byte
  std::string_view bytes(file.buffer.data() + file.index, file.fill_count - file.index);
  file.index = file.fill_count;
  file.more_data = false;  // its lines are no longer read
  return bytes;
}

void rewind_file(int channel, const Site& site) {
  TextFile& file = open_channel(channel, site);
  if (file.mode != FileMode::for_reading) raise_failure(failure::bad_file_mode, site);
  raise_if_refused(platform::rewind_to_start(file.handle), FileActivity::reading, site,
                   file.host_path);
  file.more_data = true;
  file.fill_count = file.index = 0;
}
