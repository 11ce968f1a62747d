#include "osx/io/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/game/TestGame.h"

namespace {

namespace fs = boost::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A wait that runs out returns false and fails its test instead of hanging the run.
constexpr std::chrono::seconds kTimeout(30);

// Collects what a process delivers, from its threads.
class Recorder {
 public:
  // The returned function holds a bare pointer to this recorder, which must therefore outlive the
  // deliveries. An empty piece marks the end of the output, so it is counted as well as appended.
  std::function<void(std::string)> OutputHandler() {
    return [this](std::string piece) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (piece.empty()) ++endMarks_;
      output_ += piece;
      changed_.notify_all();
    };
  }

  // Copies the output and end marks as they stand when the exit arrives. A test can then tell what
  // was delivered before the exit from what came after it. Statuses go into a list so that a
  // repeated report would show.
  std::function<void(int)> CloseHandler() {
    return [this](int status) {
      std::lock_guard<std::mutex> lock(mutex_);
      exits_.push_back(status);
      outputAtExit_ = output_;
      endMarksAtExit_ = endMarks_;
      changed_.notify_all();
    };
  }

  bool WaitForExit() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kTimeout, [this] { return !exits_.empty(); });
  }

  bool WaitForOutputEnd() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kTimeout, [this] { return endMarks_ > 0; });
  }

  std::string output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }
  std::string outputAtExit() {
    std::lock_guard<std::mutex> lock(mutex_);
    return outputAtExit_;
  }
  int endMarksAtExit() {
    std::lock_guard<std::mutex> lock(mutex_);
    return endMarksAtExit_;
  }
  std::vector<int> exits() {
    std::lock_guard<std::mutex> lock(mutex_);
    return exits_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
  std::string outputAtExit_;
  int endMarks_ = 0;
  int endMarksAtExit_ = 0;
  std::vector<int> exits_;
};

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / fs::unique_path("process-%%%%-%%%%");
    fs::create_directories(dir / "game dir");
  }
  void TearDown() override { fs::remove_all(dir); }

  // The output handler is set before Start so that no early output is missed, while the close
  // handler comes after it, which works because an exit is kept until a handler registers. The
  // checks are EXPECT because the fatal ASSERT forms cannot be used in a function that returns a
  // value.
  std::shared_ptr<Process> StartStandIn(const std::vector<std::string>& commands,
                                        Recorder& recorder) {
    std::shared_ptr<Process> process =
        Process::Create(dir / "game dir", testgame::ShellStandIn(), commands);
    std::string error;
    EXPECT_TRUE(process->TrackGameLog(error, recorder.OutputHandler()));
    EXPECT_TRUE(process->Start(error)) << error;
    EXPECT_TRUE(process->OnClose(recorder.CloseHandler(), error));
    EXPECT_EQ(error, "");
    return process;
  }

  fs::path dir;
};

TEST_F(ProcessTest, RunsTheProgramDirectlyInItsWorkingDirectory) {
  // Set in the test's own environment before the start, so that the child can show it was
  // inherited.
  setenv("PROCESS_TEST_VARIABLE", "inherited value", 1);
  Recorder recorder;
  // A shell would expand $HOME, run the backquoted command and drop the quotes; each argument has
  // to arrive unchanged, including the empty one.
  std::shared_ptr<Process> process = StartStandIn(
      {"--print-args", "two words", "quotes \"x\" 'y'", "$HOME;`false`|*", "", "--print-cwd",
       "--print-env", "PROCESS_TEST_VARIABLE", "--text", "no line end"},
      recorder);
  ASSERT_TRUE(recorder.WaitForExit());

  // Canonical, because a temporary folder reached through a symbolic link would otherwise differ
  // from the directory the child reports.
  const std::string canonicalDir = fs::canonical(dir / "game dir").string();
  EXPECT_EQ(recorder.outputAtExit(),
            "arg[0]=--print-args\n"
            "arg[1]=two words\n"
            "arg[2]=quotes \"x\" 'y'\n"
            "arg[3]=$HOME;`false`|*\n"
            "arg[4]=\n"
            "arg[5]=--print-cwd\n"
            "arg[6]=--print-env\n"
            "arg[7]=PROCESS_TEST_VARIABLE\n"
            "arg[8]=--text\n"
            "arg[9]=no line end\n"
            "cwd=" + canonicalDir + "\n"
            "env[PROCESS_TEST_VARIABLE]=inherited value\n"
            "no line end");
  // The end of the output was delivered before the exit.
  EXPECT_EQ(recorder.endMarksAtExit(), 1);
  EXPECT_THAT(recorder.exits(), ElementsAre(0));
}

