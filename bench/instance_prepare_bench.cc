// Preparing an instance whose asset objects of 1 KiB (5,000 and 20,000 of them) are on disk
// and correct, in turn with sha1sum over the same files. Asset objects are checked by size, so
// preparation should stay well below the cost of hashing them (goal: at most 0.5 x sha1sum).
// The memory one preparation keeps while it lasts is printed per file: it should not grow
// with the number of files. The instance is made before and torn down after the timed
// preparation. It is printed twice: what stays allocated (the index's objects and
// the log entries kept for a listener that may come later) and the growth of the resident set,
// which also counts memory freed inside the heap but not given back.
// The engine log goes to a file in the work folder, as the launcher's goes to its log file:
// every entry of the preparation is written there.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include "include/cef_parser.h"
#include "include/test/cef_test_support.h"
#include "shared/game/AssetIndex.h"
#include "shared/game/ClientStarter.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/GameFile.h"
#include "shared/game/GameLibrary.h"
#include "shared/io/SHA1.h"
#include "InTurn.h"

namespace fs = boost::filesystem;

namespace {

constexpr size_t kObjectSize = 1024;

void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
  out << content;
}

// A work directory with the objects and their index, made once and removed at exit.
class PreparedWork {
 public:
  explicit PreparedWork(int objects) : objects_(objects) {
    root_ = fs::temp_directory_path() / fs::unique_path("prepare-bench-%%%%-%%%%");
    std::string index = "{\"objects\": {";
    for (int i = 0; i < objects_; ++i) {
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
  fs::path Log() const { return root_ / "engine.log"; }
  fs::path Assets() const { return root_ / "assets"; }
  const std::string& IndexDigest() const { return indexDigest_; }

 private:
  int objects_;
  fs::path root_;
  std::string indexDigest_;
};

PreparedWork& Work(int objects) {
  static std::map<int, std::unique_ptr<PreparedWork>> works;
  std::unique_ptr<PreparedWork>& work = works[objects];
  if (!work) work = std::make_unique<PreparedWork>(objects);
  return *work;
}

double ResidentBytes() {
  long pages = 0;
  long resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// In the heaps and in blocks of their own (large ones are mapped apart).
double AllocatedBytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

CefRefPtr<CefDictionaryValue> Dict(const std::string& json) {
  return CefParseJSON(json, JSON_PARSER_RFC)->GetDictionary();
}

// One instance of the bench version, made before the clock starts and dropped after it stops:
// a launcher keeps the instances it prepared, so tearing one down is no part of preparing it
// (its time is printed apart).
class BenchInstance {
 public:
  explicit BenchInstance(const PreparedWork& work)
      : callbacks_(
            std::make_shared<GameCallbacks>(0, nullptr, false, "bench", CefValue::Create())) {
    CefRefPtr<GameFile> jar = GameFile::Create(
        "bench", Dict(R"({"size": 1, "sha1": "00", "url": "http://127.0.0.1:1/j.jar"})"));
    auto index =
        AssetIndex::Create("bench", Dict(R"({"sha1": ")" + work.IndexDigest() + R"("})"));
    starter_ = std::make_unique<ClientStarter>(0, callbacks_, "bench", jar, nullptr,
                                               std::vector<GameLibrary>(), index,
                                               ClientStarter::Installs(), "/usr/bin/java",
                                               std::vector<std::string>(),
                                               std::vector<std::string>(),
                                               ClientStarter::Substitutions(), "Main",
                                               work.Root(), work.Root() / "game");
  }

  bool Prepare() {
    starter_->Prepare();
    // Only the jar, which is not there, is left to download.
    return starter_->GetDownloadQueue().size() <= 1;
  }

 private:
  std::shared_ptr<GameCallbacks> callbacks_;
  std::unique_ptr<ClientStarter> starter_;
};

struct Kept {
  double allocated = 0;
  double resident = 0;
};

struct Runs {
  bench::InTurnResult inTurn;
  bench::Figures teardown;
  // What the first preparation holds in memory at its end.
  Kept kept;
};

Runs PrepareInTurnWithSha1sum(const PreparedWork& work, const std::string& sha1sum) {
  Runs runs;
  bool ok = true;
  for (int i = 0; i < 5; ++i) {
    malloc_trim(0);
    const double residentBefore = ResidentBytes();
    const double allocatedBefore = AllocatedBytes();
    auto instance = std::make_unique<BenchInstance>(work);
    runs.inTurn.ours.values.push_back(bench::Seconds([&] { return instance->Prepare(); }, ok));
    if (i == 0) {
      runs.kept.allocated = AllocatedBytes() - allocatedBefore;
      runs.kept.resident = ResidentBytes() - residentBefore;
    }
    runs.teardown.values.push_back(bench::Seconds(
        [&] {
          instance.reset();
          return true;
        },
        ok));
    runs.inTurn.reference.values.push_back(
        bench::Seconds([&] { return std::system(sha1sum.c_str()) == 0; }, ok));
  }
  runs.inTurn.ok = ok;
  return runs;
}

void BM_PrepareAgainstSha1sum(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  PreparedWork& work = Work(objects);
  const std::string command = "find '" + (work.Assets() / "objects").string() +
                              "' -type f -print0 | xargs -0 sha1sum > /dev/null";
  cefengine::InitLogging(work.Log().string(), LOGSEVERITY_INFO);
  for (auto _ : state) {
    const Runs runs = PrepareInTurnWithSha1sum(work, command);
    if (!runs.inTurn.ok) {
      state.SkipWithError("asset objects were not all accepted, or sha1sum failed");
      return;
    }
    bench::Report(state, "prepare", std::to_string(objects) + " asset objects of 1 KiB",
                  runs.inTurn.ours, runs.inTurn.reference, "sha1sum");
    std::printf("  memory kept by one preparation: %.0f bytes per file allocated, %.0f resident\n",
                runs.kept.allocated / objects, runs.kept.resident / objects);
    std::printf("  tearing the prepared instance down: %.3f ms (%.3f..%.3f)\n",
                runs.teardown.Median() * 1000, runs.teardown.Min() * 1000,
                runs.teardown.Max() * 1000);
    state.counters["kept_bytes_per_file"] = runs.kept.allocated / objects;
    state.counters["resident_bytes_per_file"] = runs.kept.resident / objects;
    state.counters["teardown_ms"] = runs.teardown.Median() * 1000;
  }
  cefengine::InitLogging("", LOGSEVERITY_DEFAULT);
}
BENCHMARK(BM_PrepareAgainstSha1sum)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
