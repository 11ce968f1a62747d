// Process messages between the browser and a real renderer child (the engine's test child):
//   RoundTripAgainstSocketpair  a small message to the renderer and its echo back, in turn
//                         with a C ping-pong of frames of the same size over a socketpair
//                         between two processes (goal: at most 2 x); and a burst of
//                         renderer-to-browser messages against the same burst of C frames
//                         (goal: at least 0.5 x the C rate)
//   Wire/JsonRoundTrip    the codec alone: the wire form against the engine's JSON text of
//                         the same value, for a batch of log entries as game instances send
//                         them.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "support/engine/TestBrowserApp.h"
#include "support/engine/TestClient.h"
#include "InTurn.h"

#include "include/cef_parser.h"
#include "include/cef_values.h"
#include "include/test/cef_test_support.h"

namespace {

constexpr int kRounds = 7;
constexpr int kRoundTrips = 2000;
constexpr int kBurst = 20000;
// About the size of the echo message on the wire.
constexpr size_t kFrameSize = 40;

bool ReadFull(int fd, char* buffer, size_t size) {
  while (size > 0) {
    ssize_t n = read(fd, buffer, size);
    if (n <= 0) return false;
    buffer += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteFull(int fd, const char* buffer, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, buffer, size);
    if (n <= 0) return false;
    buffer += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A second process on a socketpair: it echoes |count| frames when |echo|, or else writes
// |count| frames once it reads a start byte. Returns the seconds of the exchange alone.
double SocketpairExchange(int count, bool echo) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    char frame[kFrameSize] = {0};
    if (echo) {
      for (int i = 0; i < count; ++i) {
        if (!ReadFull(fds[1], frame, sizeof(frame)) || !WriteFull(fds[1], frame, sizeof(frame)))
          _exit(1);
      }
    } else {
      if (!ReadFull(fds[1], frame, 1)) _exit(1);
      for (int i = 0; i < count; ++i) {
        if (!WriteFull(fds[1], frame, sizeof(frame))) _exit(1);
      }
    }
    _exit(0);
  }
  close(fds[1]);
  char frame[kFrameSize] = {1};
  bool ok = true;
  const auto start = std::chrono::steady_clock::now();
  if (echo) {
    for (int i = 0; ok && i < count; ++i)
      ok = WriteFull(fds[0], frame, sizeof(frame)) && ReadFull(fds[0], frame, sizeof(frame));
  } else {
    ok = WriteFull(fds[0], frame, 1);
    for (int i = 0; ok && i < count; ++i) ok = ReadFull(fds[0], frame, sizeof(frame));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return ok ? seconds : -1;
}

// MESSAGE_BENCH_CHILD names another build's child, so that two builds can be compared in turn.
std::string RendererChild() {
  const char* other = std::getenv("MESSAGE_BENCH_CHILD");
  return other && *other ? other : ENGINE_TEST_CHILD;
}

// UI thread: the rounds of one session, each echo, C ping-pong, burst, C burst in turn.
class MessageRounds {
 public:
  void Begin(CefRefPtr<CefBrowser> browser) {
    browser_ = browser;
    StartEchoes();
  }

  void OnMessage(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
    const std::string name = message->GetName();
    if (name == "child_ready") {
      Begin(browser);
    } else if (name == "echo_reply") {
      if (++echoed_ < kRoundTrips) {
        SendEcho();
        return;
      }
      round_trip_.values.push_back(Since(start_) / kRoundTrips);
      const double reference = SocketpairExchange(kRoundTrips, true);
      ok_ = ok_ && reference > 0;
      socketpair_round_trip_.values.push_back(reference / kRoundTrips);
      StartBurst();
    } else if (name == "burst_item") {
      ok_ = ok_ && message->GetArgumentList()->GetInt(0) == burst_items_;
      ++burst_items_;
    } else if (name == "burst_done") {
      ok_ = ok_ && burst_items_ == kBurst;
      burst_.values.push_back(Since(start_) / kBurst);
      const double reference = SocketpairExchange(kBurst, false);
      ok_ = ok_ && reference > 0;
      socketpair_burst_.values.push_back(reference / kBurst);
      if (++round_ < kRounds)
        StartEchoes();
      else
        browser_->GetHost()->CloseBrowser(true);
    }
  }

  bool ok_ = true;
  bench::Figures round_trip_, socketpair_round_trip_, burst_, socketpair_burst_;

 private:
  static double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  void StartEchoes() {
    echoed_ = 0;
    start_ = std::chrono::steady_clock::now();
    SendEcho();
  }

  void SendEcho() {
    CefRefPtr<CefProcessMessage> echo = CefProcessMessage::Create("echo");
    echo->GetArgumentList()->SetInt(0, echoed_);
    browser_->SendProcessMessage(PID_RENDERER, echo);
  }

  void StartBurst() {
    burst_items_ = 0;
    start_ = std::chrono::steady_clock::now();
    CefRefPtr<CefProcessMessage> burst = CefProcessMessage::Create("burst");
    burst->GetArgumentList()->SetInt(0, kBurst);
    browser_->SendProcessMessage(PID_RENDERER, burst);
  }

  CefRefPtr<CefBrowser> browser_;
  std::chrono::steady_clock::time_point start_;
  int echoed_ = 0;
  int burst_items_ = 0;
  int round_ = 0;
};

void BM_RoundTripAgainstSocketpair(benchmark::State& state) {
  char pattern[] = "/tmp/message-bench-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  for (auto _ : state) {
    CefSettings settings;
    settings.window_frames_file = folder + "/frames";
    settings.clipboard_file = folder + "/clipboard";
    settings.browser_subprocess_path = RendererChild();
    settings.log_file = folder + "/engine_log.txt";
    settings.log_severity = LOGSEVERITY_WARNING;
    settings.command_line_args_disabled = true;
    CefRefPtr<enginetest::TestBrowserApp> app = new enginetest::TestBrowserApp();
    CefRefPtr<enginetest::TestClient> client = new enginetest::TestClient();
    MessageRounds rounds;
    app->on_context_initialized = [&] {
      CefBrowserHost::CreateBrowser(CefWindowInfo(), client.get(), "", CefBrowserSettings(),
                                    nullptr);
    };
    client->on_message = [&](CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
      rounds.OnMessage(browser, message);
    };
    client->on_before_close = [](CefRefPtr<CefBrowser>) { CefQuitMessageLoop(); };
    if (!enginetest::RunEngineSession(app.get(), settings, 300000) || !rounds.ok_) {
      state.SkipWithError("the session timed out or messages were lost or reordered");
      break;
    }
    bench::Report(state, "round_trip", "round trip", rounds.round_trip_, rounds.socketpair_round_trip_,
                  "socketpair ping-pong", 1e6, "us");
    bench::Report(state, "burst", "burst, per message", rounds.burst_, rounds.socketpair_burst_,
                  "socketpair burst", 1e6, "us");
    std::printf("  burst rate: %.2f x the C rate\n",
                rounds.socketpair_burst_.Median() / rounds.burst_.Median());
    state.counters["burst_rate_vs_c"] =
        rounds.socketpair_burst_.Median() / rounds.burst_.Median();
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RoundTripAgainstSocketpair)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(1);

CefRefPtr<CefListValue> LogBatch(int entries) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetInt(0, 42);
  CefRefPtr<CefListValue> lines = CefListValue::Create();
  for (int i = 0; i < entries; ++i) {
    CefRefPtr<CefDictionaryValue> entry = CefDictionaryValue::Create();
    entry->SetString("source", "game");
    entry->SetString("level", "info");
    entry->SetString("logger", "net.tessarion.client.Main");
    entry->SetString("thread", "Render thread");
    entry->SetString("message", "Loaded 1234 recipes and 567 advancements in chunk " + std::to_string(i));
    entry->SetDouble("time", 1700000000.5 + i);
    lines->SetDictionary(i, entry);
  }
  list->SetList(1, lines);
  return list;
}

void BM_WireRoundTrip(benchmark::State& state) {
  CefRefPtr<CefListValue> batch = LogBatch(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string bytes = cefengine::EncodeListValue(batch);
    benchmark::DoNotOptimize(cefengine::DecodeListValue(bytes));
  }
}
BENCHMARK(BM_WireRoundTrip)->Arg(1)->Arg(100)->Arg(1000);

void BM_JsonRoundTrip(benchmark::State& state) {
  CefRefPtr<CefValue> batch = CefValue::Create();
  batch->SetList(LogBatch(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    CefString text = CefWriteJSON(batch, JSON_WRITER_DEFAULT);
    benchmark::DoNotOptimize(CefParseJSON(text, JSON_PARSER_RFC));
  }
}
BENCHMARK(BM_JsonRoundTrip)->Arg(1)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
