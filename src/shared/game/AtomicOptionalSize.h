#ifndef SHARED_GAME_ATOMICOPTIONALSIZE_H_
#define SHARED_GAME_ATOMICOPTIONALSIZE_H_

#include <atomic>
#include <cstdint>

#include <boost/optional.hpp>

// A byte count that may be unknown, written by one thread at a time (the IO thread during a
// download) while another (a progress timer) reads it. "Unknown" is kept apart from every
// count: a description may carry any 64-bit value (a negative size wraps to the largest ones),
// and none of them may pass for "no size given". The count is stored before the flag that
// says it is known, so a reader that finds the flag set reads that count or a later one; a
// lock per count cost more than the rest of counting an instance's files.
class AtomicOptionalSize {
 public:
  AtomicOptionalSize() = default;
  AtomicOptionalSize(boost::optional<uint64_t> size) { store(size); }  // NOLINT(runtime/explicit)
  AtomicOptionalSize(const AtomicOptionalSize& other) { store(other.load()); }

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
    if (!known_.load(std::memory_order_acquire)) return boost::none;
    return size_.load(std::memory_order_acquire);
  }
  void store(boost::optional<uint64_t> size) {
    if (size) size_.store(*size, std::memory_order_release);
    known_.store(size.has_value(), std::memory_order_release);
  }
  void reset() { store(boost::none); }

  operator boost::optional<uint64_t>() const { return load(); }  // NOLINT(runtime/explicit)
  explicit operator bool() const { return load().has_value(); }
  uint64_t value_or(uint64_t fallback) const { return load().value_or(fallback); }

 private:
  std::atomic<uint64_t> size_{0};
  std::atomic<bool> known_{false};
};

#endif  // SHARED_GAME_ATOMICOPTIONALSIZE_H_
