// Replacing files on the Windows host: a new file beside the old one, given its marks and access
// list, then one rename; and the sweep of the new files that killed runs left.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <aclapi.h>  // after windows.h, which it needs

#include <optional>
#include <string>
#include <vector>

#include "platform/replacement_policy.h"
#include "shared/temporary_names.h"

#include "platform/win32_host.h"

namespace platform {

using namespace win32;

namespace {

// This host's name, as it stands in the names of new files.
const std::string& own_host() {
  static const std::string host = [] {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    return host_for_names(GetComputerNameW(name, &size) ? narrow(std::wstring_view(name, size))
                                                        : "");
  }();
  return host;
}

// True when the process of this number has ended.
bool process_gone(unsigned long number) {
  HANDLE process =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(number));
  if (process == nullptr) return true;
  DWORD status = 0;
  bool ended = GetExitCodeProcess(process, &status) && status != STILL_ACTIVE;
  CloseHandle(process);
  return ended;
}

// Calls `visit` with each name in a directory that looks like one of this host's new files,
// and what the search found of it.
template <typename Visit>
void for_each_temporary(const std::string& directory, Visit visit) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(
      wide(with_separator(directory) + temporary_name_pattern(own_host())).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    visit(narrow(found.cFileName), found);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// A time of the host's files and clock, in its 100 ns ticks.
long long ticks_of(const FILETIME& time) {
  return static_cast<long long>(ULARGE_INTEGER{{time.dwLowDateTime, time.dwHighDateTime}}.QuadPart);
}

// Removes the new files that killed runs on this host left in a directory. Its files are dated
// in 100 ns ticks.
void remove_stale_temporaries(const std::string& directory) {
  static const SweepRules rules{own_host(), 10000000};
  SweepCalls calls;
  calls.now = [] {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return ticks_of(now);
  };
  calls.list = [&](const auto& take) {
    for_each_temporary(directory, [&](const std::string& name, const WIN32_FIND_DATAW& found) {
      take(name, [&]() -> std::optional<long long> { return ticks_of(found.ftLastWriteTime); });
    });
  };
  calls.gone = process_gone;
  calls.remove = [&](const std::string& name) {
    DeleteFileW(wide(with_separator(directory) + name).c_str());
  };
  sweep_stale_temporaries(directory, rules, calls);
}

// The attributes that a file keeps when another takes its place.
constexpr DWORD kept_attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// True when an access list holds something that a new file in the same directory would not
// get by itself: it takes nothing from the directory, or it has entries of its own. A list
// that the host made up for a file system without them (no inheritance marked at all) has
// nothing of its own.
bool has_own_entries(PACL list, SECURITY_DESCRIPTOR_CONTROL control) {
  if (control & SE_DACL_PROTECTED) return true;
  if (!(control & SE_DACL_AUTO_INHERITED) || list == nullptr) return false;
  for (DWORD i = 0; i < list->AceCount; ++i) {
    ACE_HEADER* entry = nullptr;
    if (GetAce(list, i, reinterpret_cast<void**>(&entry)) && !(entry->AceFlags & INHERITED_ACE))
      return true;
  }
  return false;
}

// Gives a new file the access list of the file it is to replace, where that list has entries
// of its own: the host's rename keeps the new file's list, which came from the directory.
// False when such a list could not be set.
bool copy_access_list(const std::wstring& from, HANDLE to) {
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(from.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS) {
    return true;  // no access lists here
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  DWORD result = ERROR_SUCCESS;
  if (has_own_entries(list, control)) {
    // A protected list stays protected; any other is set up from its own entries and the
    // directory's.
    SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                       : UNPROTECTED_DACL_SECURITY_INFORMATION);
    result = SetSecurityInfo(to, SE_FILE_OBJECT, what, nullptr, nullptr, list, nullptr);
  }
  LocalFree(descriptor);
  return result == ERROR_SUCCESS;
}

}  // namespace

Result<Temporary> create_temporary_beside(const std::string& target, const FileModel&) {
  std::string directory = target.substr(0, target.find_last_of('\\') + 1);
  remove_stale_temporaries(directory);
  // The new file carries the old one's hidden, system and archive marks from the start.
  const std::wstring old_name = wide(target);
  DWORD old_attributes = GetFileAttributesW(old_name.c_str());
  bool old_exists = old_attributes != INVALID_FILE_ATTRIBUTES;
  DWORD attributes = old_exists ? old_attributes & kept_attributes : 0;
  static NewNames names{GetCurrentProcessId(), own_host()};
  return create_under_new_name(directory, names, [&](const std::string& name) {
    const std::wstring path = wide(directory + name);
    // Shared with no one while it is written: it takes the old file's access list only now.
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE | WRITE_DAC | READ_CONTROL, 0, nullptr, CREATE_NEW,
                    attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) {
      return Creation{.name_taken = true};
    }
    if (file == INVALID_HANDLE_VALUE) return Creation{.refusal = last_refusal()};
    if (old_exists && !copy_access_list(old_name, file)) {
      // Without the old file's access list, the new one would let in others than it did.
      CloseHandle(file);
      DeleteFileW(path.c_str());
      return Creation{.refusal = Refusal::access_denied};
    }
    return Creation{.handle = as_handle(file)};
  });
}

Refusal create_empty(const std::string& path) {
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, share_all, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_FILE_EXISTS ? Refusal::none : last_refusal();
  }
  return CloseHandle(file) ? Refusal::none : last_refusal();
}

Refusal replace_file(const std::string& source, const std::string& target) {
  // One rename, which the host makes in one step: a reader opening the name at any moment
  // finds the old file or the new one. The rename keeps the new file's attributes and access
  // list, which it got from the old file when it was made. A program that holds the old file
  // without sharing its deletion (most open files that way) refuses the rename; a hold of up
  // to two seconds (a viewer showing the display file) is waited out, a longer one is a
  // sharing conflict.
  const std::wstring new_file = wide(source);
  const std::wstring old_name = wide(target);
  DWORD error = settled(
      Holdup::held_by_program,
      [&] {
        return MoveFileExW(new_file.c_str(), old_name.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      },
      [&](DWORD refusal) { return rename_held_by_another(refusal, old_name); });
  return refusal_of_host_error(static_cast<int>(error));
}

Refusal remove_file(const std::string& path) {
  return DeleteFileW(wide(path).c_str()) ? Refusal::none : last_refusal();
}

}  // namespace platform
