// How tavok-list reads a list's encoding: CP437 box art is never taken for UTF-8, a line is
// converted only where it is UTF-8 of characters that CP437 has, and a list that an editor saved
// with a byte-order mark (UTF-8, or UTF-16 in either byte order) is told and converted whole.

#include <gtest/gtest.h>

#include "support/board.h"
#include "support/process.h"

namespace {

// Runs the list tool as a separate process on lists written byte for byte, and compares what it
// prints and the files it leaves with exact text. Both tests walk a table of cases: a case's list
// goes into its own Board, check is run first to see the finding, then fix, and then check again
// wherever fix succeeded. The order matters, since fix rewrites the list and can make the position
// file, both of which change what check says. The first table is about telling UTF-8 from CP437
// line by line, the second about whole lists in UTF-8 with a mark or in UTF-16, including those
// that fix refuses.
Finished list_tool(const std::vector<std::string>& arguments, const Board& board) {
  return run_program(TAVOK_LIST_BINARY, arguments, board.path());
}

// UTF-16 of ASCII and Latin-1 text, with its byte-order mark.
std::string utf16(const std::string& latin1, bool big_endian) {
  // The mark is U+FEFF, so its two bytes show the order: FE FF with the high byte first, FF FE
  // with the low byte first.
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  // A Latin-1 byte has the same number as its character in UTF-16, so the other half of the unit
  // is zero: \xE9 becomes E9 00 little-endian and 00 E9 big-endian.
  for (char byte : latin1) {
    char units[2] = {byte, '\0'};
    // Both forms fix the length at two bytes. Appended as a C string, the unit would stop at its
    // NUL byte: "A" would lose its second half, and in big-endian order nothing would be added.
    bytes += big_endian ? std::string{units[1], units[0]} : std::string(units, 2);
  }
  // The mark takes exactly two bytes, which is why the cases without a mark get theirs with
  // substr(2).
  return bytes;
}

// Two CP437 lines that happen to be well-formed UTF-8, and two that are not: box art as the
// board draws it. "─┐" is C4 BF (U+013F in UTF-8), "═╗" is CD BB (U+037B). In the second, each
// lead byte is followed by another lead byte, where UTF-8 wants a continuation.
const std::string art_as_utf8 = "\xC4\xBF box \xCD\xBB";
// The CD BB that ends the first box is a good UTF-8 pair by itself, but C9 followed by CD is not,
// and one bad sequence is enough to keep the whole line as CP437.
const std::string art = "\xC9\xCD\xCD\xBB \xC8\xCD\xCD\xBC";  // ╔══╗ ╚══╝

// What fix says of UTF-16 without a mark when it is not told to convert it.
const std::string unmarked_utf16_refused =
    "tavok-list: tavok.txt has UTF-16's line ends (a NUL byte beside each CR and LF): it was "
    "saved as UTF-16 without a byte-order mark; convert it: tavok-list fix --from-utf16; "
    "nothing was changed";

}  // namespace