TEST_F(ProcessTest, ReportsExitCodeOrSignalNumberOnce) {
  // A death by signal is reported as the bare signal number, 9 for KILL and 15 for TERM, not as
  // 128 plus the number as a shell does.
  struct {
    std::vector<std::string> commands;
    int status;
  } cases[] = {
      {{}, 0},
      {{"--line", "report", "--exit", "1"}, 1},
      {{"--exit", "255"}, 255},
      {{"--signal", "KILL"}, 9},
      {{"--signal", "TERM"}, 15},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    std::shared_ptr<Process> process = StartStandIn(c.commands, recorder);
    ASSERT_TRUE(recorder.WaitForExit());
    EXPECT_THAT(recorder.exits(), ElementsAre(c.status));
  }
}

TEST_F(ProcessTest, JoinsCharactersSplitAcrossWrites) {
  Recorder recorder;
  // The characters take 2, 3 and 4 bytes, so a write that ends anywhere but after byte 2, 5 or 9
  // cuts one in half. The later \xFF can occur in no valid UTF-8 and comes out as the replacement
  // character.
  const std::string text = "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80";  // ä € 😀
  std::shared_ptr<Process> process =
      StartStandIn({"--pieces", "1", "--delay", "5", "--line", text, "--pieces", "0",
                    "--text", "bad \xFF byte"},
                   recorder);
  ASSERT_TRUE(recorder.WaitForExit());
  EXPECT_EQ(recorder.outputAtExit(), text + "\nbad \xEF\xBF\xBD byte");
}

TEST_F(ProcessTest, ExitBeforeTheHandlerIsKeptUntilItRegisters) {
  Recorder recorder;
  std::shared_ptr<Process> process =
      Process::Create(dir / "game dir", testgame::ShellStandIn(), {"--print-pid", "--exit", "7"});
  std::string error;
  // No close handler is registered yet, so the exit status 7 has nowhere to go when the child
  // ends.
  process->TrackGameLog(error, recorder.OutputHandler());
  ASSERT_TRUE(process->Start(error)) << error;
  ASSERT_TRUE(recorder.WaitForOutputEnd());

  // Wait until the child has been reaped: its exit is then held by the process object.
  const std::string output = recorder.output();
  // Skips the four characters before the number: with 1234 after them the newline is at index 8,
  // and 8 - 4 gives the four digits.
  const std::string pid = output.substr(4, output.find('\n') - 4);
  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  // An ended child keeps its /proc entry until its parent has waited for it, so the entry's
  // disappearance shows that the exit was collected.
  while (fs::exists("/proc/" + pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));

  process->OnClose(recorder.CloseHandler(), error);
  ASSERT_TRUE(recorder.WaitForExit());
  EXPECT_THAT(recorder.exits(), ElementsAre(7));

  // Delivered once: a later handler does not hear the same exit again.
  Recorder late;
  process->OnClose(late.CloseHandler(), error);
  // An absence cannot be waited for, so a wrongly repeated delivery is given 200 ms to show up.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(late.exits().empty());
}

TEST_F(ProcessTest, OnlyTheLatestOutputHandlerReceivesOutput) {
  Recorder first;
  Recorder second;
  std::shared_ptr<Process> process =
      Process::Create(dir / "game dir", testgame::ShellStandIn(), {"--lines", "3"});
  std::string error;
  process->TrackGameLog(error, first.OutputHandler());
  // Replaces the first handler rather than joining it, so the first recorder must stay empty.
  process->TrackGameLog(error, second.OutputHandler());
  process->OnClose(second.CloseHandler(), error);
  ASSERT_TRUE(process->Start(error));
  ASSERT_TRUE(second.WaitForExit());
  EXPECT_EQ(second.outputAtExit(), "line 1\nline 2\nline 3\n");
  EXPECT_EQ(first.output(), "");
}

