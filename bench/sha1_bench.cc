// Throughput of hashing a large file from disk (the page cache, after the first pass), the
// way the launcher checks game files at every start. The file is named by SHA1_BENCH_FILE;
// without it a 1 GiB file is made in the temporary directory and removed afterwards.
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include "shared/io/SHA1.h"
#include "shared/io/SHA1Transform.h"

namespace {

constexpr uintmax_t kDefaultFileSize = 1ull << 30;

class BenchFile {
 public:
  BenchFile() {
    if (const char* given = std::getenv("SHA1_BENCH_FILE")) {
      path_ = given;
      return;
    }
    path_ = boost::filesystem::temp_directory_path() /
            boost::filesystem::unique_path("sha1-bench-%%%%-%%%%.bin");
    owned_ = true;
    std::ofstream out(path_.c_str(), std::ios::binary);
    std::mt19937_64 random(1);
    std::vector<uint64_t> chunk(1 << 17);
    for (uintmax_t written = 0; written < kDefaultFileSize; written += chunk.size() * 8) {
      for (uint64_t& word : chunk) word = random();
      out.write(reinterpret_cast<const char*>(chunk.data()), chunk.size() * 8);
    }
  }
  ~BenchFile() {
    if (owned_) boost::filesystem::remove(path_);
  }
  const boost::filesystem::path& path() const { return path_; }

 private:
  boost::filesystem::path path_;
  bool owned_ = false;
};

BenchFile& File() {
  static BenchFile file;
  return file;
}

void BM_FromFile(benchmark::State& state) {
  const uintmax_t size = boost::filesystem::file_size(File().path());
  std::string digest = SHA1::from_file(File().path());  // warms the page cache
  for (auto _ : state) {
    digest = SHA1::from_file(File().path());
    benchmark::DoNotOptimize(digest);
  }
  state.SetLabel(digest);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_FromFile)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_Transform(benchmark::State& state, sha1_transform::Function transform) {
  std::vector<unsigned char> blocks(1 << 20, 0x5a);
  uint32_t digest[5] = {};
  for (auto _ : state) {
    transform(digest, blocks.data(), blocks.size() / 64);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * blocks.size()));
}
BENCHMARK_CAPTURE(BM_Transform, portable, &sha1_transform::Portable);
BENCHMARK_CAPTURE(BM_Transform, selected, sha1_transform::Best());

}  // namespace

BENCHMARK_MAIN();
