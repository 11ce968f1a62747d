// Game output to log entries: how many lines per second the launcher turns into entries for
// the page, with none lost. The "Parse" cases feed prepared output straight into the reader;
// the "Game" cases run the Java test game printing 1,000,000 lines as fast as it can, through
// the game process, and count what reaches the log listener. With argument 1 every entry is
// also written to the engine log at INFO into a file, as in the launcher; with 0 the engine
// log takes warnings only, which shows the launcher's own share. Goal: at least 300,000
// lines/s.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include "include/cef_browser.h"
#include "osx/io/Process.h"
#include "shared/game/GameCallbacks.h"
#include "include/test/cef_test_support.h"
#include "support/game/TestGame.h"

namespace {

namespace fs = boost::filesystem;

constexpr int kLines = 1000000;

// A log window that only counts the entries it receives and remembers the last one.
class CountingBrowser : public cefengine::NoOpBrowser {
 public:
  bool SendProcessMessage(CefProcessId, CefRefPtr<CefProcessMessage> message) override {
    CefRefPtr<CefListValue> arguments = message->GetArgumentList();
    if (message->GetName().ToString() != "game_instance_log" || arguments->GetSize() < 2)
      return true;
    std::lock_guard<std::mutex> lock(mutex);
    entries += arguments->GetSize() - 1;
    lastMessage = arguments->GetList(arguments->GetSize() - 1)->GetString(4).ToString();
    return true;
  }

  std::mutex mutex;
  size_t entries = 0;
  std::string lastMessage;
};

class EngineLogFile {
 public:
  explicit EngineLogFile(bool info)
      : path_(fs::temp_directory_path() / fs::unique_path("bench-log-%%%%.txt")) {
    cefengine::InitLogging(path_.string(), info ? LOGSEVERITY_INFO : LOGSEVERITY_WARNING);
  }
  ~EngineLogFile() {
    cefengine::InitLogging("", LOGSEVERITY_DEFAULT);
    fs::remove(path_);
  }

 private:
  fs::path path_;
};

std::string PlainOutput() {
  std::string output;
  for (int n = 1; n <= kLines; ++n) output += "line " + std::to_string(n) + "\n";
  return output;
}

std::string XmlOutput() {
  std::string output;
  for (int n = 1; n <= kLines; ++n) {
    output += "<log4j:Event logger=\"test.Game\" timestamp=\"" + std::to_string(1500000000000 + n) +
              "\" level=\"INFO\" thread=\"main\">\r\n  <log4j:Message><![CDATA[event " +
              std::to_string(n) + "]]></log4j:Message>\r\n</log4j:Event>\r\n";
  }
  return output;
}

void Check(benchmark::State& state, CountingBrowser& window, const std::string& last) {
  if (window.entries != static_cast<size_t>(kLines) || window.lastMessage != last) {
    state.SkipWithError(("lost entries: " + std::to_string(window.entries) + " delivered, last '" +
                         window.lastMessage + "'")
                            .c_str());
  }
}

void ParseOutput(benchmark::State& state, bool xml) {
  EngineLogFile log(state.range(0) != 0);
  const std::string output = xml ? XmlOutput() : PlainOutput();
  const size_t piece = 65536;
  for (auto _ : state) {
    CefRefPtr<CountingBrowser> window = new CountingBrowser;
    auto callbacks = std::make_shared<GameCallbacks>(1, nullptr, false, "bench", nullptr);
    if (xml) callbacks->SetXMLLogging();
    callbacks->SetLogListener(window);
    for (size_t at = 0; at < output.size(); at += piece)
      callbacks->OnGameLog(output.substr(at, piece));
    callbacks->ProcessLogMessages();
    Check(state, *window, xml ? "event 1000000" : "line 1000000");
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void RunGame(benchmark::State& state, bool xml) {
  if (!fs::exists(testgame::ClassesDir() / "TestGame.class")) {
    state.SkipWithError("no Java test game");
    return;
  }
  EngineLogFile log(state.range(0) != 0);
  const fs::path dir = fs::temp_directory_path();
  for (auto _ : state) {
    CefRefPtr<CountingBrowser> window = new CountingBrowser;
    auto callbacks = std::make_shared<GameCallbacks>(1, nullptr, false, "bench", nullptr);
    if (xml) callbacks->SetXMLLogging();
    callbacks->SetLogListener(window);
    auto analytics = std::make_shared<Analytics>();
    analytics->enabled = false;

    std::mutex mutex;
    std::condition_variable closed;
    bool done = false;
    callbacks->OnPlaying(Process::Create(dir, testgame::JavaExecutable(),
                                         testgame::JavaArguments(
                                             {xml ? "--xml" : "--lines", std::to_string(kLines)})),
                         analytics, [&](CefRefPtr<CefDictionaryValue>, bool) {
                           std::lock_guard<std::mutex> lock(mutex);
                           done = true;
                           closed.notify_all();
                         });
    std::unique_lock<std::mutex> lock(mutex);
    closed.wait(lock, [&] { return done; });
    lock.unlock();
    // Every line and the exit entry.
    std::lock_guard<std::mutex> counted(window->mutex);
    if (window->entries != static_cast<size_t>(kLines) + 1 ||
        window->lastMessage != "Process ended with exit code 0") {
      state.SkipWithError(("lost entries: " + std::to_string(window->entries) + " delivered")
                              .c_str());
    }
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_ParsePlainLines(benchmark::State& state) { ParseOutput(state, false); }
void BM_ParseXmlEvents(benchmark::State& state) { ParseOutput(state, true); }
void BM_GamePlainLines(benchmark::State& state) { RunGame(state, false); }
void BM_GameXmlEvents(benchmark::State& state) { RunGame(state, true); }

// Argument 1: engine log at INFO; 0: warnings only. Five runs each: median and spread.
void Configure(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
      ->ReportAggregatesOnly(true)->UseRealTime()
      ->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
      })
      ->ComputeStatistics("max", [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
      });
}

BENCHMARK(BM_ParsePlainLines)->Apply(Configure);
BENCHMARK(BM_ParseXmlEvents)->Apply(Configure);
BENCHMARK(BM_GamePlainLines)->Apply(Configure);
BENCHMARK(BM_GameXmlEvents)->Apply(Configure);

}  // namespace

BENCHMARK_MAIN();
