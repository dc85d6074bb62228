// The companions' text for a Windows console: UTF-8 as its characters, however the writes part
// it, and without terminal sequences for a console that does not take them.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32_host.h"

// One pending string goes through all the writes of a case. With the box parted after two bytes,
// E2 94 waits in it until the next write brings 8C and completes U+250C.
TEST(WindowsConsoleText, UTF8BecomesItsCharactersWhereverTheWritesPartIt) {
  struct Case {
    const char* what;
    std::vector<std::string> writes;
    std::wstring shown;
    // C3 can begin a character, so it waits here for its second byte; 80 and 82 cannot begin one,
    // so they become U+FFFD at once and nothing is kept.
    std::string left;  // kept for the next write
  } cases[] = {
      {"plain text", {"Box\r\n"}, L"Box\r\n", ""},
      {"a box whole", {"\xE2\x94\x8C\xE2\x94\x80"}, L"\u250C\u2500", ""},
      {"a box parted after one byte", {"\xE2", "\x94\x8C"}, L"\u250C", ""},
      {"a box parted after two bytes", {"a\xE2\x94", "\x8C"}, L"a\u250C", ""},
      {"a character of four bytes parted", {"\xF0\x9F", "\x98\x80"}, L"\U0001F600", ""},
      {"a write that ends mid-character", {"Caf\xC3"}, L"Caf", "\xC3"},
      {"a byte that is no character", {"a\x82z"}, L"a\uFFFDz", ""},
      {"a lone continuation byte at the end", {"a\x80"}, L"a\uFFFD", ""},
      {"the sequences pass", {"\x1b[1;31mA\x1b[0m"}, L"\x1b[1;31mA\x1b[0m", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string pending;
    std::wstring shown;
    for (const std::string& bytes : c.writes)
      shown += platform::win32::console_characters(pending, bytes);
    EXPECT_TRUE(shown == c.shown);
    EXPECT_EQ(pending, c.left);
  }
}

// A sequence goes whole, from ESC through its final letter, and the text around it stays. One cut
// off by the end of the text is dropped too, so "cut " keeps none of the unfinished parameters.
TEST(WindowsConsoleText, SequencesAreLeftOutForAConsoleThatTakesNone) {
  struct Case {
    std::wstring text;
    std::wstring kept;
  } cases[] = {
      {L"\x1b[1;31mA\x1b[0m", L"A"},
      {L"\x1b[?25lB\x1b[?25h", L"B"},
      {L"\x1b[KC\x1b"
       L"7",
       L"C"},
      {L"no sequence \u250C", L"no sequence \u250C"},
      {L"cut \x1b[1;3", L"cut "},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(platform::win32::without_terminal_sequences(c.text) == c.kept);
}
