#include "shared/game/LogQueue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// Large enough that a block holds hundreds of entries, small enough that the unused end of
// the last one does not matter.
constexpr size_t kBlockSize = 64 * 1024;
// Room for a number of up to 64 bits, seven bits a byte.
constexpr size_t kMaxNumberBytes = 10;

using Time = boost::posix_time::ptime;
static_assert(std::is_trivially_copyable_v<Time>, "entry times are stored as their bytes");

// Numbers take as many bytes as they need: seven bits a byte, the high bit set on all bytes
// but the last. Sizes of texts and the two enums are small, mostly one byte each.
void PutNumber(std::string& block, uint64_t value) {
  while (value >= 0x80) {
    block.push_back(static_cast<char>(value | 0x80));
    value >>= 7;
  }
  block.push_back(static_cast<char>(value));
}

uint64_t GetNumber(const std::string& block, size_t& at) {
  uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t byte = static_cast<uint8_t>(block[at++]);
    value |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if (!(byte & 0x80)) return value;
  }
}

// The enums as they are, negative values included.
uint64_t FromEnum(int32_t value) {
  return static_cast<uint32_t>(value);
}

int32_t ToEnum(uint64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace

void LogQueue::Push(const LogEntry& entry) {
  const size_t bytes = sizeof(Time) + 5 * kMaxNumberBytes + entry.logger.size() +
                       entry.thread.size() + entry.message.size();
  std::string& block = BlockFor(bytes);
  block.append(reinterpret_cast<const char*>(&entry.time), sizeof(Time));
  PutNumber(block, FromEnum(entry.source));
  PutNumber(block, FromEnum(entry.level));
  for (const std::string* text : {&entry.logger, &entry.thread, &entry.message}) {
    PutNumber(block, text->size());
    block.append(*text);
  }
  ++count_;
}

std::string& LogQueue::BlockFor(size_t bytes) {
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < bytes) {
    blocks_.emplace_back();
    blocks_.back().reserve(std::max(kBlockSize, bytes));
  }
  return blocks_.back();
}

void LogQueue::ForEach(const std::function<void(const View&)>& visit) const {
  for (const std::string& block : blocks_) {
    for (size_t at = 0; at < block.size();) {
      View entry;
      std::memcpy(&entry.time, block.data() + at, sizeof(Time));
      at += sizeof(Time);
      entry.source = static_cast<LogEntry::Source>(ToEnum(GetNumber(block, at)));
      entry.level = static_cast<LogEntry::Level>(ToEnum(GetNumber(block, at)));
      for (std::string_view* text : {&entry.logger, &entry.thread, &entry.message}) {
        const size_t size = GetNumber(block, at);
        *text = std::string_view(block.data() + at, size);
        at += size;
      }
      visit(entry);
    }
  }
}
