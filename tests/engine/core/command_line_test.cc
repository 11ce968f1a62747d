// CefCommandLine: the engine's switch syntax and the global command line.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "include/cef_command_line.h"
#include "src/base/command_line_global.h"

namespace {

// The first entry is the program name, so tests begin with one even when they don't check it.
CefRefPtr<CefCommandLine> FromArgv(std::vector<const char*> argv) {
  CefRefPtr<CefCommandLine> cl = CefCommandLine::CreateCommandLine();
  cl->InitFromArgv(static_cast<int>(argv.size()), argv.data());
  return cl;
}

// Converts to std::string so that expected lists can be written as literals. The result leaves out
// the program and the switches.
std::vector<std::string> Args(CefRefPtr<CefCommandLine> cl) {
  CefCommandLine::ArgumentList list;
  cl->GetArguments(list);
  std::vector<std::string> out;
  for (const auto& a : list) out.push_back(a.ToString());
  return out;
}

TEST(CefCommandLineTest, SwitchesAndArguments) {
  CefRefPtr<CefCommandLine> cl =
      FromArgv({"/bin/prog", "--type=renderer", "-Single", "arg1", "--Flag", "--empty=",
                "--with=a=b", "--", "--not-a-switch", "-x"});
  EXPECT_EQ(cl->GetProgram().ToString(), "/bin/prog");
  EXPECT_TRUE(cl->HasSwitches());
  EXPECT_TRUE(cl->HasSwitch("type"));
  EXPECT_EQ(cl->GetSwitchValue("type").ToString(), "renderer");
  // Given as "-Single": one dash introduces a switch just as two do, and the stored name is
  // lower-case.
  EXPECT_TRUE(cl->HasSwitch("single"));
  EXPECT_TRUE(cl->HasSwitch("SINGLE"));  // names are lower-cased
  EXPECT_TRUE(cl->HasSwitch("flag"));
  EXPECT_EQ(cl->GetSwitchValue("flag").ToString(), "");
  // "--empty=" counts as present despite having no text after the sign. Presence has to be asked
  // with HasSwitch, since an empty value looks the same as no value.
  EXPECT_TRUE(cl->HasSwitch("empty"));
  // The split is at the first equals sign only, so "--with=a=b" keeps "a=b" as its value.
  EXPECT_EQ(cl->GetSwitchValue("with").ToString(), "a=b");
  EXPECT_FALSE(cl->HasSwitch("not-a-switch"));
  // The bare "--" ends switch parsing and is not itself an argument. What follows is taken
  // literally, so "--not-a-switch" and "-x" land here beside "arg1".
  EXPECT_EQ(Args(cl), (std::vector<std::string>{"arg1", "--not-a-switch", "-x"}));
  CefCommandLine::SwitchMap switches;
  cl->GetSwitches(switches);
  // The five are type, single, flag, empty and with.
  EXPECT_EQ(switches.size(), 5u);
  EXPECT_EQ(switches[CefString("with")].ToString(), "a=b");
}

TEST(CefCommandLineTest, LaterSwitchWins) {
  CefRefPtr<CefCommandLine> cl = FromArgv({"p", "--config=a", "--config=b"});
  EXPECT_EQ(cl->GetSwitchValue("config").ToString(), "b");
  std::vector<CefString> argv;
  cl->GetArgv(argv);
  // Lookup sees only the last value, but the argument vector keeps both spellings in order: the
  // program plus two switches makes 3.
  ASSERT_EQ(argv.size(), 3u);
  EXPECT_EQ(argv[1].ToString(), "--config=a");
  EXPECT_EQ(argv[2].ToString(), "--config=b");
}

// A single dash alone is an ordinary argument, while a lone "--" is only a separator and leaves
// nothing behind. A command line that was never initialised is valid, just empty.
TEST(CefCommandLineTest, SingleDashAndEmpty) {
  CefRefPtr<CefCommandLine> cl = FromArgv({"p", "-", "--"});
  EXPECT_FALSE(cl->HasSwitches());
  EXPECT_EQ(Args(cl), (std::vector<std::string>{"-"}));
  CefRefPtr<CefCommandLine> empty = CefCommandLine::CreateCommandLine();
  EXPECT_TRUE(empty->IsValid());
  EXPECT_FALSE(empty->HasSwitches());
  EXPECT_FALSE(empty->HasArguments());
  EXPECT_TRUE(empty->GetProgram().empty());
  EXPECT_TRUE(empty->GetCommandLineString().empty());
}

TEST(CefCommandLineTest, AppendKeepsSwitchesBeforeArguments) {
  CefRefPtr<CefCommandLine> cl = FromArgv({"prog", "file"});
  cl->AppendSwitch("Launcherui");
  cl->AppendSwitchWithValue("lang", "en US");
  cl->AppendArgument("second");
  std::vector<CefString> argv;
  cl->GetArgv(argv);
  std::vector<std::string> got;
  for (const auto& a : argv) got.push_back(a.ToString());
  // The switches were appended after "file" was already there, yet they come out ahead of it,
  // while arguments keep their own order. The appended name is lower-cased like a parsed one.
  EXPECT_EQ(got, (std::vector<std::string>{"prog", "--launcherui", "--lang=en US", "file",
                                           "second"}));
  // The space in the value puts quotes around the whole item, name included, which lets the string
  // be split again into the same pieces.
  EXPECT_EQ(cl->GetCommandLineString().ToString(),
            "prog --launcherui \"--lang=en US\" file second");
  EXPECT_TRUE(cl->HasSwitch("launcherui"));
  // The string form parses back to the same command line.
  CefRefPtr<CefCommandLine> again = CefCommandLine::CreateCommandLine();
  again->InitFromString(cl->GetCommandLineString());
  EXPECT_EQ(again->GetSwitchValue("lang").ToString(), "en US");
  EXPECT_EQ(Args(again), (std::vector<std::string>{"file", "second"}));
}

TEST(CefCommandLineTest, ArgumentThatLooksLikeASwitchKeepsSeparator) {
  CefRefPtr<CefCommandLine> cl = FromArgv({"p", "--", "--x"});
  std::vector<CefString> argv;
  cl->GetArgv(argv);
  ASSERT_EQ(argv.size(), 3u);
  // The separator is written back because "--x" is an argument; without it, parsing this vector
  // again would make it a switch. The copy has to preserve the same distinction.
  EXPECT_EQ(argv[1].ToString(), "--");
  CefRefPtr<CefCommandLine> copy = cl->Copy();
  EXPECT_FALSE(copy->HasSwitch("x"));
  EXPECT_EQ(Args(copy), (std::vector<std::string>{"--x"}));
}

TEST(CefCommandLineTest, ProgramAndWrapper) {
  CefRefPtr<CefCommandLine> cl = FromArgv({"prog", "--a"});
  cl->SetProgram("/usr/bin/other");
  EXPECT_EQ(cl->GetProgram().ToString(), "/usr/bin/other");
  cl->PrependWrapper("valgrind --tool=memcheck");
  EXPECT_EQ(cl->GetProgram().ToString(), "valgrind");
  // The wrapper is split at spaces: its first word becomes the program, the rest follows, then
  // comes the former program and last its own switches.
  EXPECT_EQ(cl->GetCommandLineString().ToString(), "valgrind --tool=memcheck /usr/bin/other --a");
  cl->Reset();
  EXPECT_FALSE(cl->HasSwitches());
  EXPECT_TRUE(cl->GetProgram().empty());
}

TEST(CefCommandLineTest, GlobalCommandLine) {
  // The global command line is shared by the whole process, so it is reset here and again at the
  // end to keep this test and its neighbours independent of run order.
  cefengine::ResetGlobalCommandLineForTesting();
  CefRefPtr<CefCommandLine> empty = CefCommandLine::GetGlobalCommandLine();
  // Before anything is set, the getter gives an empty object and not null.
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->HasSwitches());
  const char* argv[] = {"startpad", "--config=dev", "x"};
  cefengine::SetGlobalCommandLine(3, argv);
  CefRefPtr<CefCommandLine> global = CefCommandLine::GetGlobalCommandLine();
  EXPECT_TRUE(global->IsReadOnly());
  EXPECT_EQ(global->GetSwitchValue("config").ToString(), "dev");
  // Changing the read-only global is ignored without failing. A caller who needs changes must work
  // on a copy, which is writable.
  global->AppendSwitch("ignored");
  EXPECT_FALSE(global->HasSwitch("ignored"));
  CefRefPtr<CefCommandLine> copy = global->Copy();
  EXPECT_FALSE(copy->IsReadOnly());
  copy->AppendSwitch("added");
  EXPECT_TRUE(copy->HasSwitch("added"));
  cefengine::ResetGlobalCommandLineForTesting();
}

}  // namespace
