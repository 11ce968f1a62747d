// The script bridge's cost, in real renderer processes:
//   - TSLauncher.sha1 (answered inside the renderer) against a bare native function doing the
//     same hashing without the bridge, calls per second, timed in the page;
//   - TSLauncher.getSystemInfo (answered by the browser process with a system information
//     dictionary) against the engine's bare process message round trip (browser to renderer
//     and back, no script), round trips per second;
//   - a game printing 1,000,000 lines with a page log listener: lines per second reaching the
//     page, none lost or reordered.
// Goals: the bridge adds at most 30 % to each baseline; at least 100,000 lines/s.
// Usage: bridge_bench [rounds] [calls]   (0 rounds: the log listener only; "calls": no log listener)
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "include/cef_values.h"
#include "osx/io/Process.h"
#include "shared/game/GameCallbacks.h"
#include "shared/ui/Analytics.h"
#include "support/bridge/BridgeSession.h"
#include "support/game/TestGame.h"

namespace {

using Clock = std::chrono::steady_clock;
using bridgetest::BridgeSession;

// Times calls through the script bridge against cheaper baselines, then times a game's log lines
// on their way to a page. RunCalls opens a page in a BridgeSession and lets a CallDriver answer
// its messages; each Round times two chains of pings, then releases the page's waiting request and
// waits for its marks. The message handler and the driver thread hand tokens, times and completion
// flags to each other under lock_, with changed_ as the signal. The rates are only printed, while
// the log run also checks the page's closing text and can fail the program.
constexpr int kHashes = 200000;      // as in bench.html
constexpr int kRoundTrips = 5000;    // as in bench.html
constexpr int kLines = 1000000;

double Seconds(Clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

// About what the browser host answers: every key of the real reply, short values.
CefRefPtr<CefDictionaryValue> SystemInfo() {
  CefRefPtr<CefDictionaryValue> os = CefDictionaryValue::Create();
  os->SetString("name", "osx");
  os->SetString("version", "10.15.7");
  os->SetString("arch", "x86_64");
  CefRefPtr<CefListValue> languages = CefListValue::Create();
  languages->SetString(0, "en-US");
  os->SetList("languages", languages);
  os->SetString("workDir", "/Users/player/Library/Application Support/tessarion");
  os->SetString("updateMethod", "restart");
  CefRefPtr<CefDictionaryValue> java = CefDictionaryValue::Create();
  java->SetString("executable", "/Applications/Tessarion.app/Contents/runtime/jre-x64/bin/java");
  java->SetString("source", "bundled");
  os->SetDictionary("java", java);
  CefRefPtr<CefDictionaryValue> capabilities = CefDictionaryValue::Create();
  capabilities->SetBool("clipboard", true);
  capabilities->SetBool("fileDialogs", true);
  os->SetDictionary("capabilities", capabilities);
  CefRefPtr<CefDictionaryValue> analytics = CefDictionaryValue::Create();
  analytics->SetBool("started", true);
  analytics->SetBool("enabled", true);
  analytics->SetString("session", "5f0c6d2e-8d0b-4b8e-9d55-0d1f2a3b4c5d");
  CefRefPtr<CefDictionaryValue> build = CefDictionaryValue::Create();
  build->SetString("name", "1.0.0");
  build->SetString("commit", "0123456789abcdef");
  build->SetString("time", "2026-12-19T08:00:00Z");
  CefRefPtr<CefDictionaryValue> version = CefDictionaryValue::Create();
  version->SetDictionary("launcher", build);
  version->SetString("sessionUrl", "https://session.tessarion.example");
  version->SetString("authUrl", "https://auth.tessarion.example");
  version->SetString("apiUrl", "https://api.tessarion.example");
  version->SetString("metaUrl", "https://meta.tessarion.example/ts");
  version->SetBool("debug", false);
  version->SetString("manifestUrl", "http://meta.tessarion.example/ts/launcher.json");
  CefRefPtr<CefDictionaryValue> info = CefDictionaryValue::Create();
  info->SetDictionary("os", os);
  info->SetDictionary("analytics", analytics);
  info->SetDictionary("version", version);
  return info;
}

// Each vector gets one entry per round, and each entry is a rate per second, so a larger number is
// faster.
struct Figures {
  std::vector<double> bridgeHashes, bareHashes, systemInfo, barePing, payloadPing;
};

// UI-thread side of the call benchmarks: answers the page and chains the pings.
class CallDriver {
 public:
  CallDriver(BridgeSession& session, int page) : session_(session), page_(page) {}

  // Dispatches on the message name: information requests, the page's marks, which arrive as
  // write_preferences text, and pongs. Other names are ignored.
  void OnRequest(CefRefPtr<CefProcessMessage> message) {
    const std::string name = message->GetName().ToString();
    CefRefPtr<CefListValue> arguments = message->GetArgumentList();
    if (name == "get_system_info") {
      const int token = arguments->GetInt(0);
      std::unique_lock<std::mutex> hold(lock_);
      // Between rounds a request is parked: its token is kept and Round is woken to answer it when
      // it is ready. There is room for one token, so this relies on the page having a single
      // request open at that point.
      if (!answering_) {
        pendingToken_ = token;
        changed_.notify_all();
        return;
      }
      // The lock is released first so that it is not held while the reply is sent.
      hold.unlock();
      Answer(token);
    } else if (name == "write_preferences") {
      OnMark(arguments->GetString(0).ToString());
    } else if (name == "pong") {
      // Each pong sends the next ping, so one message is under way at a time and the rate reflects
      // latency. Round sends the first ping, pongs 1 to 4,999 send another, and pong 5,000 ends
      // the chain.
      if (++pongs_ < kRoundTrips) {
        // The pong's argument count tells which kind of chain is running, so a payload chain goes
        // on with payloads.
        Ping(arguments->GetSize() > 0);
        return;
      }
      std::lock_guard<std::mutex> hold(lock_);
      // Taken as the last pong arrives, so the time to wake the driver thread is not counted.
      pingEnd_ = Clock::now();
      pingDone_ = true;
      changed_.notify_all();
    }
  }

  // Driver thread: one round of each measurement.
  void Round(Figures& figures) {
    for (bool payload : {false, true}) {
      {
        std::lock_guard<std::mutex> hold(lock_);
        pingDone_ = false;
      }
      // Must come before the first Ping: the previous chain has ended, and pongs of the new one
      // count from zero.
      pongs_ = 0;
      const Clock::time_point start = Clock::now();
      Ping(payload);
      std::unique_lock<std::mutex> hold(lock_);
      // The flag is tested under the lock, so a chain that ends before this wait begins is not
      // missed.
      changed_.wait(hold, [&] { return pingDone_; });
      (payload ? figures.payloadPing : figures.barePing)
          .push_back(kRoundTrips / Seconds(pingEnd_ - start));
    }
    std::unique_lock<std::mutex> hold(lock_);
    // A negative token means that no request is parked, so this waits until the page has asked.
    changed_.wait(hold, [&] { return pendingToken_ >= 0; });
    const int token = pendingToken_;
    pendingToken_ = -1;
    // Set before the parked request is answered: the page's following requests then get their
    // reply straight from OnRequest. roundDone_ is cleared in the same locked step, before the
    // page can move on and report its end.
    answering_ = true;
    roundDone_ = false;
    hold.unlock();
    Answer(token);
    hold.lock();
    changed_.wait(hold, [&] { return roundDone_; });
    // The page reports milliseconds: 200,000 hashes in 400 ms are 200,000 / 0.4 = 500,000 per
    // second.
    figures.bridgeHashes.push_back(kHashes / (hashMs_[0] / 1000.0));
    figures.bareHashes.push_back(kHashes / (hashMs_[1] / 1000.0));
    // This span lies between two marks of the page and counts as kRoundTrips requests, so the
    // constant must match the page's loop.
    figures.systemInfo.push_back(kRoundTrips / Seconds(infoEnd_ - infoStart_));
  }

 private:
  void OnMark(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock_);
    // A mark such as "sha1 400 250" gives 400 ms through the bridge and 250 ms for the bare
    // function.
    if (text.rfind("sha1 ", 0) == 0) {
      std::sscanf(text.c_str(), "sha1 %lf %lf", &hashMs_[0], &hashMs_[1]);
      // A floor of 1 ms keeps Round from dividing by zero when the page's clock shows no time
      // passed.
      hashMs_[0] = std::max(hashMs_[0], 1.0);
      hashMs_[1] = std::max(hashMs_[1], 1.0);
    } else if (text == "system info start") {
      infoStart_ = Clock::now();
    } else if (text == "system info done") {
      infoEnd_ = Clock::now();
      // The page's next request starts the next round; it waits for the driver.
      answering_ = false;
      roundDone_ = true;
      changed_.notify_all();
    }
  }

  void Answer(int token) {
    session_.Send(page_, "system_info_callback", [token, this](CefRefPtr<CefListValue> reply) {
      // The token from the request goes back as the first argument, ahead of the dictionary.
      reply->SetInt(0, token);
      reply->SetDictionary(1, info_);
    });
  }

  // A bare ping leaves the argument list empty, which is what OnRequest looks at in the pong.
  void Ping(bool payload) {
    session_.Send(page_, "ping", [payload, this](CefRefPtr<CefListValue> arguments) {
      if (payload) arguments->SetDictionary(0, info_);
    });
  }

  BridgeSession& session_;
  const int page_;
  CefRefPtr<CefDictionaryValue> info_ = SystemInfo();
  std::mutex lock_;
  std::condition_variable changed_;
  bool answering_ = false;
  int pendingToken_ = -1;
  bool roundDone_ = false;
  bool pingDone_ = false;
  int pongs_ = 0;
  // Milliseconds, first through the bridge, then bare.
  double hashMs_[2] = {1, 1};
  Clock::time_point infoStart_, infoEnd_, pingEnd_;
};

// Sorts its own copy, so the caller's order is kept. For an even count it takes the upper of the
// two middle values: 10, 20, 30, 40 gives 30.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void Report(const char* what, const std::vector<double>& bridge, const std::vector<double>& base,
            const char* unit) {
  const double b = Median(bridge), r = Median(base);
  // Time per call is the inverse of the rate, so the added time is r / b - 1: a baseline of
  // 130,000 per second against 100,000 through the bridge prints 30.0 %.
  std::printf("%-44s %12.0f %s/s  baseline %12.0f %s/s  bridge adds %5.1f %%\n", what, b, unit, r,
              unit, (r / b - 1) * 100);
}

