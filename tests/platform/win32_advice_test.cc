// Advice in cmd's words: paths quoted where cmd would split them, and the remedy that fits a
// file marked read-only.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "platform/platform.h"
#include "support/board.h"

// The words show the rule from both sides: a blank, an ampersand or a parenthesis brings the
// quotes on, while backslashes alone, even the doubled ones of a server path, leave the word bare.
TEST(WindowsAdvice, PathsAreQuotedWhereCmdWouldSplitThem) {
  struct Case {
    std::string path;
    std::string word;
  } cases[] = {
      {"C:\\BBS\\MISC\\ONELINER.ANS", "C:\\BBS\\MISC\\ONELINER.ANS"},
      {"C:\\bbs\\a b", "\"C:\\bbs\\a b\""},
      {"C:\\R&D\\tavok.pla", "\"C:\\R&D\\tavok.pla\""},
      {"C:\\bbs(2)\\tavok.pla", "\"C:\\bbs(2)\\tavok.pla\""},
      {"\\\\server\\share\\bbs", "\\\\server\\share\\bbs"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::quoted_path(c.path), c.word) << c.path;
  EXPECT_EQ(platform::make_directory_command("C:\\bbs\\a b"), "mkdir \"C:\\bbs\\a b\"");
  // The command takes the folder that holds the list, so the last component is dropped. At a
  // drive's root the backslash has to stay, because C: alone means the current directory of that
  // drive.
  EXPECT_EQ(platform::mend_line_ends_command("C:\\bbs\\tavok.txt"), "tavok-list -C C:\\bbs fix");
  EXPECT_EQ(platform::mend_line_ends_command("C:\\tavok.txt"), "tavok-list -C C:\\ fix");
}

TEST(WindowsAdvice, AReadOnlyFileIsToldToLoseItsMark) {
  Board board;
  board.write("tavok.pla", " 1 \r\n");
  std::string path = std::filesystem::path(board.at("tavok.pla")).string();
  std::wstring wide = std::filesystem::path(path).wstring();
  // Asked before the mark is set, so the attrib remedy has to come from the file's present
  // attributes.
  EXPECT_EQ(platform::make_writable_advice(path).find("attrib"), std::string::npos);
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(platform::make_writable_advice(path),
            "it is marked read-only; clear the mark: attrib -r " + platform::quoted_path(path));
  // Windows refuses to delete a read-only file, so the mark comes off again before the test ends.
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}
