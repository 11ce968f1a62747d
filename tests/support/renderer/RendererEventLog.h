// The events of a renderer test, in order, from any thread; tests wait for the ones they need.
#ifndef TESTS_SUPPORT_RENDERER_RENDEREREVENTLOG_H_
#define TESTS_SUPPORT_RENDERER_RENDEREREVENTLOG_H_

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class RendererEventLog {
 public:
  void Add(const std::string& event);
  std::vector<std::string> Snapshot();
  bool Has(const std::string& event);
  // Waits until |event| has been logged; false after the time-out.
  bool WaitFor(const std::string& event, int timeout_ms = 20000);
  // The events from the first |first| on, in order.
  std::vector<std::string> From(const std::string& first);

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

#endif  // TESTS_SUPPORT_RENDERER_RENDEREREVENTLOG_H_
