// Cost of carrying a process message's arguments between processes: the wire form against the
// engine's JSON text of the same value, for a batch of log entries as game instances send them.
#include <benchmark/benchmark.h>

#include "include/cef_parser.h"
#include "include/cef_values.h"
#include "include/test/cef_test_support.h"

namespace {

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
