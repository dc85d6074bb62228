// Advice in the words of a Windows host: commands for cmd.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "platform/platform.h"

namespace platform {

std::string quoted_path(const std::string& path) {
  // cmd takes a blank or any of these as the end of a word or as a command of its own; a
  // name cannot hold a double quote, so quotes around the whole path keep it one word.
  bool plain = !path.empty() && path.find_first_of(" \t&()[]{}^=;!'+,`~%") == std::string::npos;
  return plain ? path : "\"" + path + "\"";
}

std::string make_directory_command(const std::string& path) {
  // cmd's mkdir makes the missing directories above it too.
  return "mkdir " + quoted_path(path);
}

std::string mend_line_ends_command(const std::string& list) {
  std::size_t separator = list.find_last_of('\\');
  if (separator == std::string::npos) return "tavok-list fix";
  std::string directory = list.substr(0, separator == 2 && list[1] == ':' ? 3 : separator);
  return "tavok-list -C " + quoted_path(directory) + " fix";
}

std::string start_position_command(const std::string& position_file) {
  // echo writes what follows it up to the redirection, the blank before ">" included, and
  // then CR LF: " 1 " and its line end.
  return "echo  1 > " + quoted_path(position_file);
}

namespace {

// A UTF-8 path as the host's wide characters.
std::wstring wide_path(const std::string& path) {
  std::wstring name(path.size() + 1, L'\0');
  name.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), name.data(),
                          static_cast<int>(name.size()))));
  return name;
}

}  // namespace

std::string make_list_command(const std::string& list, const std::string& entry) {
  // Each echo ends its line with CR LF. The redirections come first, so that no blank stands
  // between an entry and the "&" after it, which echo would write too.
  std::string file = quoted_path(list);
  return "> " + file + " echo " + entry + "& >> " + file + " echo End";
}

std::string make_writable_advice(const std::string& path) {
  std::wstring name = wide_path(path);
  DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    return "it is marked read-only; clear the mark: attrib -r " + quoted_path(path);
  }
  return "give the board's user write access to it: icacls " + quoted_path(path) +
         " /grant %USERNAME%:M";
}

std::string own_link_advice(const std::string& link) {
  return "let the board's user own the link (takeown /f " + quoted_path(link) + ")";
}

std::string example_display_path() { return "C:\\BBS\\MISC\\ONELINER.ANS"; }

std::string example_file_in(const std::string& directory) {
  return directory + (!directory.empty() && directory.back() == '\\' ? "" : "\\") + "ONELINER.ANS";
}

std::string example_board_directory() { return "C:\\BBS\\TAVOK"; }

std::string change_directory_command(const std::string& directory) {
  return "cd /d " + quoted_path(directory);
}

std::string manual_of(const std::string& program) {
  return "docs\\" + program + ".html";  // in the folder of the programs
}

std::string read_only_advice(const std::string& path) {
  // The volume that holds the path, or the file that is yet to be made.
  wchar_t volume[MAX_PATH + 1] = {};
  DWORD flags = 0;
  if (!GetVolumePathNameW(wide_path(path).c_str(), volume, MAX_PATH) ||
      !GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) ||
      (flags & FILE_READ_ONLY_VOLUME) == 0) {
    return "";
  }
  return "the drive that holds it is read-only: make it writable, or keep the file on a "
         "drive that is";
}

std::string board_user_taken_on() { return ""; }  // a Windows run keeps its own user

}  // namespace platform
