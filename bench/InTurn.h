// Measuring a piece of work against its reference on a loaded machine: the two run in turn,
// several times, so that a change of load hits both alike; medians and their ratio count,
// and the spread says how far one run may be trusted.
#ifndef BENCH_INTURN_H_
#define BENCH_INTURN_H_

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

struct Figures {
  std::vector<double> values;

  double Median() const {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    if (sorted.empty()) return 0;
    const size_t middle = sorted.size() / 2;
    return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  }
  double Min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
  double Max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
  // Half the range around the median, relative to it.
  double Spread() const {
    const double median = Median();
    return median > 0 ? (Max() - Min()) / 2 / median : 0;
  }
};

// Seconds |work| took; |ok| turns false when it failed.
inline double Seconds(const std::function<bool()>& work, bool& ok) {
  const auto start = std::chrono::steady_clock::now();
  ok = work() && ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct InTurnResult {
  Figures ours;
  Figures reference;
  bool ok = true;
};

inline InTurnResult RunInTurn(int runs, const std::function<bool()>& ours,
                              const std::function<bool()>& reference) {
  InTurnResult result;
  for (int i = 0; i < runs; ++i) {
    result.ours.values.push_back(Seconds(ours, result.ok));
    result.reference.values.push_back(Seconds(reference, result.ok));
  }
  return result;
}

// Prints one line and sets the counters, named after |key|: medians in |unit_scale| units
// (1000: ms), their ratio and both spreads.
inline void Report(benchmark::State& state, const std::string& key, const std::string& what,
                   const Figures& ours, const Figures& reference,
                   const std::string& reference_name, double unit_scale = 1000,
                   const char* unit = "ms") {
  const double ratio = reference.Median() > 0 ? ours.Median() / reference.Median() : 0;
  // Each run against the reference run next to it: steadier than the medians when the load
  // changes from one pair to the next.
  Figures pairs;
  for (size_t i = 0; i < ours.values.size() && i < reference.values.size(); ++i)
    if (reference.values[i] > 0) pairs.values.push_back(ours.values[i] / reference.values[i]);
  std::printf(
      "%s: ours %.3f %s (%.3f..%.3f, +-%.0f%%), %s %.3f %s (%.3f..%.3f, +-%.0f%%), ratio %.2f, "
      "ratio of pairs %.2f (%.2f..%.2f), %zu runs\n",
      what.c_str(), ours.Median() * unit_scale, unit, ours.Min() * unit_scale,
      ours.Max() * unit_scale, ours.Spread() * 100, reference_name.c_str(),
      reference.Median() * unit_scale, unit, reference.Min() * unit_scale,
      reference.Max() * unit_scale, reference.Spread() * 100, ratio, pairs.Median(), pairs.Min(),
      pairs.Max(), ours.values.size());
  std::fflush(stdout);
  state.counters[key + "_ours"] = ours.Median() * unit_scale;
  state.counters[key + "_ref"] = reference.Median() * unit_scale;
  state.counters[key + "_ratio"] = ratio;
  state.counters[key + "_pair_ratio"] = pairs.Median();
}

}  // namespace bench

#endif  // BENCH_INTURN_H_
