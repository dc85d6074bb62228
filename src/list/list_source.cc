#include "list/list_source.h"

#include "files/text_file.h"
#include "list/list_encoding.h"

namespace {

// What a source of this encoding hands to the line cutter of the bytes read.
void decode(ListSource& source, std::string_view bytes) {
  if (source.encoding == SourceEncoding::utf16_little ||
      source.encoding == SourceEncoding::utf16_big) {
    source.utf16.feed(bytes, source.text);
  } else {
    source.text.append(bytes);
  }
}

// Reads the file's next block onto the text not yet cut; at the file's end, sets at_end.
void read_more(ListSource& source) {
  std::string_view bytes = read_next_bytes(source.channel);
  if (bytes.empty()) {
    source.at_end = true;
    return;
  }
  std::size_t passed = std::min(source.skip, bytes.size());
  source.skip -= passed;
  decode(source, bytes.substr(passed));
}

// How the line whose end begins at `end` ends, and where the next line begins; none where the
// text read so far cannot tell (a CR at its end, with more of the file to come).
std::optional<std::pair<LineEnd, std::size_t>> line_end_at(const ListSource& source,
                                                           std::size_t end) {
  const std::string& text = source.text;
  if (text[end] == '\n') return std::pair{LineEnd::lf, end + 1};
  if (end + 2 >= text.size() && !source.at_end) return std::nullopt;
  if (text.compare(end, 3, "\r\r\n") == 0) return std::pair{LineEnd::cr_cr_lf, end + 3};
  if (text.compare(end, 2, "\r\n") == 0) return std::pair{LineEnd::cr_lf, end + 2};
  return std::pair{LineEnd::cr, end + 1};
}

// Takes the bytes of the line being read, up to `keep`, out of the text: the first of them into
// `line`, up to the most a line may hold, the rest only counted.
void set_aside(ListSource& source, ListLine& line, std::size_t keep) {
  if (source.set_aside == 0) line.bytes.clear();
  std::size_t bytes = keep - source.start;
  line.bytes.append(source.text, source.start,
                    std::min(bytes, longest_line_held - line.bytes.size()));
  source.set_aside += bytes;
  source.text.erase(0, keep);
  source.start = 0;
}

// Hands out the line from its start to `end` (the bytes set aside before it first), ended by
// `kind`; the next line begins at `next`.
void hand_out(ListSource& source, ListLine& line, std::size_t end, std::size_t next, LineEnd kind) {
  if (source.set_aside > 0) {
    set_aside(source, line, end);
    next -= end;
    source.length = source.set_aside;
    source.set_aside = 0;
  } else {
    source.length = end - source.start;
    line.bytes.assign(source.text, source.start, std::min(source.length, longest_line_held));
  }
  line.end = kind;
  source.start = next;
  ++source.number;
}

}  // namespace

void Utf16Decoder::feed(std::string_view bytes, std::string& text) {
  waiting.append(bytes);
  std::size_t whole = waiting.size() & ~std::size_t{1};
  auto high_byte_at = [&](std::size_t at) {
    return static_cast<unsigned char>(waiting[big_endian ? at : at + 1]);
  };
  // A high surrogate at the end waits for its pair.
  if (whole >= 2 && high_byte_at(whole - 2) >= 0xD8 && high_byte_at(whole - 2) <= 0xDB) whole -= 2;
  std::string_view units(waiting.data(), whole);
  for (std::size_t at = 0; at + 1 < units.size() && !line_end_unit; at += 2) {
    char unit = units[at + (big_endian ? 1 : 0)];
    line_end_unit = (unit == '\r' || unit == '\n') && units[at + (big_endian ? 0 : 1)] == '\0';
  }
  std::optional<std::string> decoded = utf16_as_utf8(units, big_endian);
  if (!decoded) {
    broken = true;
  } else {
    text += *decoded;
  }
  waiting.erase(0, whole);
}

ListSource open_list_source(int channel, const std::string& name, SourceEncoding encoding,
                            std::size_t mark_size, bool own_name) {
  if (own_name) {
    open_own_file(channel, name, FileMode::for_reading);
  } else {
    open_file(channel, name, FileMode::for_reading);
  }
  ListSource source;
  source.channel = channel;
  source.encoding = encoding;
  source.mark_size = source.skip = mark_size;
  source.utf16.big_endian = encoding == SourceEncoding::utf16_big;
  return source;
}

void rewind_source(ListSource& source) {
  rewind_file(source.channel);
  ListSource fresh;
  fresh.channel = source.channel;
  fresh.encoding = source.encoding;
  fresh.mark_size = fresh.skip = source.mark_size;
  fresh.utf16.big_endian = source.encoding == SourceEncoding::utf16_big;
  source = std::move(fresh);
}

bool next_line(ListSource& source, ListLine& line) {
  std::size_t from = source.start;
  for (;;) {
    std::size_t end = source.text.find_first_of("\r\n", from);
    if (end == std::string::npos && source.at_end) {
      if (source.start == source.text.size() && source.set_aside == 0) return false;
      hand_out(source, line, source.text.size(), source.text.size(), LineEnd::none);
      return true;
    }
    if (end != std::string::npos) {
      if (auto found = line_end_at(source, end)) {
        hand_out(source, line, end, found->second, found->first);
        return true;
      }
      from = end;  // a CR whose line end the next block decides
    } else {
      from = source.text.size();
    }
    if (source.set_aside > 0 || from - source.start > longest_line_held) {
      set_aside(source, line, from);  // a line too long to hold whole
      from = 0;
    } else if (source.start > 0 && source.start >= source.text.size() / 2) {
      // What is handed out goes once it is most of the text: each byte is moved a few times.
      source.text.erase(0, source.start);
      from -= source.start;
      source.start = 0;
    }
    read_more(source);
  }
}

std::string first_bytes(int channel, std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) {
    std::string_view block = read_next_bytes(channel);
    if (block.empty()) break;
    bytes.append(block.substr(0, size - bytes.size()));
  }
  rewind_file(channel);
  return bytes;
}

std::optional<bool> unmarked_utf16_order(int channel, std::size_t skip) {
  std::string head = first_bytes(channel, skip + 3);
  if (mark_of(std::string_view(head).substr(std::min(skip, head.size()))) != nullptr)
    return std::nullopt;
  Utf16Decoder little;
  Utf16Decoder big;
  big.big_endian = true;
  std::string text;
  for (std::string_view block = read_next_bytes(channel); !block.empty();
       block = read_next_bytes(channel)) {
    std::size_t passed = std::min(skip, block.size());
    skip -= passed;
    for (Utf16Decoder* decoder : {&little, &big}) {
      if (!decoder->broken) decoder->feed(block.substr(passed), text);
      text.clear();
    }
  }
  rewind_file(channel);
  for (Utf16Decoder* decoder : {&little, &big}) {
    if (decoder->whole() && decoder->line_end_unit) return decoder->big_endian;
  }
  return std::nullopt;
}
