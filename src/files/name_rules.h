#ifndef TAVOK_FILES_NAME_RULES_H
#define TAVOK_FILES_NAME_RULES_H

#include <optional>
#include <string>
#include <vector>

#include "files/devices.h"
#include "shared/failure.h"
#include "shared/text.h"

/// One directory or file name of a resolved name.
struct NameComponent {
  Text text;       ///< Upper case and 8.3, or the host's own spelling.
  bool from_host;  ///< Taken from the current directory as it stands, not looked up.
  Text written;    ///< As the caller wrote it, upper-cased, where rule 8 shortened it to
                   ///< `text`; else empty.
};

/// The drive that a name is on, as the host knows it.
struct Drive {
  char letter;                                 ///< "A" to "Z", or another byte when unknown.
  bool exists;                                 ///< The host has this drive.
  std::vector<std::string> current_directory;  ///< Its current directory's components.
};

/// A name as the file layer resolves it before the host sees it.
struct ResolvedName {
  const DeviceRow* device = nullptr;      ///< The device named, or none for a file.
  char drive = 'C';                       ///< The drive of a file name.
  Text complete;                          ///< Drive, colon, directories and file name.
  std::vector<NameComponent> components;  ///< The path below the root, file name last.
};

/// The drive letter a name gives (its first character, upper-cased, when a colon follows
/// it), or `current_drive`.
char drive_of(const Text& name, char current_drive);

/// Resolves a caller's name on its drive: a device, or a complete name with upper-cased 8.3
/// components. Refuses with 52, 64 or 68.
ResolvedName resolve_name(const Text& name, const Drive& drive, const Site& site = Site::current());

/// One upper-cased component shortened to 8.3: a dot before a ninth character, an extension
/// cut to three characters; nothing when a dot makes it unusable.
std::optional<Text> short_component(const Text& component);

#endif
