// Download throughput and memory of Downloadable::Download against a loopback
// server:
//   Sequential1KiBFiles   2,000 files of 1 KiB, one after another, digest
//                         checked on the fly
//   Sequential1KiBFilesAgainstCurl  the same, alternating with one curl
//                         process fetching the URL list (connection reused);
//                         medians and their ratio
//   OneGiBFile            a 1 GiB body; reports the process's peak RSS
// Run with --benchmark_filter to measure the peak RSS of one case alone.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include "shared/game/Downloadable.h"
#include "shared/io/SHA1.h"
#include "include/test/cef_test_support.h"
#include "support/http/TestHttpServer.h"

namespace {

namespace fs = boost::filesystem;

constexpr int kSmallFiles = 2000;
constexpr size_t kSmallFileSize = 1024;
constexpr uint64_t kLargeFileSize = 1024ull * 1024 * 1024;

struct Fixture {
  Fixture() {
    root = fs::temp_directory_path() / fs::unique_path("download-bench-%%%%-%%%%");
    fs::create_directories(root / "served");
    fs::create_directories(root / "out");
    for (int i = 0; i < kSmallFiles; ++i) {
      std::string name = "f" + std::to_string(i);
      std::string contents = test::TestHttpServer::PatternBytes(i, kSmallFileSize);
      std::ofstream((root / "served" / name).string(), std::ios::binary) << contents;
      names.push_back(name);
      digests.push_back(SHA1::from_string(contents));
    }
    server = std::make_unique<test::TestHttpServer>(root / "served");
    server->Start();
  }
  ~Fixture() {
    server->Stop();
    fs::remove_all(root);
  }

  fs::path root;
  std::vector<std::string> names;
  std::vector<std::string> digests;
  std::unique_ptr<test::TestHttpServer> server;
  cefengine::ScopedTestEngineThreads threads;
};

Fixture& Shared() {
  static Fixture* fixture = new Fixture();
  return *fixture;
}

bool DownloadOne(const std::string& url, const fs::path& target, const std::string& digest) {
  auto file = std::make_shared<Downloadable>(url, target, target.filename().string(), boost::none,
                                             boost::make_ready_future(
                                                 boost::optional<std::string>(digest)).share(),
                                             true);
  file->expectedSha1 = digest;
  boost::optional<LaunchError> error = file->Download(nullptr).get();
  return !error;
}

bool DownloadAll(Fixture& fixture) {
  for (int i = 0; i < kSmallFiles; ++i) {
    if (!DownloadOne(fixture.server->Url("/" + fixture.names[i]),
                     fixture.root / "out" / fixture.names[i], fixture.digests[i]))
      return false;
  }
  return true;
}

void Sequential1KiBFiles(benchmark::State& state) {
  Fixture& fixture = Shared();
  for (auto _ : state) {
    if (!DownloadAll(fixture)) {
      state.SkipWithError("download failed");
      return;
    }
  }
  state.counters["files_per_s"] =
      benchmark::Counter(kSmallFiles, benchmark::Counter::kIsIterationInvariantRate);
}

// Runs the URL list through one curl process, as fast as curl fetches
// sequentially with a reused connection.
bool CurlFetchAll(Fixture& fixture) {
  const fs::path config = fixture.root / "curl.config";
  if (!fs::exists(config)) {
    std::ofstream out(config.string());
    for (const auto& name : fixture.names) {
      out << "url = \"" << fixture.server->Url("/" + name) << "\"\n"
          << "output = \"" << (fixture.root / "curl-out" / name).string() << "\"\n";
    }
  }
  const std::string command =
      "curl --silent --fail --create-dirs --config '" + config.string() + "'";
  return std::system(command.c_str()) == 0;
}

double Seconds(const std::function<bool()>& work, bool& ok) {
  const auto start = std::chrono::steady_clock::now();
  ok = work() && ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The two alternate, so that a changing load on the machine hits both alike.
void Sequential1KiBFilesAgainstCurl(benchmark::State& state) {
  Fixture& fixture = Shared();
  std::vector<double> ours;
  std::vector<double> curl;
  bool ok = true;
  for (auto _ : state) {
    ours.push_back(Seconds([&] { return DownloadAll(fixture); }, ok));
    curl.push_back(Seconds([&] { return CurlFetchAll(fixture); }, ok));
  }
  if (!ok) {
    state.SkipWithError("a download failed");
    return;
  }
  std::sort(ours.begin(), ours.end());
  std::sort(curl.begin(), curl.end());
  const double oursMedian = ours[ours.size() / 2];
  const double curlMedian = curl[curl.size() / 2];
  state.counters["ours_ms"] = oursMedian * 1000;
  state.counters["curl_ms"] = curlMedian * 1000;
  state.counters["ratio"] = oursMedian / curlMedian;
}

void OneGiBFile(benchmark::State& state) {
  Fixture& fixture = Shared();
  SHA1 hasher;
  for (uint64_t offset = 0; offset < kLargeFileSize; offset += 1 << 20)
    hasher.update(test::TestHttpServer::PatternBytes(offset, 1 << 20));
  const std::string digest = hasher.final();
  const fs::path target = fixture.root / "out" / "large.bin";
  for (auto _ : state) {
    if (!DownloadOne(fixture.server->Url("/_test/bytes/" + std::to_string(kLargeFileSize)),
                     target, digest)) {
      state.SkipWithError("download failed or digest mismatch");
      return;
    }
    state.PauseTiming();
    fs::remove(target);
    state.ResumeTiming();
  }
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["MB_per_s"] = benchmark::Counter(
      static_cast<double>(kLargeFileSize) / (1 << 20),
      benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(Sequential1KiBFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Sequential1KiBFilesAgainstCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);
BENCHMARK(OneGiBFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
