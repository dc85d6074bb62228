// Opening existing files on the Windows host: its own links (reparse points), followed only where
// they may be trusted, and the path a file really has.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <aclapi.h>  // after windows.h, which it needs

#include <string>

#include "platform/win32_host.h"

namespace platform {

using namespace win32;

namespace {

// What an opened file turned out to be.
Result<OpenFile> described(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) return {{}, last_refusal()};
  OpenFile file;
  file.handle = as_handle(handle);
  file.character_device = GetFileType(handle) == FILE_TYPE_CHAR;
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &information)) {
    file.replaceable = !(information.dwFileAttributes &
                         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
                       information.nNumberOfLinks <= 1;
  }
  return {file, Refusal::none};
}

// The path that an open file really has, its links followed, as the host writes paths; the
// path it was opened by where the host cannot tell.
std::string final_path(HANDLE handle, const std::string& requested) {
  std::wstring path(MAX_PATH + 1, L'\0');
  for (;;) {
    DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return requested;
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length + 1);
  }
  std::string found = narrow(path);
  if (found.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + found.substr(8);
  if (found.rfind("\\\\?\\", 0) == 0) return found.substr(4);
  return found;
}

// True when two host paths name one place, letters compared without regard to case.
bool same_path(const std::string& one, const std::string& other) {
  return CompareStringOrdinal(wide(one).c_str(), -1, wide(other).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// True when a reparse point (a symbolic link or a junction) belongs to the user running the
// program, to the system or to the Administrators: no one else may lead a run elsewhere.
bool trusted_reparse_point(const std::wstring& path) {
  HANDLE point = CreateFileW(path.c_str(), READ_CONTROL, share_all, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (point == INVALID_HANDLE_VALUE) return false;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  bool trusted = false;
  if (GetSecurityInfo(point, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) == ERROR_SUCCESS) {
    trusted = IsWellKnownSid(owner, WinLocalSystemSid) ||
              IsWellKnownSid(owner, WinBuiltinAdministratorsSid);
    HANDLE token = nullptr;
    if (!trusted && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
      alignas(TOKEN_USER) char buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
      DWORD size = 0;
      if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
        trusted = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) != 0;
      }
      CloseHandle(token);
    }
    LocalFree(descriptor);
  }
  CloseHandle(point);
  return trusted;
}

// What the reparse points on the way to a path are: whether there is any, and whether each
// may be followed.
struct LinksOnTheWay {
  bool any = false;
  bool trusted = true;
};

LinksOnTheWay links_on_the_way(const std::string& path) {
  LinksOnTheWay links;
  HostDirectory split = split_host_directory(path);
  std::string prefix = split.root;
  for (const std::string& component : split.components) {
    prefix += "\\" + component;
    std::wstring name = wide(prefix);
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    links.any = true;
    links.trusted = links.trusted && trusted_reparse_point(name);
  }
  return links;
}

// Opens a file that was just found. Another program holding it for a moment is waited out; a
// conflict that lasts is reported as one (70), not as a missing or forbidden file, and a
// denial of access is the permission refusal it is (75), at once. The host
// follows links itself: where it did, each on the way must be trusted, and the file's path is
// where it really lies, so that replacing it keeps the link and replaces its target.
Result<OpenFile> open_found(const std::string& path, DWORD access) {
  std::wstring name = wide(path);
  HANDLE handle = INVALID_HANDLE_VALUE;
  // A file to be written may be held by a viewer that shares only reading: it is waited for
  // as long as its replacement would be.
  DWORD error = settled(
      access == GENERIC_READ ? Holdup::sharing_violation : Holdup::held_by_program,
      [&] {
        handle = CreateFileW(name.c_str(), access, share_all, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle != INVALID_HANDLE_VALUE;
      },
      [](DWORD refusal) { return held_by_another(refusal); });
  if (error == ERROR_ACCESS_DENIED) {
    // The host refuses to open a directory as a file as it refuses a forbidden file.
    DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return {{}, Refusal::is_directory};
  }
  // CON in a process without a console has no console to reach.
  if (error == ERROR_INVALID_HANDLE && is_reserved_device(path)) return {{}, Refusal::no_device};
  if (error != ERROR_SUCCESS) return {{}, refusal_of_host_error(static_cast<int>(error))};
  std::string where = GetFileType(handle) == FILE_TYPE_DISK ? final_path(handle, path) : path;
  if (!same_path(where, path)) {
    LinksOnTheWay links = links_on_the_way(path);
    if (!links.trusted) {
      CloseHandle(handle);
      return {{}, Refusal::untrusted_link};
    }
    // A mapped or substituted drive names the same folder under another root: no link was
    // followed, and the path keeps the drive it was given.
    if (!links.any && !same_path(split_host_directory(where).root, split_host_directory(path).root))
      where = path;
  }
  Result<OpenFile> opened = described(handle);
  opened.value.path = where;
  return opened;
}

}  // namespace

Result<OpenFile> open_for_reading(const std::string& path) {
  return open_found(path, GENERIC_READ);
}

Result<OpenFile> open_for_writing(const std::string& path) {
  return open_found(path, GENERIC_WRITE);
}

// A new file here gets the directory's inherited access list, as any new file does.
FileModel model_of(const OpenFile&) { return {}; }

// Only an open handle tells a file's number here.
Result<FileState> state_at(const std::string&) { return {{}, Refusal::other}; }

}  // namespace platform