bool RunCalls(int rounds) {
  BridgeSession session(BRIDGE_BENCH_CHILD, BRIDGE_BENCH_PAGES);
  Figures figures;
  bool ok = session.Run([&](BridgeSession& s) {
    int page = s.Open("korvan://launcher/bench.html");
    CallDriver driver(s, page);
    s.OnRequest([&driver, page](CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
      // The handler sees the browser with each message; those of other browsers are left out, as
      // they would disturb the pong count and the marks.
      if (browser->GetIdentifier() == page) driver.OnRequest(message);
    });
    if (!s.WaitForMark(page, "ready")) return;
    for (int i = 0; i < rounds; ++i) driver.Round(figures);
  });
  if (!ok) return false;
  std::printf("calls, median of %d rounds:\n", rounds);
  Report("TSLauncher.sha1 vs bare native function", figures.bridgeHashes, figures.bareHashes,
         "calls");
  Report("getSystemInfo vs bare message round trip", figures.systemInfo, figures.barePing,
         "trips");
  // Here the baseline carries the same dictionary, so the cost of moving the data is on both sides
  // and the rest is the bridge's share.
  Report("getSystemInfo vs round trip with the same dict", figures.systemInfo,
         figures.payloadPing, "trips");
  return true;
}

bool RunLogListener() {
  namespace fs = boost::filesystem;
  if (!fs::exists(testgame::ClassesDir() / "TestGame.class")) {
    std::printf("log listener: no Java test game\n");
    // A missing test game counts as success, so the program can still pass without it.
    return true;
  }
  BridgeSession session(BRIDGE_BENCH_CHILD, BRIDGE_BENCH_PAGES);
  std::string outcome;
  double seconds = 0;
  bool ok = session.Run([&](BridgeSession& s) {
    int page = s.Open("korvan://launcher/logs.html");
    // The page must be listening before the game starts, or early lines could be missing from its
    // count.
    if (!s.WaitForMark(page, "listening")) return;
    CefRefPtr<CefBrowser> browser = s.Browser(page);
    auto callbacks = std::make_shared<GameCallbacks>(0, browser, false, "bench", nullptr);
    callbacks->instanceId = 1;
    callbacks->SetLogListener(browser);
    auto analytics = std::make_shared<Analytics>();
    analytics->enabled = false;
    // The clock starts before the process is created, so the Java start-up time is part of the
    // result and lowers the printed rate.
    const Clock::time_point start = Clock::now();
    callbacks->OnPlaying(
        Process::Create(fs::temp_directory_path(), testgame::JavaExecutable(),
                        testgame::JavaArguments({"--lines", std::to_string(kLines)})),
        analytics, [](CefRefPtr<CefDictionaryValue>, bool) {});
    outcome = s.WaitForPrefix(page, "write_preferences(\"log done ", 600000);
    seconds = Seconds(Clock::now() - start);
  });
  if (!ok) return false;
  std::printf("log listener: %s in %.2f s: %.0f lines/s reach the page\n", outcome.c_str(),
              seconds, kLines / seconds);
  // The whole text must match, so the run passes only with write_preferences("log done 1000000 in
  // order"); another count or ending fails it.
  return outcome == "write_preferences(\"log done " + std::to_string(kLines) + " in order\")";
}

}  // namespace

int main(int argc, char** argv) {
  // Without an argument there are 5 rounds. Negative numbers are raised to 0 and text that is no
  // number reads as 0, so both skip the call benchmarks.
  const int rounds = argc > 1 ? std::max(0, std::atoi(argv[1])) : 5;
  bool ok = rounds == 0 || RunCalls(rounds);
  // RunLogListener stands first in the condition so that it runs even when the calls have failed;
  // the earlier failure still decides the exit code.
  if (argc <= 2 || std::string(argv[2]) != "calls") ok = RunLogListener() && ok;
  return ok ? 0 : 1;
}