TEST(ListEncoding, CheckAndFixTellUtf8FromCp437LineByLine) {
  struct Case {
    std::string name;
    std::string list;
    // The finding on the missing position file is left out here, because the loop appends it for
    // all cases.
    std::string finding;  // check's whole output; empty: clean (status 0)
    // Kept lines must come back byte for byte, while a converted character shrinks to its CP437
    // form: C3 A9 becomes 82, E2 94 8C becomes DA, and the ellipsis, which CP437 lacks, becomes
    // three dots.
    std::string fixed;    // the list after fix --from-utf8
    // The order of the lines counts: the number converted and the backup first, then the lines
    // kept, then the position file. tavok.bak is named only where a line was converted, so the
    // case of box art alone has no such line.
    std::string said;     // fix's whole output
  } cases[] = {
      {"box art alone", art_as_utf8 + "\r\n" + art + "\r\nEnd\r\n", "",
       art_as_utf8 + "\r\n" + art + "\r\nEnd\r\n",
       "tavok.txt: line 1 would be UTF-8 only with \"\xC4\xBF\", which CP437 lacks; kept as CP437 "
       "(\"\xE2\x94\x80\xE2\x94\x90 box \xE2\x95\x90\xE2\x95\x97\")\n"
       "tavok.txt: line 2 is not UTF-8; kept as CP437\n"
       "tavok.pla: made, at the first entry\n"},
      {"UTF-8 alone", "Caf\xC3\xA9\r\n\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\r\nEnd\r\n",
       "tavok.txt:1: UTF-8 text: the board shows \"Caf\xE2\x94\x9C\xE2\x8C\x90\" where "
       "\"Caf\xC3\xA9\" was meant; convert the list: tavok-list fix --from-utf8\n"
       "tavok.txt:2: UTF-8 text: the board shows \"\xCE\x93\xC3\xB6\xC3\xAE\xCE\x93\xC3\xB6\xC3"
       "\x87\xCE\x93\xC3\xB6\xC3\x89\" where \"\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\" was "
       "meant; convert the list: tavok-list fix --from-utf8\n",
       "Caf\x82\r\n\xDA\xC4\xBF\r\nEnd\r\n",
       "tavok.txt: 2 lines converted from UTF-8\ntavok.bak: the list as it was\n"
       "tavok.pla: made, at the first entry\n"},
      {"mixed", "plain\r\n" + art + "\r\nna\xC3\xAFve\r\n" + art_as_utf8 + "\r\nEnd\r\n",
       "tavok.txt:3: UTF-8 text: the board shows \"na\xE2\x94\x9C\xC2\xBBve\" where "
       "\"na\xC3\xAFve\" was meant; convert the list: tavok-list fix --from-utf8\n",
       "plain\r\n" + art + "\r\nna\x8Bve\r\n" + art_as_utf8 + "\r\nEnd\r\n",
       "tavok.txt: 1 line converted from UTF-8\ntavok.bak: the list as it was\n"
       "tavok.txt: line 2 is not UTF-8; kept as CP437\n"
       "tavok.txt: line 4 would be UTF-8 only with \"\xC4\xBF\", which CP437 lacks; kept as CP437 "
       "(\"\xE2\x94\x80\xE2\x94\x90 box \xE2\x95\x90\xE2\x95\x97\")\n"
       "tavok.pla: made, at the first entry\n"},
      {"UTF-8 with a control byte", "\x1b[1m\xC3\xA9\r\nEnd\r\n",
       "tavok.txt:1: UTF-8 text: the board shows \"\xE2\x86\x90[1m\xE2\x94\x9C\xE2\x8C\x90\" "
       "where \"\xE2\x86\x90[1m\xC3\xA9\" was meant; convert the list: tavok-list fix "
       "--from-utf8\n",
       "\x1b[1m\x82\r\nEnd\r\n",
       "tavok.txt: 1 line converted from UTF-8\ntavok.bak: the list as it was\n"
       "tavok.pla: made, at the first entry\n"},
      {"UTF-8 with a character CP437 lacks",
       "A\r\nCaf\xC3\xA9 open \xE2\x80\xA6 \xC2\xBD price\r\nEnd\r\n",
       "tavok.txt:2: UTF-8 text: the board shows \"Caf\xE2\x94\x9C\xE2\x8C\x90 open "
       "\xCE\x93\xC3\x87\xC2\xAA \xE2\x94\xAC\xE2\x95\x9C price\" where \"Caf\xC3\xA9 open "
       "\xE2\x80\xA6 \xC2\xBD price\" was meant; CP437 lacks \"\xE2\x80\xA6\" (add writes "
       "\"...\"); convert the list: tavok-list fix --from-utf8\n",
       "A\r\nCaf\x82 open ... \xAB price\r\nEnd\r\n",
       "tavok.txt: 1 line converted from UTF-8\ntavok.bak: the list as it was\n"
       "tavok.pla: made, at the first entry\n"},
      {"plain ASCII", "A\r\nEnd\r\n", "", "A\r\nEnd\r\n", "tavok.pla: made, at the first entry\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new Board for each case, since fix makes tavok.pla and the next case expects check to find
    // it missing.
    Board board;
    board.write("tavok.txt", c.list);
    Finished checked = list_tool({"check"}, board);
    // The missing position file is the one other finding.
    std::string position_finding =
        "tavok.pla:1: missing: the next run fails with 53; make it at the first entry: "
        "tavok-list fix\n";
    // Compared whole, so a finding on a line of box art would fail the case even if the expected
    // findings were there too.
    EXPECT_EQ(checked.output, c.finding + position_finding);
    Finished fixed = list_tool({"fix", "--from-utf8"}, board);
    // Keeping a line as CP437 is no failure: the status is 0 and the note on it goes to standard
    // output, with standard error empty.
    EXPECT_EQ(fixed.status, 0) << fixed.errors;
    EXPECT_EQ(fixed.output, c.said);
    EXPECT_EQ(fixed.errors, "");
    EXPECT_EQ(board.read("tavok.txt"), c.fixed);
    // The second check shows that the converted bytes are not taken for UTF-8 again, that kept art
    // is still not reported, and that the position file fix made is accepted.
    Finished again = list_tool({"check"}, board);
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(again.output, "");
  }
  // A list that a DOS board named in capitals is read by its DOS name when nothing changes.
  Board board;
  board.write("TAVOK.TXT", art + "\r\nEnd\r\n");
  // With a position file in place fix has nothing to make, so its last line can be "nothing to
  // fix". The note on the kept line still comes before it.
  board.write("tavok.pla", " 1 \r\n");
  Finished fixed = list_tool({"fix", "--from-utf8"}, board);
  EXPECT_EQ(fixed.status, 0) << fixed.errors;
  EXPECT_EQ(fixed.output, "tavok.txt: line 1 is not UTF-8; kept as CP437\nnothing to fix\n");
}

TEST(ListEncoding, AListWithAByteOrderMarkIsToldAndConvertedWhole) {
  struct Case {
    std::string name;
    // Lists spelled out with NUL bytes give their length, as the literal would otherwise end at
    // the first NUL. The emoji's 16 bytes are the mark and seven units: A, CR, LF, the two
    // surrogates, CR, LF.
    std::string list;
    // Plain fix is enough where a mark tells the encoding; without one, UTF-16 is converted only
    // with --from-utf16.
    std::vector<std::string> fix;
    std::string finding;  // a line of check's output
    std::string fixed;    // empty: fix refuses and changes nothing
    // Refusals quote the character in UTF-8. The emoji's bytes 3D D8 00 DE are the units D83D and
    // DE00: 0x10000 + 0x3D * 0x400 + 0x200 is U+1F600, written F0 9F 98 80.
    std::string said;     // what fix says it changed, or its refusal
  } cases[] = {
      {"UTF-8 with a mark",
       "\xEF\xBB\xBF"
       "Caf\xC3\xA9\r\n\xC2\xBD B\r\nEnd\r\n",
       {"fix"},
       "tavok.txt:1: saved as UTF-8 with a byte-order mark: the board shows "
       "\"\xE2\x88\xA9\xE2\x95\x97\xE2\x94\x90\" before entry 1; convert the list: tavok-list fix",
       "Caf\x82\r\n\xAB B\r\nEnd\r\n",
       "tavok.txt: the UTF-8 byte-order mark removed\ntavok.txt: 2 lines converted from UTF-8"},
      {"Notepad's Unicode",
       utf16("A\r\nB \xE9\r\nEnd\r\n", false),
       {"fix"},
       "tavok.txt:1: saved as UTF-16 little-endian (Notepad's \"Unicode\"): tavok reads it as "
       "CP437, a NUL byte in every other place and an LF at the start of each entry after the "
       "first; convert it: tavok-list fix",
       "A\r\nB \x82\r\nEnd\r\n",
       "tavok.txt: converted from UTF-16 little-endian"},
      {"big-endian",
       utf16("A\nB\nEnd\n", true),
       {"fix", "--from-utf16"},
       "tavok.txt:1: saved as UTF-16 big-endian: tavok reads it as CP437, a NUL byte in every "
       "other place and an LF at the start of each entry after the first; convert it: "
       "tavok-list fix",
       "A\r\nB\r\nEnd\r\n",
       "tavok.txt: converted from UTF-16 big-endian\ntavok.txt: 3 line ends made CR LF"},
      {"UTF-16 without a mark",
       utf16("A\r\nEnd\r\n", false).substr(2),
       {"fix", "--from-utf16"},
       "tavok.txt:1: saved as UTF-16 without a byte-order mark (a NUL byte beside each CR and "
       "LF): tavok reads it as CP437, a NUL byte in every other place; convert it: tavok-list "
       "fix --from-utf16",
       "A\r\nEnd\r\n",
       "tavok.txt: converted from UTF-16 little-endian"},
      // Mended as CP437, its LF units would become CR LF between NUL bytes.
      {"UTF-16 without a mark, fixed as CP437",
       utf16("A\nB\nEnd\n", false).substr(2),
       {"fix"},
       "tavok.txt:1: saved as UTF-16 without a byte-order mark",
       "",
       unmarked_utf16_refused},
      {"big-endian UTF-16 without a mark",
       utf16("A\r\nB \xE9\r\nEnd\r\n", true).substr(2),
       {"fix", "--from-utf16"},
       "tavok.txt:1: saved as UTF-16 without a byte-order mark",
       "A\r\nB \x82\r\nEnd\r\n",
       "tavok.txt: converted from UTF-16 big-endian"},
      {"big-endian UTF-16 without a mark, fixed as CP437",
       utf16("A\r\nEnd\r\n", true).substr(2),
       {"fix"},
       "tavok.txt:1: saved as UTF-16 without a byte-order mark",
       "",
       unmarked_utf16_refused},
      {"an emoji",
       std::string("\xFF\xFE"
                   "A\0\r\0\n\0\x3D\xD8\x00\xDE\r\0\n\0",
                   16),
       {"fix"},
       "tavok.txt:1: saved as UTF-16",
       "",
       "tavok-list: tavok.txt:2: character 1 (\"\xF0\x9F\x98\x80\") has no CP437 form the board "
       "could show; nothing was changed"},
      {"the last character there is",
       std::string("\xFF\xFE"
                   "A\0\r\0\n\0\xFF\xDB\xFF\xDF",
                   12),
       {"fix"},
       "tavok.txt:1: saved as UTF-16",
       "",
       "tavok-list: tavok.txt:2: character 1 (\"\xF4\x8F\xBF\xBF\") has no CP437 form the board "
       "could show; nothing was changed"},
      {"half a pair",
       std::string("\xFF\xFE"
                   "A\0\x3D\xD8"
                   "B\0",
                   8),
       {"fix"},
       "tavok.txt:1: saved as UTF-16",
       "",
       "tavok-list: tavok.txt is not UTF-16: it holds an odd number of bytes or half a surrogate "
       "pair; save it again from its editor, then run tavok-list fix; nothing was changed"},
      {"not UTF-16",
       "A\r\nB",
       {"fix", "--from-utf16"},
       "tavok.txt:2: no End line",
       "",
       "tavok-list: tavok.txt is not UTF-16: it holds an odd number of bytes or half a surrogate "
       "pair; run tavok-list fix without --from-utf16; nothing was changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    board.write("tavok.txt", c.list);
    // The position file is there from the start, so that check's status 1 comes from the list, and
    // the check after fix can be empty.
    board.write("tavok.pla", " 1 \r\n");
    Finished checked = list_tool({"check"}, board);
    EXPECT_EQ(checked.status, 1);
    // The newline put before both strings ties the finding to the start of a line, the first line
    // included. The end is left open, so a case may give only the beginning of a finding.
    EXPECT_NE(("\n" + checked.output).find("\n" + c.finding), std::string::npos) << checked.output;
    Finished added = list_tool({"add", "more"}, board);
    // Only the case "not UTF-16" lacks these words. Its list is not reported as saved in another
    // encoding, so what add does with it is left open.
    if (c.finding.find("saved as") != std::string::npos) {
      EXPECT_EQ(added.status, 1);
      EXPECT_NE(added.errors.find("convert it first: tavok-list fix"), std::string::npos);
    }
    if (c.fixed.empty()) {
      // Read after add has run, so that the comparison below measures fix alone. If the list were
      // missing, the empty string here would not equal the empty optional read later, and the case
      // would fail.
      std::string before = board.read("tavok.txt").value_or("");
      Finished refused = list_tool(c.fix, board);
      EXPECT_EQ(refused.status, 1);
      EXPECT_EQ(refused.errors, c.said + "\n");
      EXPECT_EQ(board.read("tavok.txt"), before);
      continue;
    }
    // Written again so that fix starts from the case's own bytes whatever add did, and tavok.bak
    // can be compared with them.
    board.write("tavok.txt", c.list);
    Finished fixed = list_tool(c.fix, board);
    EXPECT_EQ(fixed.status, 0) << fixed.errors;
    EXPECT_EQ(fixed.output, c.said + "\ntavok.bak: the list as it was\n");
    EXPECT_EQ(board.read("tavok.txt"), c.fixed);
    // The backup holds the bytes from before the conversion, with any mark and NUL bytes still in
    // it.
    EXPECT_EQ(board.read("tavok.bak"), c.list);
    EXPECT_EQ(list_tool({"check"}, board).output, "");
    // Last, tavok itself has to accept the converted list, not just the tool that converted it.
    Finished run = run_tavok({"8 show.ans"}, board.path());
    EXPECT_EQ(run.status, 0) << run.errors;
  }
}
