/*
 * Checks how a DOS-style name, a drive and its current directory combine into one complete name,
 * and which failure number a refused name raises. The table cases go through resolve_on_c, which
 * asks drive_of for the letter first and then hands it to resolve_name in a Drive. The drive's
 * state is passed in as plain values, so the tests set up no directories.
 */
#include "files/name_rules.h"

#include <gtest/gtest.h>

#include "support/failure_matchers.h"

namespace {

// Lower case matters here: the expected names show these components unchanged, while those of the
// name itself come out in upper case.
const std::vector<std::string> board_directory = {"home", "sysop", "board"};

// Resolves a name on a host whose only drive is C:, the current one.
ResolvedName resolve_on_c(const Text& name, const std::vector<std::string>& current) {
  // A letter other than C makes the Drive's second member false, which turns a name such as A:x
  // into failure 68.
  char letter = drive_of(name, 'C');
  return resolve_name(name, Drive{letter, letter == 'C', current});
}

}  // namespace

// A component without a dot is split after its eighth character and the rest cut to three, so
// abcdefghijklm becomes ABCDEFGH.IJK. Each .. removes one component, those of the current
// directory included: three of them climb from home\sysop\board to the root.
TEST(NameRules, NamesResolveToCompleteNames) {
  struct Case {
    Text name;
    Text complete;
  } cases[] = {
      {"tavok.txt", "C:\\home\\sysop\\board\\TAVOK.TXT"},
      {"tavok.TXT", "C:\\home\\sysop\\board\\TAVOK.TXT"},
      {"C:\\BBS\\MISC\\SHOW.ANS", "C:\\BBS\\MISC\\SHOW.ANS"},
      {"c:/bbs/misc/show.ans", "C:\\BBS\\MISC\\SHOW.ANS"},
      {"/bbs\\misc/x", "C:\\BBS\\MISC\\X"},
      {"C:x.ans", "C:\\home\\sysop\\board\\X.ANS"},
      {"sub\\.\\x", "C:\\home\\sysop\\board\\SUB\\X"},
      {"..\\x", "C:\\home\\sysop\\X"},
      {"..\\..\\..\\x", "C:\\X"},
      {"\\a\\b\\..\\c", "C:\\A\\C"},
      {"my file", "C:\\home\\sysop\\board\\MY FILE"},
      {"abcdefghij", "C:\\home\\sysop\\board\\ABCDEFGH.IJ"},
      {"abcdefghijklm", "C:\\home\\sysop\\board\\ABCDEFGH.IJK"},
      {"abc.defgh", "C:\\home\\sysop\\board\\ABC.DEF"},
      {"abcdefgh.txt", "C:\\home\\sysop\\board\\ABCDEFGH.TXT"},
      {"longdirectory\\x", "C:\\home\\sysop\\board\\LONGDIRE.CTO\\X"},
      {"abc.", "C:\\home\\sysop\\board\\ABC"},
      {"\xe9t\xe9", "C:\\home\\sysop\\board\\\xe9T\xe9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_on_c(c.name, board_directory).complete, c.complete) << c.name;
  }
}

// A .. with nothing left to remove is refused, not ignored: in \a\..\.. the first removes a and
// the second is already at the root.
TEST(NameRules, RefusedNamesFailWithTheirNumbers) {
  struct Case {
    Text name;
    int number;
  } cases[] = {
      {"", 52},
      {"PIPE:", 68},
      {"d:\\x", 68},
      {"d:", 68},
      {"A:x", 68},
      {"x*.txt", 64},
      {"x?", 64},
      {"a+b", 64},
      {"a,b", 64},
      {"a;b", 64},
      {"a<b", 64},
      {"a=b", 64},
      {"a>b", 64},
      {"a[b]", 64},
      {"a|b", 64},
      {"a\"b", 64},
      {"ab:c", 64},
      {"c:\\a:b", 64},
      {"tab\there", 64},
      {Text("nul\0x", 5), 64},
      {".hidden", 64},
      {"a.b.c", 64},
      {"abcdefghi.txt", 64},
      {"\\..", 64},
      {"\\a\\..\\..", 64},
      {"\\bbs\\", 64},
      {"\\bbs\\\\x", 64},
  };
  for (const Case& c : cases) {
    EXPECT_FAILURE(c.number, resolve_on_c(c.name, board_directory)) << "name: " << c.name;
  }
}

TEST(NameRules, DevicesAreNamedByTheirFirstFiveCharacters) {
  EXPECT_EQ(resolve_on_c("SCRN:", board_directory).device->name, "SCRN");
  EXPECT_EQ(resolve_on_c("cons:options", board_directory).device->name, "CONS");
  EXPECT_EQ(resolve_on_c("Kybd:", board_directory).device->name, "KYBD");
  EXPECT_EQ(resolve_on_c("LPT3:", board_directory).device->name, "LPT3");
  EXPECT_EQ(resolve_on_c("COM2:9600", board_directory).device->name, "COM2");
  // Without the colon in fifth place it is a file name (and a colon there is refused).
  EXPECT_EQ(resolve_on_c("SCRN", board_directory).device, nullptr);
  EXPECT_FAILURE(64, resolve_on_c("SCR:", board_directory));
}

TEST(NameRules, TheCompleteNameMayHoldAt129Characters) {
  // "C:" and 127 characters of absolute path.
  Text path;
  // Twelve components of 9 characters make 108, and the 13 and 6 added next make 127. The last
  // component has five letters, so the F appended below still fits 8.3 and only the length refuses
  // it.
  for (int i = 0; i < 12; ++i)
    path += "\\ABCDEFGH";
  path += "\\ABCDEFGH.ABC\\ABCDE";
  ASSERT_EQ(path.size(), 127u);
  EXPECT_EQ(resolve_on_c(path, board_directory).complete.size(), 129u);
  EXPECT_FAILURE(64, resolve_on_c(path + "F", board_directory));
  // The current directory counts too, spelled as the host spells it.
  std::vector<std::string> deep = {Text(120, 'd')};
  EXPECT_EQ(resolve_on_c("abc", deep).complete.size(), 2u + 1 + 120 + 1 + 3);
  // This would make 2 + 1 + 120 + 1 + 7 = 131 characters, two over the limit.
  EXPECT_FAILURE(64, resolve_on_c("abcdefg", deep));
}

TEST(NameRules, OtherDrivesKeepTheirLetterAndCurrentDirectory) {
  Drive d{'D', true, {"GAMES"}};
  EXPECT_EQ(drive_of("d:x", 'C'), 'D');
  EXPECT_EQ(drive_of("x", 'E'), 'E');
  EXPECT_EQ(resolve_name("d:x", d).complete, "D:\\GAMES\\X");
  EXPECT_EQ(resolve_name("d:\\x", d).complete, "D:\\X");
  EXPECT_EQ(resolve_name("d:\\x", d).drive, 'D');
  EXPECT_FAILURE(68, resolve_name("q:x", Drive{'Q', false, {}}));
}

// A long extension is cut, but more than eight characters before a dot give nullopt, as do a
// second dot and an empty base.
TEST(NameRules, ShortComponentsFollowTheEightDotThreeRule) {
  EXPECT_EQ(short_component("SHOW.ANS"), "SHOW.ANS");
  EXPECT_EQ(short_component("ABCDEFGHIJ"), "ABCDEFGH.IJ");
  EXPECT_EQ(short_component("ABCDEFGH.IJ"), "ABCDEFGH.IJ");
  EXPECT_EQ(short_component("A.LONGEXT"), "A.LON");
  EXPECT_EQ(short_component("ABCDEFGHI.TXT"), std::nullopt);
  EXPECT_EQ(short_component("A.B.C"), std::nullopt);
  EXPECT_EQ(short_component(".PROFILE"), std::nullopt);
}

// The drive is followed by an empty component, hence 64 and not the 52 of an empty name. The catch
// is written out to check subject and cause as well.
TEST(NameRules, ADriveAloneNamesNoFile) {
  try {
    resolve_on_c("c:", board_directory);
    ADD_FAILURE() << "raised nothing";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number, 64);
    EXPECT_EQ(failure.subject, "c:");
    EXPECT_EQ(failure.cause, "an empty name between two separators");
  }
}
