// Preparing an instance whose 5,000 asset objects (200 MB in all) are on disk and correct,
// next to sha1sum over the same files. Asset objects are checked by size, so preparation
// should stay well below the cost of hashing them (goal: at most 0.6 x sha1sum).
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include "include/cef_parser.h"
#include "shared/game/AssetIndex.h"
#include "shared/game/ClientStarter.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/GameFile.h"
#include "shared/io/SHA1.h"

namespace fs = boost::filesystem;

namespace {

constexpr int kObjects = 5000;
constexpr size_t kObjectSize = 200 * 1000 * 1000 / kObjects;

void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
  out << content;
}

// A work directory with the objects and their index, made once and removed at exit.
class PreparedWork {
 public:
  PreparedWork() {
    root_ = fs::temp_directory_path() / fs::unique_path("prepare-bench-%%%%-%%%%");
    std::string index = "{\"objects\": {";
    for (int i = 0; i < kObjects; ++i) {
      std::string content(kObjectSize, static_cast<char>('a' + i % 26));
      content.replace(0, 16, std::to_string(1000000000000000LL + i));
      std::string hash = SHA1::from_string(content);
      WriteFile(Assets() / "objects" / hash.substr(0, 2) / hash, content);
      if (i) index += ",";
      index += "\"sounds/" + std::to_string(i) + ".ogg\": {\"hash\": \"" + hash +
               "\", \"size\": " + std::to_string(kObjectSize) + "}";
    }
    index += "}}";
    WriteFile(Assets() / "indexes" / "bench.json", index);
    indexDigest_ = SHA1::from_string(index);
  }
  ~PreparedWork() {
    boost::system::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path Root() const { return root_; }
  fs::path Assets() const { return root_ / "assets"; }
  const std::string& IndexDigest() const { return indexDigest_; }

 private:
  fs::path root_;
  std::string indexDigest_;
};

PreparedWork& Work() {
  static PreparedWork work;
  return work;
}

CefRefPtr<CefDictionaryValue> Dict(const std::string& json) {
  return CefParseJSON(json, JSON_PARSER_RFC)->GetDictionary();
}

void BM_PrepareInstance(benchmark::State& state) {
  PreparedWork& work = Work();
  for (auto _ : state) {
    auto callbacks = std::make_shared<GameCallbacks>(0, nullptr, false, "bench", CefValue::Create());
    CefRefPtr<GameFile> jar = GameFile::Create(
        "bench", Dict(R"({"size": 1, "sha1": "00", "url": "http://127.0.0.1:1/j.jar"})"));
    auto index = AssetIndex::Create(
        "bench", Dict(R"({"sha1": ")" + work.IndexDigest() + R"("})"));
    ClientStarter starter(0, callbacks, "bench", jar, nullptr, {}, index, {}, "/usr/bin/java", {},
                          {}, {}, "Main", work.Root(), work.Root() / "game");
    starter.Prepare();
    if (!starter.GetDownloadQueue().empty() && starter.GetDownloadQueue().size() != 1) {
      state.SkipWithError("asset objects were not all accepted");
    }
  }
}
BENCHMARK(BM_PrepareInstance)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_Sha1sumSameFiles(benchmark::State& state) {
  PreparedWork& work = Work();
  std::string command = "find '" + (work.Assets() / "objects").string() +
                        "' -type f -print0 | xargs -0 sha1sum > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("sha1sum failed");
  }
}
BENCHMARK(BM_Sha1sumSameFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
