/*
 * Turns a name as typed into a device or a complete upper-cased name on one drive. resolve_name
 * tries the device table first, then the drive, then the bytes, and only then splits the name;
 * each refusal raises at once, so this order decides which failure a doubly wrong name gets. The
 * components work as a stack: the current directory's lie at the bottom unless the name starts at
 * the root, and each piece of the name pushes or pops one. locate in host_names.cc later walks the
 * result on the host.
 */
#include "files/name_rules.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace {

constexpr std::size_t max_complete_length = 129;

bool is_separator(char byte) { return byte == '\\' || byte == '/'; }

// The cast keeps bytes from 0x80 up from counting as negative, and so as control bytes, where char
// is signed. The colon is refused because resolve_name has already cut off the one after a drive
// letter.
bool is_refused(char byte) {
  constexpr std::string_view refused = "\"+,:;<=>[]|*?";
  return static_cast<unsigned char>(byte) < 0x20 || refused.find(byte) != refused.npos;
}

const DeviceRow* device_of(const Text& name) {
  if (name.size() < 5 || name[4] != ':') return nullptr;
  Text prefix = upper_case(name.substr(0, 4));
  for (const DeviceRow& row : devices) {
    if (prefix == row.name) return &row;
  }
  return nullptr;
}

constexpr const char* short_name_rule =
    "; a DOS name is at most 8 characters, a dot and at most 3 more (such as ONELINE1.ANS)";

// A DOS name as the host shows it: the characters that the user typed.
std::string as_typed(const Text& name) { return platform::host_form_of(name); }

// Why a component has no 8.3 form, naming it as the caller wrote it.
std::string why_not_short(const Text& written) {
  // The empty name must be tested before the length, since a missing dot gives npos, which is also
  // above 8. A name without a dot that is not empty never comes here: short_component always
  // shortens it.
  std::size_t dot = written.find('.');
  std::string quoted = "\"" + as_typed(written) + "\"";
  if (written.empty()) return "an empty name between two separators";
  if (dot == 0) return quoted + " begins with a dot" + short_name_rule;
  if (dot > 8) return quoted + " has more than 8 characters before its dot" + short_name_rule;
  return quoted + " holds a second dot" + short_name_rule;
}

std::string shown_byte(char byte) {
  std::string typed = as_typed(Text(1, byte));
  if (static_cast<unsigned char>(byte) >= 0x20 || typed != Text(1, byte)) {
    return "\"" + typed + "\"";  // a byte that stands for a character the DOS code page lacks
  }
  char code[8];
  std::snprintf(code, sizeof code, "0x%02X",
                static_cast<unsigned>(static_cast<unsigned char>(byte)));
  return std::string("the byte ") + code;
}

// The complete name of a file's components on a drive: the letter, a colon, and a backslash
// before each component (or alone, for the root).
Text complete_name(char letter, const std::vector<NameComponent>& components) {
  std::size_t length = 3;
  for (const NameComponent& component : components)
    length += component.text.size() + 1;
  Text complete;
  complete.reserve(length);
  complete += letter;
  complete += ':';
  if (components.empty()) complete += '\\';
  for (const NameComponent& component : components) {
    complete += '\\';
    complete += component.text;
  }
  return complete;
}

}  // namespace

// "MESSAGEBASES" gives "MESSAGEB.ASE", "LIST.TEXT" gives "LIST.TEX" and "LIST." gives "LIST".
// host_entry_matches shortens directory entries by this same function, so a change here also
// changes which host files a name reaches.
std::optional<Text> short_component(const Text& component) {
  std::size_t dot = component.find('.');
  if (dot == Text::npos) {
    if (component.size() <= 8) return component;
    return component.substr(0, 8) + "." + component.substr(8, 3);
  }
  if (dot == 0 || dot > 8 || component.find('.', dot + 1) != Text::npos) return std::nullopt;
  Text extension = component.substr(dot + 1, 3);
  if (extension.empty()) return component.substr(0, dot);
  return component.substr(0, dot) + "." + extension;
}

char drive_of(const Text& name, char current_drive) {
  if (name.size() >= 2 && name[1] == ':') return upper_case(name.substr(0, 1))[0];
  return current_drive;
}

ResolvedName resolve_name(const Text& name, const Drive& drive, const Site& site) {
  ResolvedName resolved;
  if (name.empty()) raise_failure(failure::bad_file_name_or_number, site);  // the caller says why

  resolved.device = device_of(name);
  if (resolved.device != nullptr) {
    if (resolved.device->route == DeviceRoute::unavailable) {
      raise_failure(failure::device_unavailable, site, as_typed(name),
                    "this host has no such device");
    }
    // What follows the colon is dropped, and the components stay empty as they do for a drive's
    // root, so a caller has to look at `device` first.
    resolved.complete = upper_case(name.substr(0, 5));
    return resolved;
  }

  if (!drive.exists) {
    raise_failure(failure::device_unavailable, site, as_typed(name),
                  "this host has no drive " + Text(1, drive.letter) + ":");
  }
  // The letter inside the name is skipped below without being compared, so the caller must have
  // chosen `drive` by drive_of.
  resolved.drive = drive.letter;
  Text rest = name;
  if (name.size() >= 2 && name[1] == ':') rest = name.substr(2);
  for (char byte : rest) {
    if (is_refused(byte)) {
      raise_failure(failure::bad_file_name, site, as_typed(name),
                    shown_byte(byte) + " cannot stand in a DOS name");
    }
  }

  std::size_t start = 0;
  resolved.components.reserve(drive.current_directory.size() + 2);  // a name here or one down
  if (!rest.empty() && is_separator(rest[0])) {
    start = 1;
  } else {
    for (const std::string& component : drive.current_directory) {
      // Marked as from the host, these are neither shortened nor upper-cased, and locate uses them
      // without a lookup.
      resolved.components.push_back({component, true, {}});
    }
  }

  // A separator at the end leads to one more turn with an empty component, so "A\" is refused, as
  // are "\" and "C:" alone.
  while (true) {
    std::size_t end = start;
    while (end < rest.size() && !is_separator(rest[end]))
      ++end;
    Text component = upper_case(rest.substr(start, end - start));
    if (component == ".") {
      // dropped
    } else if (component == "..") {
      if (resolved.components.empty()) {
        raise_failure(failure::bad_file_name, site, as_typed(name), "\"..\" climbs above the root");
      }
      // This may also remove a directory of the current one. The name removed is never looked up,
      // so "NONE\..\A.TXT" resolves even where NONE does not exist.
      resolved.components.pop_back();
    } else {
      // Emptiness is tested here because short_component would return an empty text as valid.
      std::optional<Text> shortened = component.empty() ? std::nullopt : short_component(component);
      if (!shortened) {
        raise_failure(failure::bad_file_name, site, as_typed(name),
                      why_not_short(rest.substr(start, end - start)));
      }
      resolved.components.push_back(
          {*shortened, false, *shortened == component ? Text() : component});
    }
    if (end >= rest.size()) break;
    start = end + 1;
  }

  resolved.complete = complete_name(drive.letter, resolved.components);
  // The length is taken after shortening and includes the current directory, so a short name can
  // still be refused deep in a tree.
  if (resolved.complete.size() > max_complete_length) {
    raise_failure(failure::bad_file_name, site, as_typed(name),
                  "the complete name " + resolved.complete + " has " +
                      std::to_string(resolved.complete.size()) + " characters; at most " +
                      std::to_string(max_complete_length) + " can be opened");
  }
  return resolved;
}