TEST_F(ProcessTest, ExitIsReportedWhileAGrandchildHoldsTheOutput) {
  Recorder recorder;
  const auto started = std::chrono::steady_clock::now();
  std::shared_ptr<Process> process =
      StartStandIn({"--line", "before", "--orphan", "25", "--exit", "3"}, recorder);
  ASSERT_TRUE(recorder.WaitForExit());
  // The limit lies below the 25 given to --orphan: an exit held back until the grandchild let go
  // of the output would come too late.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_THAT(recorder.exits(), ElementsAre(3));
  EXPECT_EQ(recorder.outputAtExit(), "before\n");
}

TEST_F(ProcessTest, InheritsNoOtherDescriptor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);  // deliberately without close-on-exec
  Recorder recorder;
  std::shared_ptr<Process> process = StartStandIn({"--sleep", "1500"}, recorder);
  // With the test's own write end closed, a copy leaked into the child would be the one thing
  // keeping the pipe open.
  close(fds[1]);

  // Had the game inherited the write end, no end of file would come while it sleeps.
  pollfd readable{fds[0], POLLIN, 0};
  // The 1000 ms limit is shorter than the child's sleep of 1500, so end of file has to arrive
  // while the child is still running. Poll reports a hang-up even though just POLLIN was asked
  // for.
  ASSERT_EQ(poll(&readable, 1, 1000), 1);
  char byte;
  // A read of 0 bytes is the end of file.
  EXPECT_EQ(read(fds[0], &byte, 1), 0);
  close(fds[0]);
  ASSERT_TRUE(recorder.WaitForExit());
}

TEST_F(ProcessTest, CreateResolvesBothPaths) {
  const fs::path link = dir / "java link";
  fs::create_symlink(testgame::ShellStandIn(), link);
  fs::create_directories(dir / "game dir" / "sub");
  const fs::path previous = fs::current_path();
  fs::current_path(dir / "game dir" / "sub");
  // From "game dir/sub", ".." is the game folder and "../../java link" is the link beside it. The
  // current directory is restored before Start, so the paths must already have been made absolute
  // here.
  std::shared_ptr<Process> process = Process::Create("..", "../../java link", {});
  fs::current_path(previous);
  // The symbolic link is followed too: the result is the real program, not the link.
  EXPECT_EQ(process->GetExecutable(), fs::canonical(testgame::ShellStandIn()));

  Recorder recorder;
  std::string error;
  process->TrackGameLog(error, recorder.OutputHandler());
  process->OnClose(recorder.CloseHandler(), error);
  ASSERT_TRUE(process->Start(error));
  ASSERT_TRUE(recorder.WaitForExit());
}

TEST_F(ProcessTest, CreateThrowsForMissingPaths) {
  EXPECT_THROW(Process::Create(dir / "game dir", dir / "missing java", {}),
               fs::filesystem_error);
  EXPECT_THROW(Process::Create(dir / "missing dir", testgame::ShellStandIn(), {}),
               fs::filesystem_error);
}

TEST_F(ProcessTest, StartRefusedWithThePlatformsReason) {
  const fs::path notExecutable = dir / "java";
  std::ofstream(notExecutable.string()) << "#!/bin/sh\nexit 0\n";
  // Without an execute bit the file passes Create, which needs it to exist, and is refused when it
  // is started.
  fs::permissions(notExecutable, fs::owner_read | fs::owner_write);
  std::shared_ptr<Process> process = Process::Create(dir / "game dir", notExecutable, {});
  std::string error;
  EXPECT_FALSE(process->Start(error));
  EXPECT_THAT(error, HasSubstr("Permission denied"));

  Recorder recorder;
  process = StartStandIn({}, recorder);
  ASSERT_TRUE(recorder.WaitForExit());
  // A Process can be started once: even after its program has ended, a second Start fails and
  // gives a reason.
  EXPECT_FALSE(process->Start(error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
