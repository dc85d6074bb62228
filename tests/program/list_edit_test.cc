// tavok-list edit through the built programs, with an editor that is a small script: the
// entries go out as UTF-8 with LF line ends and come back as CP437 with CR LF, everything from
// the End line on kept byte for byte; an edit that cannot be the list changes nothing and is
// kept for another try.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <regex>

#include "support/board.h"
#include "support/display_bytes.h"
#include "support/process.h"

namespace {

// A board with a private directory of its own for the edits, and editor scripts.
struct EditBoard {
  Board board;
  Board home;  // holds the state directory and the scripts

  EditBoard() { board.write("tavok.pla", " 1 \r\n"); }

  std::string state() const { return home.at("state dir; x"); }
  std::string edits() const { return state() + "/tavok-list"; }

  // A shell script, given the copy's path as $1, that edits it.
  std::string script(const std::string& name, const std::string& body) const {
    home.write(name, "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(home.at(name), std::filesystem::perms::owner_all);
    return home.at(name);
  }

  // tavok-list edit with EDITOR set as given (and VISUAL where given).
  Finished edit(const std::string& editor, const std::string& visual = "",
                const std::string& directory = "") const {
    std::vector<std::string> arguments{
        "-u", "VISUAL", "-u", "EDITOR", "XDG_STATE_HOME=" + state(), "EDITOR=" + editor};
    if (!visual.empty()) arguments.push_back("VISUAL=" + visual);
    arguments.insert(arguments.end(), {TAVOK_LIST_BINARY, "edit"});
    return run_program("/usr/bin/env", arguments, directory.empty() ? board.path() : directory);
  }

  // The files kept in the private directory.
  std::vector<std::string> kept() const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(edits())) return names;
    for (const auto& entry : std::filesystem::directory_iterator(edits()))
      names.push_back(entry.path().filename().string());
    return names;
  }
};

const std::string list = "Caf\x82\r\n\xC4\xB3 box\r\nthree\r\n End \r\nafter End\n\x1a";

}  // namespace

