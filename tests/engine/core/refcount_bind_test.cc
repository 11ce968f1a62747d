// Reference counting, CefRefPtr and base::Bind / base::Callback.
#include <atomic>
#include <memory>
#include <string>
#include <unordered_set>

#include "gtest/gtest.h"
#include "include/base/cef_bind.h"
#include "include/base/cef_callback.h"
#include "include/base/cef_ref_counted.h"
#include "include/base/cef_weak_ptr.h"
#include "include/cef_base.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/test/cef_test_support.h"

namespace {

// Pins down when CefRefPtr and the callbacks made by base::Bind take and drop references. Counted
// increments an int of the test's when it is destroyed, so a test can tell at which step the last
// reference went. OwnCounted counts without ever deleting, which lets it live on the stack, and
// Plain has no count, so it is bound through Unretained, a shared_ptr or a weak pointer. The last
// test runs such closures on the engine's IO thread.
class Interface : public virtual CefBase {
 public:
  virtual int Value() = 0;
};

class Counted : public Interface {
 public:
  explicit Counted(int* deleted) : deleted_(deleted) {}
  ~Counted() override { ++*deleted_; }
  int Value() override { return 7; }
  int Add(int a, const std::string& b) { return a + static_cast<int>(b.size()); }
  void Store(int v) { stored = v; }
  int Get() const { return stored; }
  int stored = 0;

