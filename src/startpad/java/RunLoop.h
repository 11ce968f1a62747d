#ifndef STARTPAD_JAVA_RUNLOOP_H_
#define STARTPAD_JAVA_RUNLOOP_H_

#include <condition_variable>
#include <mutex>

// The main thread's run loop while a Java program runs on a worker: the main thread stays in
// run() until some thread calls stop(). A stop that comes first is kept.
class RunLoop {
 public:
  void run();
  void stop();

 private:
  std::mutex lock;
  std::condition_variable stopped;
  bool stopRequested = false;
};

#endif  // STARTPAD_JAVA_RUNLOOP_H_