TEST(ListEdit, TheEntriesComeBackAsCp437AndTheRestAsItWas) {
  struct Case {
    std::string name;
    std::string sed;      // the editor: sed -i with this script
    std::string entries;  // the list's entries after it, before " End "
    std::string says;     // the end of standard output
  } cases[] = {
      {"an entry changed", "s/three/tr\xC3\xA8s \xE2\x94\x80/",
       "Caf\x82\r\n\xC4\xB3 box\r\ntr\x8As \xC4\r\n",
       "the edit written back, 3 entries (there were 3)\n"},
      {"a line deleted", "1d", "\xC4\xB3 box\r\nthree\r\n",
       "the edit written back, 2 entries (there were 3)\n"},
      {"a line added, CR LF from the editor", "$a new\\r",
       "Caf\x82\r\n\xC4\xB3 box\r\nthree\r\nnew\r\n",
       "the edit written back, 4 entries (there were 3)\n"},
      {"a wide line", "$a " + std::string(80, 'w'),
       "Caf\x82\r\n\xC4\xB3 box\r\nthree\r\n" + std::string(80, 'w') + "\r\n",
       "entry 4 is 80 columns wide and will be cut at 74\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditBoard edit;
    edit.board.write("tavok.txt", list);
    std::string editor = edit.script("editor", "sed -i '" + c.sed + "' \"$1\"");
    Finished done = edit.edit(editor);
    EXPECT_EQ(done.status, 0) << done.errors;
    EXPECT_EQ(done.errors, "");
    EXPECT_TRUE(done.output.ends_with(c.says)) << done.output;
    EXPECT_EQ(edit.board.read("tavok.txt"), c.entries + " End \r\nafter End\n\x1a");
    EXPECT_EQ(edit.board.read("tavok.bak"), list);
    EXPECT_TRUE(edit.kept().empty());
    // Nothing of the edit is ever in the board.
    EXPECT_EQ(edit.board.names(),
              (std::vector<std::string>{"tavok.bak", "tavok.pla", "tavok.txt"}));
    Finished run = run_tavok({"8 show.ans"}, edit.board.path());
    EXPECT_EQ(run.status, 0) << run.errors;
  }
}

TEST(ListEdit, EveryByteAnEntryMayHoldMakesTheRoundTrip) {
  std::string every;
  for (int byte = 1; byte < 256; ++byte)
    if (byte != '\r' && byte != '\n' && byte != 0x1a) every += static_cast<char>(byte);
  EditBoard edit;
  edit.board.write("tavok.txt", "x\r\n" + every + "\r\nEnd\r\n");
  // The editor sees the characters the board shows, and changes nothing.
  std::string editor = edit.script("editor", "grep -q '^\xE2\x98\xBA\xE2\x98\xBB' \"$1\"");
  Finished done = edit.edit(editor);
  EXPECT_EQ(done.status, 0) << done.errors;
  EXPECT_EQ(done.output, "nothing changed\n");
  EXPECT_EQ(edit.board.read("tavok.txt"), "x\r\n" + every + "\r\nEnd\r\n");
  EXPECT_FALSE(edit.board.read("tavok.bak"));
  EXPECT_TRUE(edit.kept().empty());
}

TEST(ListEdit, AnEditThatCannotBeTheListIsKeptForAnotherTry) {
  struct Case {
    std::string sed;
    std::string says;  // what follows "PATH:" on the first line of standard error
  } cases[] = {
      {"s/three/\xE4\xB8\xAD/",
       "3: \"\xE4\xB8\xAD\" has no CP437 form the board could show (add refuses it too): "
       "\xE4\xB8\xAD"},
      {"s/three/a \xE2\x80\x94 b/",
       "3: \"\xE2\x80\x94\" has no CP437 form the board could show (add would write \"--\"): "
       "a \xE2\x80\x94 b"},
      {"s/three/a \xE2\x86\x92 b/",
       "3: \"\xE2\x86\x92\" is CP437's end mark 0x1A, after which tavok reads nothing: a "
       "\xE2\x86\x92 b"},
      {"s/three/ End/",
       "3: End here would end the list, and the entries after it would never be shown (the "
       "list's own End line comes after the entries)"},
      {"s/three/\\xC3\\xC3/", "3: character 1 is no UTF-8: save the file as UTF-8"},
      {"d", " no entry is left, and tavok fails on a list without one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    EditBoard edit;
    edit.board.write("tavok.txt", list);
    Finished refused = edit.edit(edit.script("editor", "sed -i '" + c.sed + "' \"$1\""));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "");
    ASSERT_EQ(edit.kept().size(), 2u);
    std::string copy =
        edit.edits() + "/" + (edit.kept()[0].ends_with(".txt") ? edit.kept()[0] : edit.kept()[1]);
    EXPECT_EQ(refused.errors, "tavok-list: " + copy + ":" + c.says +
                                  "\ntavok-list: tavok.txt is left as it was; the edit is kept "
                                  "in " +
                                  copy + ": run tavok-list edit again to take it up\n");
    EXPECT_EQ(edit.board.read("tavok.txt"), list);
    EXPECT_FALSE(edit.board.read("tavok.bak"));
  }
  // The next edit takes the kept one up, and its mending goes in.
  EditBoard edit;
  edit.board.write("tavok.txt", list);
  edit.edit(edit.script("bad", "sed -i 's/three/\xE4\xB8\xAD/' \"$1\""));
  Finished again = edit.edit(edit.script("good", "sed -i 's/\xE4\xB8\xAD/four/' \"$1\""));
  EXPECT_EQ(again.status, 0) << again.errors;
  EXPECT_NE(again.output.find("taking up the edit kept in " + edit.edits()), std::string::npos);
  EXPECT_EQ(edit.board.read("tavok.txt"),
            "Caf\x82\r\n\xC4\xB3 box\r\nfour\r\n End \r\nafter End\n\x1a");
  EXPECT_TRUE(edit.kept().empty());
}

TEST(ListEdit, AKeptEditIsNamedForTheBoardsDirectoryInLettersDigitsAndDashes) {
  EditBoard edit;
  edit.board.make_directory("my board.v-2");
  edit.board.write("my board.v-2/tavok.txt", list);
  edit.edit(edit.script("bad", "sed -i 's/three/\xE4\xB8\xAD/' \"$1\""), "",
            edit.board.at("my board.v-2"));
  std::vector<std::string> kept = edit.kept();
  ASSERT_EQ(kept.size(), 2u);
  for (const std::string& name : kept)
    EXPECT_TRUE(std::regex_match(name, std::regex("my_board_v-2-[0-9a-f]{16}\\.(txt|was)")))
        << name;
}

TEST(ListEdit, AListThatCannotMakeTheRoundTripIsRefusedBeforeTheEditor) {
  struct Case {
    std::string list;
    std::string says;  // all of standard error
  } cases[] = {
      {std::string("A\r\nB\0C\r\nEnd\r\n", 12),
       "tavok.txt:2: a NUL byte, which the editor would show as a blank and the board never "
       "shows; remove it first; nothing was changed"},
      {"A\r\nB\nC\r\nEnd\r\n",
       "tavok.txt:2: an LF without a CR before it, which tavok reads as part of the line; make "
       "the line ends CR LF first: tavok-list fix; nothing was changed"},
      {"A\r\nB\x1a\r\nC\r\nEnd\r\n",
       "tavok.txt:2: a 0x1A byte: tavok reads nothing after it, so it counts other entries than "
       "the list holds; remove it first; nothing was changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    EditBoard edit;
    edit.board.write("tavok.txt", c.list);
    Finished refused = edit.edit(edit.script("editor", "touch " + edit.home.at("ran")));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.errors, "tavok-list: " + c.says + "\n");
    EXPECT_FALSE(edit.home.read("ran"));
    EXPECT_EQ(edit.board.read("tavok.txt"), c.list);
    EXPECT_TRUE(edit.kept().empty());
  }
}

TEST(ListEdit, TheEditorIsChosenAndRunWithoutAShell) {
  EditBoard edit;
  edit.board.write("tavok.txt", "one\r\nEnd\r\n");
  // VISUAL before EDITOR, split into plain words; the copy's path (a blank and a ";" in it)
  // reaches the editor as one word.
  Finished visual = edit.edit("false", "sed -i s/one/two/");
  EXPECT_EQ(visual.status, 0) << visual.errors;
  EXPECT_EQ(edit.board.read("tavok.txt"), "two\r\nEnd\r\n");
  // An editor that marks its UTF-8 (Notepad) adds a byte-order mark, which is no text.
  Finished marked = edit.edit(edit.script("marks", "sed -i '1s/^/\xEF\xBB\xBF/' \"$1\""));
  EXPECT_EQ(marked.output, "nothing changed\n") << marked.errors;
  struct Case {
    std::string editor;
    std::string says;  // all of standard error
    bool kept;         // the edit is kept
  } cases[] = {
      {"no-such-editor",
       "tavok-list: cannot start the editor \"no-such-editor\" that EDITOR names: there is no "
       "such program; set VISUAL or EDITOR to an editor's command\ntavok-list: tavok.txt is "
       "left as it was\n",
       false},
      {"false",
       "tavok-list: the editor \"false\" ended with status 1\ntavok-list: tavok.txt is "
       "left as it was\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editor);
    Finished failed = edit.edit(c.editor);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.errors, c.says);
    EXPECT_EQ(edit.board.read("tavok.txt"), "two\r\nEnd\r\n");
    EXPECT_TRUE(edit.kept().empty());
  }
  // An editor that saved a change and then failed: the list stays, the change is kept.
  Finished saved_then_failed =
      edit.edit(edit.script("editor", "sed -i s/two/three/ \"$1\"; exit 3"));
  EXPECT_EQ(saved_then_failed.status, 1);
  EXPECT_NE(saved_then_failed.errors.find("ended with status 3\n"), std::string::npos);
  EXPECT_NE(saved_then_failed.errors.find("the edit is kept in"), std::string::npos);
  EXPECT_EQ(edit.board.read("tavok.txt"), "two\r\nEnd\r\n");
  EXPECT_EQ(edit.kept().size(), 2u);
}

TEST(ListEdit, WithNoEditorNamedTheHostsEditorProgramOrElseViIsRun) {
  SKIP_FOR_WINDOWS_BUILD("POSIX search paths");
  EditBoard edit;
  edit.board.write("tavok.txt", "one\r\nEnd\r\n");
  // Each editor notes its name; the search path holds only the test's directories.
  Board tools;
  for (const char* name : {"vi", "editor"}) {
    tools.make_directory(name);
    tools.write(std::string(name) + "/" + name,
                "#!/bin/sh\necho " + std::string(name) + " >> " + edit.home.at("ran") + "\n");
    std::filesystem::permissions(tools.at(std::string(name) + "/" + name),
                                 std::filesystem::perms::owner_all);
  }
  tools.make_directory("not-a-program");
  tools.make_directory("not-a-program/editor");  // a directory that may be searched
  tools.write("not-a-program/editor/editor", "");
  tools.make_directory("not-executable");
  tools.write("not-executable/editor", "#!/bin/sh\n");
  struct Case {
    std::string editor;  // EDITOR
    std::string path;    // PATH
    std::string ran;
  } cases[] = {
      {"", tools.at("not-a-program") + ":" + tools.at("not-executable") + ":" + tools.at("vi"),
       "vi\n"},
      {" \t", tools.at("not-a-program") + "::" + tools.at("editor") + ":" + tools.at("vi"),
       "editor\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::filesystem::remove(edit.home.at("ran"));
    Finished ran = run_program("/usr/bin/env",
                               {"-u", "VISUAL", "-u", "EDITOR", "XDG_STATE_HOME=" + edit.state(),
                                "EDITOR=" + c.editor, "PATH=" + c.path, TAVOK_LIST_BINARY, "edit"},
                               edit.board.path());
    EXPECT_EQ(ran.status, 0) << ran.errors;
    EXPECT_EQ(edit.home.read("ran"), c.ran);
  }
}

TEST(ListEdit, TheCopyIsKeptOnlyWhereNoOneElseCanReachIt) {
  SKIP_FOR_WINDOWS_BUILD("POSIX modes");
  EditBoard edit;
  edit.board.write("tavok.txt", "one\r\nEnd\r\n");
  std::string seen = edit.home.at("seen");
  Finished made =
      edit.edit(edit.script("editor", "stat -c %a \"$(dirname \"$1\")\" \"$1\" > " + seen));
  EXPECT_EQ(made.status, 0) << made.errors;
  EXPECT_EQ(edit.home.read("seen"), "700\n600\n");
  std::filesystem::permissions(edit.edits(), std::filesystem::perms::owner_all |
                                                 std::filesystem::perms::group_read |
                                                 std::filesystem::perms::group_exec);
  Finished refused = edit.edit("true");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.errors, "tavok-list: no place for the copy to edit: " + edit.edits() +
                                " is to hold only this user's files, and others may use it (mode "
                                "0750); make it yours alone: chmod 700 '" +
                                edit.edits() + "'; nothing was changed\n");
  // The remedy, run as written, lets the next edit through.
  std::string remedy = refused.errors.substr(refused.errors.find("chmod"));
  remedy = remedy.substr(0, remedy.find("; nothing"));
  EXPECT_EQ(run_program("/bin/sh", {"-c", remedy}, edit.board.path()).status, 0);
  EXPECT_EQ(edit.edit("true").status, 0);
  // A list changed while it was being edited is left as it is now.
  Finished raced =
      edit.edit(edit.script("editor", "sed -i s/one/two/ \"$1\"; printf 'new\\r\\nEnd\\r\\n' > " +
                                          edit.board.at("tavok.txt")));
  EXPECT_EQ(raced.status, 1);
  EXPECT_NE(raced.errors.find("tavok.txt changed while it was being edited, and is left as it is "
                              "now; the edit is kept in"),
            std::string::npos)
      << raced.errors;
  EXPECT_EQ(edit.board.read("tavok.txt"), "new\r\nEnd\r\n");
  // The kept edit is of another list, so it is not taken up; the remedy clears the way.
  Finished stale = edit.edit("true");
  EXPECT_EQ(stale.status, 1);
  std::size_t rm = stale.errors.find("rm ");
  ASSERT_NE(rm, std::string::npos) << stale.errors;
  std::string clear = stale.errors.substr(rm, stale.errors.find("; nothing") - rm);
  EXPECT_EQ(run_program("/bin/sh", {"-c", clear}, edit.board.path()).status, 0);
  EXPECT_TRUE(edit.kept().empty());
  Finished fresh = edit.edit(edit.script("editor", "sed -i s/new/newer/ \"$1\""));
  EXPECT_EQ(fresh.status, 0) << fresh.errors;
  EXPECT_EQ(edit.board.read("tavok.txt"), "newer\r\nEnd\r\n");
}

TEST(ListEdit, TheWindowsBuildRunsTheEditorItIsGiven) {
  // tavok-list.exe under wine, beside the tavok.exe under test: the copy goes to the user's
  // local application data, and the editor is started without a shell between.
  if (!program_is_windows_build()) GTEST_SKIP() << "only where the Windows build is tested";
  std::string windows_list = std::string(TAVOK_WINDOWS_LIST);
  if (::access(windows_list.c_str(), R_OK) != 0) GTEST_SKIP() << windows_list << " not built";
  Board board;
  board.write("tavok.txt", "one\r\nEnd\r\nafter\r\n");
  board.write("tavok.pla", " 1 \r\n");
  board.write("new.txt", "Caf\xC3\xA9\r\ntwo\r\n");
  Finished edited =
      run_program("/usr/bin/env",
                  {"-u", "VISUAL", "EDITOR=cmd.exe /c copy /y " + host_path(board.at("new.txt")),
                   "/usr/bin/wine", windows_list, "edit"},
                  board.path(), "", 60);
  EXPECT_EQ(edited.status, 0) << edited.errors;
  EXPECT_EQ(board.read("tavok.txt"), "Caf\x82\r\ntwo\r\nEnd\r\nafter\r\n");
  EXPECT_EQ(board.read("tavok.bak"), "one\r\nEnd\r\nafter\r\n");
  Finished run = run_tavok({"8 show.ans"}, board.path());
  EXPECT_EQ(run.status, 0) << run.errors;
}

TEST(ListEdit, RootEditsAsTheBoardsUserInThatUsersOwnDirectory) {
  SKIP_FOR_WINDOWS_BUILD("POSIX users");
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
  EditBoard edit;
  edit.board.write("tavok.txt", "one\r\nEnd\r\n");
  const unsigned nobody = 65534;
  for (const std::string& path : {edit.board.path(), edit.board.at("tavok.txt"),
                                  edit.board.at("tavok.pla"), edit.home.path()})
    ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0) << path;
  // Root's own HOME is no place for that user's copy; a state directory of the user's is.
  Finished done = edit.edit("sed -i s/one/two/");
  EXPECT_EQ(done.status, 0) << done.errors;
  EXPECT_EQ(edit.board.read("tavok.txt"), "two\r\nEnd\r\n");
  struct stat status {};
  ASSERT_EQ(::stat(edit.edits().c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, nobody);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST(ListEdit, AnEditCutShortNeverTakesUpACopyThatIsNotWhole) {
  SKIP_FOR_WINDOWS_BUILD("strace and POSIX signals");
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "needs /usr/bin/strace";
  const std::string three = "one\r\ntwo\r\nthree\r\nEnd\r\n";
  // A run killed at each of its writes (the copy's mark, the copy, what it says), then an edit
  // that adds a line: the entries are all there, or the list is left as it was.
  for (int write = 1; write <= 3; ++write) {
    SCOPED_TRACE("killed at write " + std::to_string(write));
    EditBoard edit;
    edit.board.write("tavok.txt", three);
    Finished killed = run_program(
        "/usr/bin/strace",
        {"-f", "-o", "/dev/null", "-e", "inject=write:signal=KILL:when=" + std::to_string(write),
         "/usr/bin/env", "-u", "VISUAL", "XDG_STATE_HOME=" + edit.state(), "EDITOR=/bin/true",
         TAVOK_LIST_BINARY, "edit"},
        edit.board.path(), "", 30);
    EXPECT_EQ(killed.signal, SIGKILL) << killed.output << killed.errors;
    EXPECT_EQ(edit.board.read("tavok.txt"), three);
    Finished next = edit.edit(edit.script("append", "echo four >> \"$1\""));
    // Killed at the first write, the run left only the mark's new file, half written and
    // never put in place: the next edit clears it away and goes on.
    if (write == 1) {
      EXPECT_EQ(next.status, 0) << next.errors;
    }
    if (next.status == 0) {
      EXPECT_EQ(edit.board.read("tavok.txt"), "one\r\ntwo\r\nthree\r\nfour\r\nEnd\r\n");
      EXPECT_TRUE(edit.kept().empty());
    } else {
      EXPECT_EQ(edit.board.read("tavok.txt"), three) << next.errors;
    }
  }
  // An editor that wrote part of the copy when the run was killed: the copy is not taken up,
  // and the list is left as it was.
  EditBoard edit;
  edit.board.write("tavok.txt", three);
  Finished killed = edit.edit(edit.script("cut", "printf 'one\\n' > \"$1\"; kill -KILL $PPID"));
  EXPECT_EQ(killed.signal, SIGKILL);
  Finished next = edit.edit(edit.script("append", "echo four >> \"$1\""));
  EXPECT_EQ(next.status, 1);
  EXPECT_NE(next.errors.find("is not as the last run left it, and may not be whole (a run was "
                             "cut short); take what you need from it, then remove it to start "
                             "anew: rm "),
            std::string::npos)
      << next.errors;
  EXPECT_EQ(edit.board.read("tavok.txt"), three);
}

TEST(ListEdit, ACopyThatCannotBeWrittenWholeChangesNothingAndLeavesNothing) {
  SKIP_FOR_WINDOWS_BUILD("strace");
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "needs /usr/bin/strace";
  const std::string three = "one\r\ntwo\r\nthree\r\nEnd\r\n";
  // The first of the private files, the copy's mark, fails at each step of its writing.
  for (const char* injection : {"write:error=ENOSPC:when=1", "write:retval=0:when=1",
                                "fsync:error=EIO", "rename:error=EXDEV"}) {
    SCOPED_TRACE(injection);
    EditBoard edit;
    edit.board.write("tavok.txt", three);
    Finished refused =
        run_program("/usr/bin/strace",
                    {"-f", "-o", "/dev/null", "-e", std::string("inject=") + injection,
                     "/usr/bin/env", "-u", "VISUAL",
                     // The leak check of a sanitized build cannot run under strace.
                     "ASAN_OPTIONS=detect_leaks=0", "XDG_STATE_HOME=" + edit.state(),
                     "EDITOR=/bin/true", TAVOK_LIST_BINARY, "edit"},
                    edit.board.path(), "", 30);
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.errors.starts_with("tavok-list: " + edit.edits() + "/")) << refused.errors;
    EXPECT_TRUE(
        refused.errors.ends_with(".txt: cannot write the copy to edit; nothing was changed\n"))
        << refused.errors;
    EXPECT_EQ(edit.board.read("tavok.txt"), three);
    EXPECT_TRUE(edit.kept().empty());
  }
}
