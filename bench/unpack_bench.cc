// Unpacking speed of the startpad's unpackers against the system's tools, in the same run, on
// the same 100 MB of data (text runs with random bytes mixed in):
//   LzmaUnpacker   a ".lzma" file made by xz, decoded by LzmaUnpacker::unpackFile
//   XzLzma         the same file, decoded by `xz --format=lzma -d`
//   ZipUnpacker    a zip of 100 entries of 1 MB, extracted by ZipUnpacker::unpackFile
//   Unzip          the same archive, extracted by `unzip`
// Wall time counts (the tools run as child processes). The goal: each unpacker at most 1.2 x
// its tool.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>
#include <minizip/zip.h>
#include <zlib.h>

#include "startpad/files/File.h"
#include "startpad/files/LogFile.h"
#include "startpad/unpack/LzmaUnpacker.h"
#include "startpad/unpack/ZipUnpacker.h"

namespace {

namespace fs = boost::filesystem;

// Decimal megabyte: with 100 entries the unpacked data is exactly 100,000,000 bytes, the figure
// the throughput of each benchmark counts.
constexpr size_t kMegabyte = 1000 * 1000;
constexpr int kZipEntries = 100;

// Deterministic: the same size and seed give the same bytes, which lets the lzma input and the zip
// entries be generated separately and still hold the same data. A linear congruential generator
// steps once per byte, its 32-bit state wrapping on overflow.
std::string MixedBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed;
  for (size_t i = 0; i < size; i++) {
    state = state * 1103515245 + 12345;
    // The top three bits are zero for about one byte in eight; that byte is taken from bits 16 to
    // 23 of the state. The others follow the 33-character sentence by position, so byte 33 starts
    // again at 't'.
    bytes[i] = (state >> 29) == 0 ? char(state >> 16) : "the launcher unpacks its runtime "[i % 33];
  }
  return bytes;
}

struct Inputs {
  Inputs() {
    root = fs::temp_directory_path() / fs::unique_path("unpack-bench-%%%%-%%%%");
    fs::create_directories(root);
    const std::string plain = (root / "plain.bin").string();
    {
      // The inner scope closes and flushes the stream before xz reads the file.
      std::ofstream out(plain, std::ios::binary);
      for (int i = 0; i < kZipEntries; i++)
        out << MixedBytes(kMegabyte, uint32_t(i));
    }
    lzma = (root / "data.lzma").string();
    ready = std::system(("xz --format=lzma -6 -c '" + plain + "' > '" + lzma + "'").c_str()) == 0;
    fs::remove(plain);
    zip = (root / "data.zip").string();
    zipFile archive = zipOpen64(zip.c_str(), APPEND_STATUS_CREATE);
    zip_fileinfo info = {};
    // The trailing slash marks a directory entry, stored with method 0 and no content, ahead of
    // the files below it.
    zipOpenNewFileInZip64(archive, "data/", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0);
    zipCloseFileInZip(archive);
    for (int i = 0; i < kZipEntries; i++) {
      // Seed i again, so entry i equals the i-th megabyte of the plain file given to xz.
      const std::string data = MixedBytes(kMegabyte, uint32_t(i));
      const std::string name = "data/part" + std::to_string(i) + ".bin";
      zipOpenNewFileInZip64(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                            Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
      zipWriteInFileInZip(archive, data.data(), unsigned(data.size()));
      zipCloseFileInZip(archive);
    }
    zipClose(archive, nullptr);
  }
  ~Inputs() { fs::remove_all(root); }

  std::string out(const char* name) const { return (root / name).string(); }

  fs::path root;
  std::string lzma;
  std::string zip;
  bool ready = false;
};

// Built on the first call and removed at exit. The benchmarks call this before their loop, which
// keeps making the inputs out of the measured time.
Inputs& SharedInputs() {
  static Inputs inputs;
  return inputs;
}

// Waits for the shell to finish, so its start-up is part of the tool's time. A nonzero exit status
// marks the benchmark as failed.
void RunTool(benchmark::State& state, const std::string& command) {
  if (std::system(command.c_str()) != 0)
    state.SkipWithError(("failed: " + command).c_str());
}

// The trailing underscore keeps the function from hiding the class it calls; Name() drops it in
// the report.
void LzmaUnpacker_(benchmark::State& state) {
  Inputs& in = SharedInputs();
  LogFile log(in.out("log.txt"), false, false);
  for (auto _ : state) {
    if (!LzmaUnpacker::unpackFile(File(in.lzma), File(in.out("ours.bin")), log))
      state.SkipWithError("decoding failed");
  }
  // Counts unpacked bytes, not archive bytes: 5 iterations make 500,000,000.
  state.SetBytesProcessed(int64_t(state.iterations()) * kZipEntries * kMegabyte);
}

void XzLzma(benchmark::State& state) {
  Inputs& in = SharedInputs();
  // With -c xz writes to standard output and keeps its input, which the next iteration needs
  // again.
  for (auto _ : state)
    RunTool(state, "xz --format=lzma -d -c '" + in.lzma + "' > '" + in.out("xz.bin") + "'");
  state.SetBytesProcessed(int64_t(state.iterations()) * kZipEntries * kMegabyte);
}

void ZipUnpacker_(benchmark::State& state) {
  Inputs& in = SharedInputs();
  LogFile log(in.out("log.txt"), false, true);
  for (auto _ : state) {
    if (!ZipUnpacker::unpackFile(File(in.zip), File(in.out("ours")), log))
      state.SkipWithError("extraction failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kZipEntries * kMegabyte);
}

void Unzip(benchmark::State& state) {
  Inputs& in = SharedInputs();
  // From the second iteration on the files already exist; -o overwrites them without a prompt that
  // would stall the run.
  for (auto _ : state)
    RunTool(state, "unzip -o -q '" + in.zip + "' -d '" + in.out("unzip") + "'");
  state.SetBytesProcessed(int64_t(state.iterations()) * kZipEntries * kMegabyte);
}

// The fixed count gives each unpacker and its tool the same number of runs.
BENCHMARK(LzmaUnpacker_)->Name("LzmaUnpacker")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(XzLzma)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(ZipUnpacker_)->Name("ZipUnpacker")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(Unzip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
