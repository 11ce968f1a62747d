// The wrapper's helpers: weak pointers that stop bound calls, counted receivers that bound
// calls keep alive, and objects that die on the IO thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "include/base/cef_bind.h"
#include "include/base/cef_ref_counted.h"
#include "include/base/cef_weak_ptr.h"
#include "include/wrapper/cef_helpers.h"
#include "include/test/cef_test_support.h"

namespace {

class Counter {
 public:
  void Add(int amount) { total += amount; }
  int total = 0;
  base::WeakPtrFactory<Counter> weak_factory{this};
};

std::atomic<int> g_destroyed_on_io{0};
std::atomic<int> g_destroyed_elsewhere{0};

class DiesOnIo : public base::RefCountedThreadSafe<DiesOnIo, CefDeleteOnIOThread> {
 public:
  void Touch() {}

 private:
  friend class base::RefCountedThreadSafe<DiesOnIo, CefDeleteOnIOThread>;
  friend struct CefDeleteOnThread<TID_IO>;
  ~DiesOnIo() { (CefCurrentlyOn(TID_IO) ? g_destroyed_on_io : g_destroyed_elsewhere)++; }
};

}  // namespace

TEST(RefCountingHelpersTest, InvalidatedWeakPointerSkipsTheBoundCall) {
  Counter counter;
  base::Closure add = base::Bind(&Counter::Add, counter.weak_factory.GetWeakPtr(), 2);
  add.Run();
  EXPECT_TRUE(counter.weak_factory.HasWeakPtrs());
  counter.weak_factory.InvalidateWeakPtrs();
  add.Run();
  EXPECT_EQ(2, counter.total);
  base::WeakPtr<Counter> empty;
  EXPECT_FALSE(empty);
}

TEST(RefCountingHelpersTest, BoundCallKeepsItsReceiverAliveAndItDiesOnTheIoThread) {
  cefengine::ScopedTestEngineThreads threads;
  g_destroyed_on_io = 0;
  g_destroyed_elsewhere = 0;
  base::Closure touch;
  {
    scoped_refptr<DiesOnIo> object = new DiesOnIo();
    touch = base::Bind(&DiesOnIo::Touch, object.get());
    EXPECT_FALSE(object->HasOneRef());
  }
  touch.Run();
  EXPECT_EQ(0, g_destroyed_on_io + g_destroyed_elsewhere);
  // The last reference goes on another thread; the object still dies on IO.
  std::thread([&touch] { touch = base::Closure(); }).join();
  threads.Flush(TID_IO);
  EXPECT_EQ(1, g_destroyed_on_io);
  EXPECT_EQ(0, g_destroyed_elsewhere);
}
