#ifndef SHARED_GAME_PLAINASSETINDEX_H_
#define SHARED_GAME_PLAINASSETINDEX_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// An asset index read in one pass over its text, as index servers write it: strings of
// printable ASCII without escapes, sizes of at most nine digits, every other value plain and
// shallow, no key twice. Whatever is not written so is left to the engine's JSON parser, whose
// reading, errors included, is then the only one; whatever is, means here exactly what it
// means there. The engine's value tree of a large index costs far more than the rest of its
// preparation.
class PlainAssetIndex {
 public:
  struct Entry {
    std::string_view name;
    // 40 hexadecimal digits, as written.
    std::string_view hash;
    int32_t size;
  };

  // False when |text| is not a plain, well-formed index; nothing is known then. The entries
  // point into |text|.
  bool Read(std::string_view text);

  // Each name once, in ascending byte order: the order of the engine dictionary's keys.
  const std::vector<Entry>& GetEntries() const { return entries_; }
  // The index's own "virtual" value, when it has one.
  std::optional<bool> GetVirtual() const { return virtual_; }

 private:
  bool ReadRoot();
  bool ReadObjects();
  bool ReadEntry(std::string_view name);
  bool SkipValue(int depth);
  bool ReadString(std::string_view& text);
  bool ReadLiteral(std::string_view literal);
  bool ReadSize(int32_t& size);
  bool SkipNumber();
  // The end of an integer part starting at |from|; |from| itself when there is none that is
  // plain.
  size_t IntegerEnd(size_t from) const;
  bool Take(char c);
  bool Next(char c);
  void SkipSpace();

  std::string_view text_;
  size_t at_ = 0;
  std::vector<Entry> entries_;
  std::optional<bool> virtual_;
};

#endif  // SHARED_GAME_PLAINASSETINDEX_H_
