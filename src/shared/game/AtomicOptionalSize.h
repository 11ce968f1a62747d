#ifndef SHARED_GAME_ATOMICOPTIONALSIZE_H_
#define SHARED_GAME_ATOMICOPTIONALSIZE_H_

#include <cstdint>
#include <mutex>

#include <boost/optional.hpp>

// A byte count that may be unknown, written by one thread (the IO thread
// during a download) while another (a progress timer) reads it. "Unknown" is
// kept apart from every count: a description may carry any 64-bit value (a
// negative size wraps to the largest ones), and none of them may pass for
// "no size given".
class AtomicOptionalSize {
 public:
  AtomicOptionalSize() = default;
  AtomicOptionalSize(boost::optional<uint64_t> size) : size_(size) {}  // NOLINT(runtime/explicit)
  AtomicOptionalSize(const AtomicOptionalSize& other) : size_(other.load()) {}

  AtomicOptionalSize& operator=(const AtomicOptionalSize& other) {
    store(other.load());
    return *this;
  }
  AtomicOptionalSize& operator=(boost::optional<uint64_t> size) {
    store(size);
    return *this;
  }
  AtomicOptionalSize& operator=(uint64_t size) {
    store(size);
    return *this;
  }

  boost::optional<uint64_t> load() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return size_;
  }
  void store(boost::optional<uint64_t> size) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_ = size;
  }
  void reset() { store(boost::none); }

  operator boost::optional<uint64_t>() const { return load(); }  // NOLINT(runtime/explicit)
  explicit operator bool() const { return load().has_value(); }
  uint64_t value_or(uint64_t fallback) const { return load().value_or(fallback); }

 private:
  mutable std::mutex mutex_;
  boost::optional<uint64_t> size_;
};

#endif  // SHARED_GAME_ATOMICOPTIONALSIZE_H_
