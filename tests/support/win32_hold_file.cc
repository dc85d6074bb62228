// A probe for the Windows tests: another program that holds a file open, with the sharing a
// viewer or a board gives it, for a while.
//
//   tavok_hold_file FILE SHARING MILLISECONDS READY
//
// SHARING is "read", "read-write" or "none". The probe opens FILE for reading with that
// sharing, makes the file READY to say that it holds it, holds it MILLISECONDS, and ends with
// 0; with 2 where it could not open FILE or make READY.

#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) return 2;
  DWORD sharing = 0;
  if (std::wcscmp(argv[2], L"read") == 0) sharing = FILE_SHARE_READ;
  if (std::wcscmp(argv[2], L"read-write") == 0) sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE held = CreateFileW(argv[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 2;
  HANDLE ready = CreateFileW(argv[4], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 2;
  CloseHandle(ready);
  Sleep(static_cast<DWORD>(std::wcstoul(argv[3], nullptr, 10)));
  CloseHandle(held);
  return 0;
}
