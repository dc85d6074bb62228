// How the Windows host's system error codes are sorted into refusals.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "platform/win32_host.h"

namespace platform {

using namespace win32;

namespace {

// The last error code sorted as another refusal, for its words.
int last_other_error = 0;

}  // namespace

// Several host codes fall together into one refusal, so the exact code is lost to the caller
// except in the default case, which keeps it for words_of_other_refusal.
Refusal refusal_of_host_error(int error) {
  switch (error) {
    case ERROR_SUCCESS: return Refusal::none;
    case ERROR_FILE_NOT_FOUND: return Refusal::not_found;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY: return Refusal::path_not_found;
    case ERROR_ACCESS_DENIED: return Refusal::access_denied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_DELETE_PENDING: return Refusal::sharing_conflict;
    case ERROR_WRITE_PROTECT: return Refusal::read_only_media;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return Refusal::no_space;
    case ERROR_TOO_MANY_OPEN_FILES: return Refusal::too_many_open;
    case ERROR_NOT_READY: return Refusal::not_ready;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_SEEK: return Refusal::media_error;
    case ERROR_WRITE_FAULT: return Refusal::device_fault;
    case ERROR_OUT_OF_PAPER: return Refusal::out_of_paper;
    case ERROR_SEM_TIMEOUT: return Refusal::device_timeout;
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_READ_FAULT: return Refusal::io_error;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME: return Refusal::name_too_long;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NETPATH: return Refusal::no_device;
    // Each unsorted code overwrites the one before, while sorted codes leave it alone. The words
    // therefore belong to the latest refusal of this kind and should be fetched before another
    // arises.
    default: last_other_error = error; return Refusal::other;
  }
}

std::string words_of_other_refusal() {
  // Zero can only mean that no such error has come yet, as ERROR_SUCCESS is sorted above.
  if (last_other_error == 0) return {};
  char words[512] = {};
  // Inserts are ignored because no arguments are passed to fill them. On failure the length is 0,
  // and "system error" stands in for the text below.
  DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(last_other_error), 0, words, sizeof words, nullptr);
  std::string said(words, length);
  // The host's messages usually end in a full stop and a line break, which would split the line
  // before the number: code 6 gives "The handle is invalid (error 6)".
  while (!said.empty() &&
         (said.back() == '\n' || said.back() == '\r' || said.back() == ' ' || said.back() == '.'))
    said.pop_back();
  return (said.empty() ? "system error" : said) + " (error " + std::to_string(last_other_error) +
         ")";
}

// Call this straight after the failing call, as another host call in between may replace the
// thread's last error.
Refusal win32::last_refusal() { return refusal_of_host_error(static_cast<int>(GetLastError())); }

// Narrower than Refusal::sharing_conflict: a mapped file and the failed replacement codes are not
// counted here.
bool win32::held_by_another(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_DELETE_PENDING;
}

bool win32::rename_held_by_another(DWORD error, const std::wstring& path) {
  if (held_by_another(error)) return true;
  // A rename onto an open file can be refused as access denied, the same code that a read-only
  // file or a directory gives. The target's attributes tell these apart: with neither mark the
  // file is taken as held, and a target whose attributes cannot be read is not.
  if (error != ERROR_ACCESS_DENIED) return false;
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         !(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
}

}  // namespace platform
