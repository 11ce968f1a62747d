#ifndef SHARED_GAME_ATOMICOPTIONALSIZE_H_
#define SHARED_GAME_ATOMICOPTIONALSIZE_H_

#include <atomic>
#include <cstdint>

#include <boost/optional.hpp>

// A byte count that may be unknown, written by one thread (the IO thread
// during a download) while another (a progress timer) reads it.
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
    uint64_t size = value.load(std::memory_order_relaxed);
    if (size == kUnset)
      return boost::none;
    return size;
  }
  void store(boost::optional<uint64_t> size) {
    value.store(size ? *size : kUnset, std::memory_order_relaxed);
  }
  void reset() { store(boost::none); }

  operator boost::optional<uint64_t>() const { return load(); }  // NOLINT(runtime/explicit)
  explicit operator bool() const { return load().has_value(); }
  uint64_t value_or(uint64_t fallback) const { return load().value_or(fallback); }

 private:
  // No file reaches this size, so it can stand for "unknown".
  static constexpr uint64_t kUnset = UINT64_MAX;
  std::atomic<uint64_t> value{kUnset};
};

#endif  // SHARED_GAME_ATOMICOPTIONALSIZE_H_
