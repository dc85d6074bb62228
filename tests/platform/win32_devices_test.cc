// The names that the Windows host keeps for its devices, in any folder and with any extension,
// and the program's own devices, as the display file of a run of the Windows build.

#include <gtest/gtest.h>

#include "platform/win32_program.h"
#include "support/board.h"
#include "support/display_bytes.h"

TEST(WindowsDevices, DeviceNamesAreWrittenAsDevicesAndNoFileIsMade) {
  struct Case {
    const wchar_t* display;
    DWORD flags;       // how the run is started
    int status;        // its exit status
    bool output;       // standard output gets the display
    const char* line;  // the start of the line on standard error of a failed run
  } cases[] = {
      {L"NUL", CREATE_NO_WINDOW, 0, false, ""},
      {L"nul.txt", CREATE_NO_WINDOW, 0, false, ""},
      {L"sub\\Nul.Ans", CREATE_NO_WINDOW, 0, false, ""},
      {L"C:\\NOFOLDER\\NUL", CREATE_NO_WINDOW, 0, false, ""},
      {L"scrn:", CREATE_NO_WINDOW, 0, true, ""},
      {L"cons:", CREATE_NO_WINDOW, 0, true, ""},
      // A run with no console at all finds no CON: the device is unavailable, and no file
      // named CON is made in its place.
      {L"CON", DETACHED_PROCESS, 68, false,
       "tavok: CON: Device unavailable: the device does not exist or is not ready\n"},
      {L"con.ans", DETACHED_PROCESS, 68, false,
       "tavok: CON: Device unavailable: the device does not exist or is not ready\n"},
      {L"LPT9", CREATE_NO_WINDOW, 68, false, "tavok: LPT9: Device unavailable: no such device\n"},
      {L"KYBD:", CREATE_NO_WINDOW, 54, false, "tavok: KYBD:: Bad file mode: "},
      {L"PIPE:", CREATE_NO_WINDOW, 68, false,
       "tavok: PIPE:: Device unavailable: this host has no such device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::filesystem::path(c.display).string());
    Board board;
    board.make_directory("sub");
    board.write("tavok.txt", "x\r\nEnd\r\n");
    board.write("tavok.pla", " 1 \r\n");
    std::wstring output = std::filesystem::path(board.at("out.txt")).wstring();
    HANDLE streams = inherited_handle(output.c_str(), true);
    PROCESS_INFORMATION process =
        start_tavok(std::wstring(L"8 ") + c.display, board.path(), streams, c.flags);
    EXPECT_EQ(finish_tavok(process), c.status);
    CloseHandle(streams);
    // The position is saved before the display file is opened.
    EXPECT_EQ(board.read("tavok.pla"), " 2 \r\n");
    std::string shown = board.read("out.txt").value_or("");
    if (c.status == 0) {
      EXPECT_EQ(shown, c.output ? expected_display(padded("x")) : "");
    } else {
      // The failure report, then the line that names the device.
      std::size_t line = shown.find("tavok: ");
      ASSERT_NE(line, std::string::npos) << shown;
      EXPECT_EQ(shown.substr(line, std::string(c.line).size()), c.line);
    }
    std::vector<std::string> names = board.names();
    EXPECT_EQ(names, (std::vector<std::string>{"out.txt", "sub", "tavok.pla", "tavok.txt"}));
  }
}

TEST(WindowsDevices, ARenameOverAConsolesNameIsAFaultInTheHostsWords) {
  // "conin$" in a folder is no device name of the program's, but the host will not rename a
  // file over it: the refusal has no row of its own, and reads as a fault while writing with
  // the host's own words, not as a full disk. No new file is left behind.
  Board board;
  board.make_directory("misc");
  board.write("tavok.txt", "x\r\nEnd\r\n");
  board.write("tavok.pla", " 1 \r\n");
  std::wstring output = std::filesystem::path(board.at("out.txt")).wstring();
  HANDLE streams = inherited_handle(output.c_str(), true);
  PROCESS_INFORMATION process = start_tavok(L"8 misc\\conin$", board.path(), streams);
  EXPECT_EQ(finish_tavok(process), 57);
  CloseHandle(streams);
  std::string shown = board.read("out.txt").value_or("");
  EXPECT_NE(shown.find("Device I/O error: the host refused: "), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Disk full"), std::string::npos) << shown;
  EXPECT_TRUE(std::filesystem::is_empty(board.at("misc")));
}
