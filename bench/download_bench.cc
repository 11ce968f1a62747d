// Download throughput and memory of Downloadable::Download against curl, both from one
// loopback server: nginx (sendfile, keep-alive) when it is installed, the tests' own server
// otherwise; the first line printed says which.
//   Sequential1KiBFiles   2,000 files of 1 KiB, one after another, digest
//                         checked on the fly
//   Sequential1KiBFilesAgainstCurl  the same, in turn with one curl process
//                         fetching the URL list (connection reused); medians,
//                         spreads and their ratio (goal: at most 1.1); then,
//                         in turn with curl again, 2,000 hops from the caller
//                         to the IO thread and back with nothing done there,
//                         the share of a download no transfer work can save
//   OneGiBFileAgainstCurl a 1 GiB body with its digest checked, in turn with
//                         curl writing the same file (goal: at most 1.0) and
//                         curl to /dev/null; reports the process's peak RSS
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
#include "shared/io/CefVoidTaskPromise.h"
#include "shared/io/SHA1.h"
#include "include/test/cef_test_support.h"
#include "support/http/TestHttpServer.h"
#include "InTurn.h"
#include "NginxServer.h"

namespace {

namespace fs = boost::filesystem;

constexpr int kSmallFiles = 2000;
constexpr size_t kSmallFileSize = 1024;
constexpr uint64_t kLargeFileSize = 1024ull * 1024 * 1024;
constexpr uint64_t kLargePiece = 1 << 20;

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
    nginx = bench::NginxServer::Start(root / "served", root / "nginx");
    if (!nginx) {
      server = std::make_unique<test::TestHttpServer>(root / "served");
      server->Start();
    }
    std::printf("server: %s\n", nginx ? "nginx (sendfile, keep-alive)" : "the tests' own server");
    std::fflush(stdout);
  }
  // The fixture itself is never destroyed (the engine threads outlive the benchmarks); the
  // server and the files must not.
  void Release() {
    nginx.reset();
    if (server) server->Stop();
    server.reset();
    boost::system::error_code ignored;
    fs::remove_all(root, ignored);
  }

  std::string Url(const std::string& path) const {
    return nginx ? nginx->Url(path) : server->Url(path);
  }

  // The tests' server makes the large body up; nginx serves it from a file.
  std::string LargeUrl() {
    if (!nginx) return Url("/_test/bytes/" + std::to_string(kLargeFileSize));
    const fs::path large = root / "served" / "large.bin";
    if (!fs::exists(large)) {
      std::ofstream out(large.string(), std::ios::binary);
      for (uint64_t offset = 0; offset < kLargeFileSize; offset += kLargePiece)
        out << test::TestHttpServer::PatternBytes(offset, kLargePiece);
    }
    return Url("/large.bin");
  }

  fs::path root;
  std::vector<std::string> names;
  std::vector<std::string> digests;
  std::unique_ptr<bench::NginxServer> nginx;
  std::unique_ptr<test::TestHttpServer> server;
  cefengine::ScopedTestEngineThreads threads;
};

Fixture* g_fixture = nullptr;

Fixture& Shared() {
  if (!g_fixture) g_fixture = new Fixture();
  return *g_fixture;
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
    if (!DownloadOne(fixture.Url("/" + fixture.names[i]), fixture.root / "out" / fixture.names[i],
                     fixture.digests[i]))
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
      out << "url = \"" << fixture.Url("/" + name) << "\"\n"
          << "output = \"" << (fixture.root / "curl-out" / name).string() << "\"\n";
    }
  }
  const std::string command =
      "curl --silent --fail --create-dirs --config '" + config.string() + "'";
  return std::system(command.c_str()) == 0;
}

bool CurlFetch(const std::string& url, const std::string& output) {
  const std::string command = "curl --silent --fail -o '" + output + "' '" + url + "'";
  return std::system(command.c_str()) == 0;
}

// What a download cannot do without however fast it is: the caller hands the work to the IO
// thread and waits for its promise, once a file.
bool HopToIoAndBack() {
  for (int i = 0; i < kSmallFiles; ++i) {
    auto promise = std::make_shared<boost::promise<void>>();
    boost::future<void> done = promise->get_future();
    PostVoidCefTask(TID_IO, [promise] { promise->set_value(); });
    done.get();
  }
  return true;
}

void Sequential1KiBFilesAgainstCurl(benchmark::State& state) {
  Fixture& fixture = Shared();
  for (auto _ : state) {
    bench::InTurnResult result = bench::RunInTurn(
        11, [&] { return DownloadAll(fixture); }, [&] { return CurlFetchAll(fixture); });
    bench::InTurnResult hops = bench::RunInTurn(
        11, [&] { return HopToIoAndBack(); }, [&] { return CurlFetchAll(fixture); });
    if (!result.ok || !hops.ok) {
      state.SkipWithError("a download failed");
      return;
    }
    bench::Report(state, "small", "2,000 files of 1 KiB", result.ours, result.reference, "curl --config");
    bench::Report(state, "hops", "2,000 hops caller to IO and back alone", hops.ours,
                  hops.reference, "curl --config");
  }
}

void OneGiBFileAgainstCurl(benchmark::State& state) {
  Fixture& fixture = Shared();
  const std::string url = fixture.LargeUrl();
  SHA1 hasher;
  for (uint64_t offset = 0; offset < kLargeFileSize; offset += kLargePiece)
    hasher.update(test::TestHttpServer::PatternBytes(offset, kLargePiece));
  const std::string digest = hasher.final();
  const fs::path target = fixture.root / "out" / "large.bin";
  const fs::path curl_target = fixture.root / "out" / "large-curl.bin";
  for (auto _ : state) {
    bench::InTurnResult result = bench::RunInTurn(
        3,
        [&] {
          bool ok = DownloadOne(url, target, digest);
          fs::remove(target);
          return ok;
        },
        [&] {
          bool ok = CurlFetch(url, curl_target.string());
          fs::remove(curl_target);
          return ok;
        });
    bench::InTurnResult null_sink = bench::RunInTurn(
        3, [] { return true; }, [&] { return CurlFetch(url, "/dev/null"); });
    if (!result.ok || !null_sink.ok) {
      state.SkipWithError("download failed or digest mismatch");
      return;
    }
    bench::Report(state, "file", "1 GiB with digest", result.ours, result.reference, "curl to a file");
    bench::Report(state, "null", "1 GiB with digest", result.ours, null_sink.reference,
                  "curl to /dev/null");
  }
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

BENCHMARK(Sequential1KiBFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Sequential1KiBFilesAgainstCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(OneGiBFileAgainstCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_fixture) g_fixture->Release();
  return 0;
}