 private:
  // Written by the destructor, so the int must outlive the object; each test declares it first.
  int* deleted_;
  IMPLEMENT_REFCOUNTING(Counted);
};

// Not derived from CefBase, but with AddRef/Release (like base::RefCountedThreadSafe).
class OwnCounted {
 public:
  void AddRef() const { ++refs; }
  void Release() const { --refs; }
  void Touch() { ++touched; }
  // Mutable because AddRef and Release are const. A plain int will do, as the count is used on one
  // thread.
  mutable int refs = 0;
  int touched = 0;
};

struct Plain {
  void Set(int v) { value = v; }
  int value = 0;
};

int Sum3(int a, int b, int c) { return a + b + c; }

TEST(RefCountTest, CountsAndDeletes) {
  int deleted = 0;
  {
    CefRefPtr<Counted> a = new Counted(&deleted);
    EXPECT_TRUE(a->HasOneRef());
    CefRefPtr<Interface> b = a;  // implicit upcast
    CefRefPtr<CefBase> c = b;
    EXPECT_FALSE(a->HasOneRef());
    EXPECT_TRUE(a == b.get());
    EXPECT_EQ(b->Value(), 7);
    EXPECT_EQ((*a).Value(), 7);
    b = nullptr;
    c = nullptr;
    EXPECT_TRUE(a->HasOneRef());
    EXPECT_FALSE(b);
    EXPECT_TRUE(b == nullptr);
    EXPECT_TRUE(a != nullptr);
    // A move hands the reference over without changing the count and leaves the source null.
    CefRefPtr<Counted> moved = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_TRUE(moved);
    CefRefPtr<Counted> other;
    other.swap(moved);
    EXPECT_FALSE(moved);
    EXPECT_TRUE(other);
    // The object has one reference here, so releasing the old value before adding the new one
    // would delete it.
    other = other;  // self assignment keeps it
    EXPECT_TRUE(other->HasOneRef());
    std::unordered_set<CefRefPtr<Counted>> set;
    // The set holds a second reference, so clearing it must not delete the object that other still
    // owns.
    set.insert(other);
    EXPECT_EQ(set.count(other), 1u);
    set.clear();
    EXPECT_EQ(deleted, 0);
  }
  EXPECT_EQ(deleted, 1);
}

// A new object starts with no references. Of the two added here, the first Release leaves one and
// returns false, the second deletes the object, and raw dangles from then on.
TEST(RefCountTest, ReleaseReturnsTrueOnLast) {
  int deleted = 0;
  Counted* raw = new Counted(&deleted);
  raw->AddRef();
  raw->AddRef();
  EXPECT_FALSE(raw->Release());
  EXPECT_TRUE(raw->Release());
  EXPECT_EQ(deleted, 1);
}

TEST(BindTest, FunctionsAndPartialApplication) {
  base::Callback<int(int, int)> two = base::Bind(&Sum3, 1);
  EXPECT_EQ(two.Run(2, 3), 6);
  base::Callback<int()> none = base::Bind(&Sum3, 1, 2, 3);
  EXPECT_EQ(none.Run(), 6);
  // Binding a callback again fills its next free argument: 1 from the first Bind, 10 from this one
  // and 5 from Run add up to 16.
  base::Callback<int(int)> from_callback = base::Bind(two, 10);
  EXPECT_EQ(from_callback.Run(5), 16);
  base::Callback<int()> copy = none;
  EXPECT_TRUE(copy.Equals(none));
  EXPECT_FALSE(copy.is_null());
  copy.Reset();
  EXPECT_TRUE(copy.is_null());
  base::Closure empty;
  EXPECT_TRUE(empty.is_null());
}

TEST(BindTest, RawRefCountedReceiverIsKeptAlive) {
  int deleted = 0;
  Counted* obj = new Counted(&deleted);
  // Together with this reference the two binds make three, so the Release below leaves two and
  // returns false.
  obj->AddRef();
  base::Callback<int(const std::string&)> cb = base::Bind(&Counted::Add, obj, 1);
  base::Closure store = base::Bind(&Counted::Store, obj, 9);
  EXPECT_TRUE(obj->Release() == false);  // the callbacks hold references
  // The bound 1 plus the length of "abc" gives 4.
  EXPECT_EQ(cb.Run("abc"), 4);
  store.Run();
  base::Callback<int()> get = base::Bind(&Counted::Get, obj);
  EXPECT_EQ(get.Run(), 9);
  cb.Reset();
  store.Reset();
  EXPECT_EQ(deleted, 0);
  // The last callback holds the last reference, so obj must not be used after this.
  get.Reset();
  EXPECT_EQ(deleted, 1);
}

TEST(BindTest, CefRefPtrReceiverAndOwnCountedReceiver) {
  int deleted = 0;
  {
    CefRefPtr<Counted> obj = new Counted(&deleted);
    base::Closure c = base::Bind(&Counted::Store, obj, 3);
    // From here on the callback's own reference is the only one keeping the object alive.
    obj = nullptr;
    EXPECT_EQ(deleted, 0);
    c.Run();
  }
  EXPECT_EQ(deleted, 1);

  OwnCounted own;
  {
    base::Closure c = base::Bind(&OwnCounted::Touch, &own);
    EXPECT_EQ(own.refs, 1);
    // The receiver is referenced once per bound state, not once per callback, hence refs stays at
    // 1.
    base::Closure c2 = c;  // copies share the state
    EXPECT_EQ(own.refs, 1);
    c2.Run();
  }
  EXPECT_EQ(own.refs, 0);
  EXPECT_EQ(own.touched, 1);
}

TEST(BindTest, UnretainedAndSmartPointers) {
  Plain p;
  // Unretained takes no reference, so p has to outlive the callback.
  base::Closure c = base::Bind(&Plain::Set, base::Unretained(&p), 5);
  c.Run();
  EXPECT_EQ(p.value, 5);
  auto shared = std::make_shared<Plain>();
  base::Callback<void(int)> s = base::Bind(&Plain::Set, shared);
  s.Run(8);
  EXPECT_EQ(shared->value, 8);
  // A null smart receiver skips the call.
  std::shared_ptr<Plain> null_shared;
  base::Callback<void(int)> skipped = base::Bind(&Plain::Set, null_shared);
  skipped.Run(1);
}

class ThreadSafeCounted : public base::RefCountedThreadSafe<ThreadSafeCounted> {
 public:
  void Touch() { ++touched; }
  int touched = 0;
};

TEST(BindTest, RefCountedThreadSafeReceiverIsKeptAlive) {
  scoped_refptr<ThreadSafeCounted> obj = new ThreadSafeCounted();
  // Bound as a raw pointer, yet the callback takes a reference of its own, so obj is no longer the
  // sole owner.
  base::Closure c = base::Bind(&ThreadSafeCounted::Touch, obj.get());
  EXPECT_FALSE(obj->HasOneRef());
  c.Run();
  EXPECT_EQ(obj->touched, 1);
  c.Reset();
  EXPECT_TRUE(obj->HasOneRef());
}

TEST(BindTest, InvalidatedWeakReceiverSkipsTheCall) {
  Plain p;
  base::WeakPtrFactory<Plain> factory(&p);
  base::Callback<void(int)> c = base::Bind(&Plain::Set, factory.GetWeakPtr());
  c.Run(4);
  EXPECT_EQ(p.value, 4);
  // Callbacks already bound are affected too: the next Run does nothing and the value stays 4.
  factory.InvalidateWeakPtrs();
  c.Run(5);
  EXPECT_EQ(p.value, 4);
}

TEST(BindTest, ClosuresPostAsTasks) {
  // Declared first and so destroyed last, after the objects that the posted tasks use.
  cefengine::ScopedTestEngineThreads threads;
  int deleted = 0;
  CefRefPtr<Counted> obj = new Counted(&deleted);
  EXPECT_TRUE(CefPostTask(TID_IO, base::Bind(&Counted::Store, obj.get(), 11)));
  EXPECT_TRUE(CefPostDelayedTask(TID_IO, base::Bind(&Counted::Store, obj, 12), 5));
  std::atomic<bool> lambda_ran{false};
  EXPECT_TRUE(CefPostTask(TID_IO, [&] { lambda_ran = true; }));
  // Gives the task delayed by 5 ms time to come due before the flush. It runs after the undelayed
  // one, so 12 replaces 11.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_TRUE(threads.Flush(TID_IO));
  EXPECT_EQ(obj->stored, 12);
  EXPECT_TRUE(lambda_ran);
  EXPECT_TRUE(obj->HasOneRef());  // the tasks released their references
}

}  // namespace
