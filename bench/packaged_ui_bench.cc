// Serving the packaged pages: a 2 MB page and 200 small entries of a ui.zip, once through the
// resource path (resource manager, packaged-pages provider, stream handler, read on the IO
// thread as the engine reads it) and once read straight from the archive with minizip. The
// provider inflates the archive once and serves from memory; the goal is at most 1.5 x the
// direct reads.
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include "osx/io/PackagedUiProvider.h"
#include "include/test/cef_test_support.h"
#include "support/ui/ResourceFetcher.h"

namespace fs = boost::filesystem;

namespace {

constexpr size_t kPageSize = 2 * 1024 * 1024;
constexpr int kSmallEntries = 200;

// Text that compresses about as well as pages and scripts do.
std::string PageText(size_t size, unsigned seed) {
  static const char* words[] = {"<div class=\"row\">", "launcher", "function(", "return ",
                                "var ", "</div>\n", "TSLauncher.", "{\"id\": ", "0123456789"};
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) text += words[random() % 9];
  text.resize(size);
  return text;
}

struct Entry {
  std::string name;
  std::string data;
};

class BenchArchive {
 public:
  BenchArchive() {
    folder_ = fs::temp_directory_path() / fs::unique_path("packaged-ui-bench-%%%%-%%%%");
    fs::create_directories(folder_);
    path_ = folder_ / "ui.zip";
    entries_.push_back({"launcher.html", PageText(kPageSize, 1)});
    for (int i = 0; i < kSmallEntries; ++i)
      entries_.push_back({"assets/part" + std::to_string(i) + ".js", PageText(1500 + i * 7, i)});

    zipFile zip = zipOpen(path_.c_str(), APPEND_STATUS_CREATE);
    for (const Entry& entry : entries_) {
      zipOpenNewFileInZip(zip, entry.name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                          Z_DEFLATED, Z_DEFAULT_COMPRESSION);
      zipWriteInFileInZip(zip, entry.data.data(), entry.data.size());
      zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
  }
  ~BenchArchive() { fs::remove_all(folder_); }

  const fs::path& path() const { return path_; }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  fs::path folder_;
  fs::path path_;
  std::vector<Entry> entries_;
};

BenchArchive& Archive() {
  static BenchArchive archive;
  return archive;
}

void BM_ResourcePath(benchmark::State& state) {
  cefengine::ScopedTestEngineThreads threads;
  CefRefPtr<CefResourceManager> manager = new CefResourceManager();
  manager->AddProvider(new PackagedUiProvider("korvan://launcher", Archive().path()), 50,
                       "local_launcher_ui");
  auto fetcher = std::make_unique<ResourceFetcher>(manager);
  // The archive is loaded once, with the first page.
  if (fetcher->Fetch("korvan://launcher/launcher.html").body.size() != kPageSize)
    state.SkipWithError("the page was not served");
  size_t bytes = 0;
  const bool together = state.range(0) != 0;
  std::vector<std::shared_ptr<ResourceFetcher::Load>> loads;
  for (auto _ : state) {
    for (const Entry& entry : Archive().entries()) {
      loads.push_back(fetcher->Start("korvan://launcher/" + entry.name));
      if (!together) {
        bytes += fetcher->Wait(loads.back()).body.size();
        loads.clear();
      }
    }
    for (const auto& load : loads) bytes += fetcher->Wait(load).body.size();
    loads.clear();
  }
  state.SetBytesProcessed(bytes);
  // The manager dies on the IO thread, with the last reference given up there.
  fetcher.reset();
  threads.RunAndWait(TID_IO, [&manager] { manager = nullptr; });
}
// 0: one request after the other; 1: all requests at once, as a page asks for its parts.
BENCHMARK(BM_ResourcePath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MinizipDirect(benchmark::State& state) {
  unzFile zip = unzOpen(Archive().path().c_str());
  size_t bytes = 0;
  std::vector<char> buffer(64 * 1024);
  // The entries in archive order, the cheapest way through an archive with minizip.
  for (auto _ : state) {
    int status = unzGoToFirstFile(zip);
    for (size_t i = 0; i < Archive().entries().size(); ++i, status = unzGoToNextFile(zip)) {
      std::string body;
      if (status != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
        state.SkipWithError("entry missing");
        break;
      }
      int read;
      while ((read = unzReadCurrentFile(zip, buffer.data(), buffer.size())) > 0)
        body.append(buffer.data(), read);
      unzCloseCurrentFile(zip);
      bytes += body.size();
      benchmark::DoNotOptimize(body.data());
    }
  }
  unzClose(zip);
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MinizipDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
