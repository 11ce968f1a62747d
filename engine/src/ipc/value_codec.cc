/*
 * Turns engine lists into bytes and back. A value is a tag byte followed by its payload, and
 * strings, binaries, lists and dictionaries put a 32-bit size or count first. Writer and Reader
 * mirror each other: Item handles one value and calls List or Dictionary for nested ones, so a
 * change to one side needs the same change in the other. The frame functions reserve a header
 * first and fill in its size once the list is written.
 */
#include "src/ipc/value_codec.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "src/base/utf8_append.h"

namespace cefengine {

namespace {

// Deep nesting is refused rather than risking the reader's stack.
constexpr int kMaxDepth = 200;

// These numbers are the wire form itself, so both processes have to agree on them. Reader::Item
// refuses a byte outside this set.
enum Tag : uint8_t {
  kTagNull = 0,
  kTagBool = 1,
  kTagInt = 2,
  kTagDouble = 3,
  kTagString = 4,
  kTagBinary = 5,
  kTagDictionary = 6,
  kTagList = 7,
  kTagInvalid = 8,
};

class Writer {
 public:
  void Byte(uint8_t b) { out_.push_back(static_cast<char>(b)); }
  // Least significant byte first, whatever the host's own order: 0x01020304 goes out as 04 03 02
  // 01.
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Bytes(const void* data, size_t size) {
    U32(static_cast<uint32_t>(size));
    out_.append(static_cast<const char*>(data), size);
  }
  // Converted straight into the output, its size filled in after.
  void Text(const CefString& s) {
    // An offset is kept rather than a pointer, because appending may move the buffer.
    const size_t at = out_.size();
    U32(0);
    AppendUTF16AsUTF8(s.str(), out_);
    // The 4 is the placeholder itself. With at = 10 and three bytes of text, out_ ends at 17 and
    // the size is 17 - 10 - 4 = 3.
    const uint32_t size = static_cast<uint32_t>(out_.size() - at - 4);
    for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<char>(size >> (8 * i));
  }

  // A null list is written as an empty one. The list [5] becomes 01 00 00 00 for the count, 02 for
  // the tag and 05 00 00 00 for the value.
  void List(CefRefPtr<CefListValue> list) {
    size_t size = list ? list->GetSize() : 0;
    U32(static_cast<uint32_t>(size));
    for (size_t i = 0; i < size; ++i) Item(list, i);
  }

  void Dictionary(CefRefPtr<CefDictionaryValue> dict) {
    CefDictionaryValue::KeyList keys;
    if (dict) dict->GetKeys(keys);
    U32(static_cast<uint32_t>(keys.size()));
    for (const auto& key : keys) {
      Text(key);
      Item(dict, key);
    }
  }

  // Typed getters share the container's data, so nothing is copied on the way out.
  template <typename Container, typename Key>
  void Item(CefRefPtr<Container> container, const Key& key) {
    switch (container->GetType(key)) {
      case VTYPE_NULL:
        Byte(kTagNull);
        break;
      case VTYPE_BOOL:
        Byte(kTagBool);
        Byte(container->GetBool(key) ? 1 : 0);
        break;
      case VTYPE_INT:
        Byte(kTagInt);
        U32(static_cast<uint32_t>(container->GetInt(key)));
        break;
      case VTYPE_DOUBLE: {
        Byte(kTagDouble);
        double d = container->GetDouble(key);
        uint64_t bits;
        // The bit pattern is sent, not a printed number, so -0.0 and the infinities arrive
        // unchanged.
        std::memcpy(&bits, &d, sizeof(bits));
        U64(bits);
        break;
      }
      case VTYPE_STRING:
        Byte(kTagString);
        Text(container->GetString(key));
        break;
      case VTYPE_BINARY: {
        Byte(kTagBinary);
        // A binary value never changes: its bytes are read where they are.
        CefRefPtr<CefBinaryValue> binary = container->GetBinary(key);
        const size_t size = binary ? binary->GetSize() : 0;
        // An empty or null binary is a size of 0 with no data, and GetRawData is not asked for.
        Bytes(size ? binary->GetRawData() : nullptr, size);
        break;
      }
      case VTYPE_DICTIONARY:
        Byte(kTagDictionary);
        Dictionary(container->GetDictionary(key));
        break;
      case VTYPE_LIST:
        Byte(kTagList);
        List(container->GetList(key));
        break;
      default:
        // The lone tag still counts as an item, so the items after it keep their index when
        // decoded.
        Byte(kTagInvalid);
        break;
    }
  }

  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

// Each read checks the bytes left before it takes any, and returns false when there are too few.
// The first false goes up through Item, List and Dictionary and ends the decoding. pos_ never
// passes in_.size(), so the subtractions below cannot wrap.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  bool AtEnd() const { return pos_ == in_.size(); }

  bool Byte(uint8_t& b) {
    if (pos_ + 1 > in_.size()) return false;
    b = static_cast<uint8_t>(in_[pos_++]);
    return true;
  }
  bool U32(uint32_t& v) {
    if (pos_ + 4 > in_.size()) return false;
    v = 0;
    // The inner cast keeps a byte of 0x80 or more from being sign-extended over the higher bytes.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(in_[pos_++])) << (8 * i);
    return true;
  }
  bool U64(uint64_t& v) {
    if (pos_ + 8 > in_.size()) return false;
    v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(in_[pos_++])) << (8 * i);
    return true;
  }
  // The bytes stay where they are: each value type converts or copies them once, itself.
  bool Bytes(std::string_view& out) {
    uint32_t size;
    // U32 has to run first: it moves pos_ past the size, which is then compared with the bytes
    // that follow it.
    if (!U32(size) || size > in_.size() - pos_) return false;
    out = in_.substr(pos_, size);
    pos_ += size;
    return true;
  }

  bool List(CefRefPtr<CefListValue> list, int depth) {
    uint32_t size;
    // An item takes at least its tag byte, so a count above the bytes left cannot be true: with 5
    // bytes left, 6 is refused before the loop. The outermost list has depth 0, so depth 200 still
    // decodes and 201 does not.
    if (depth > kMaxDepth || !U32(size) || size > in_.size() - pos_) return false;
    // The list grows with the items that really decode, never to the count a frame claims.
    for (uint32_t i = 0; i < size; ++i) {
      if (!Item(list, static_cast<size_t>(i), depth)) return false;
    }
    return true;
  }

  bool Dictionary(CefRefPtr<CefDictionaryValue> dict, int depth) {
    uint32_t size;
    if (depth > kMaxDepth || !U32(size) || size > in_.size() - pos_) return false;
    for (uint32_t i = 0; i < size; ++i) {
      std::string_view key;
      if (!Bytes(key)) return false;
      CefString name;
      name.FromString(key.data(), key.size());
      if (!Item(dict, name, depth)) return false;
    }
    return true;
  }

  // Containers are stored empty and filled in place (the getters share their data), so that
  // nested values are not copied once per level. An invalid value leaves the slot unset.
  template <typename Container, typename Key>
  bool Item(CefRefPtr<Container> container, const Key& key, int depth) {
    uint8_t tag;
    if (!Byte(tag)) return false;
    switch (tag) {
      case kTagNull:
        container->SetNull(key);
        return true;
      case kTagBool: {
        uint8_t b;
        if (!Byte(b)) return false;
        container->SetBool(key, b != 0);
        return true;
      }
      case kTagInt: {
        uint32_t v;
        if (!U32(v)) return false;
        // Undoes the cast in Writer::Item: -1 travels as 0xFFFFFFFF and becomes -1 again.
        container->SetInt(key, static_cast<int32_t>(v));
        return true;
      }
      case kTagDouble: {
        uint64_t bits;
        if (!U64(bits)) return false;
        double d;
        std::memcpy(&d, &bits, sizeof(d));
        container->SetDouble(key, d);
        return true;
      }
      case kTagString: {
        std::string_view bytes;
        if (!Bytes(bytes)) return false;
        CefString text;
        text.FromString(bytes.data(), bytes.size());
        container->SetString(key, text);
        return true;
      }
      case kTagBinary: {
        std::string_view bytes;
        if (!Bytes(bytes)) return false;
        container->SetBinary(key, CefBinaryValue::Create(bytes.data(), bytes.size()));
        return true;
      }
      case kTagDictionary:
        container->SetDictionary(key, CefDictionaryValue::Create());
        return Dictionary(container->GetDictionary(key), depth + 1);
      case kTagList:
        container->SetList(key, CefListValue::Create());
        return List(container->GetList(key), depth + 1);
      case kTagInvalid:
        return true;
      default:
        // The length of an unknown value cannot be told, so nothing after it could be found
        // either.
        return false;
    }
  }

 private:
  const std::string_view in_;
  size_t pos_ = 0;
};

}  // namespace

std::string EncodeListValue(CefRefPtr<CefListValue> list) {
  Writer writer;
  writer.List(list);
  return writer.Take();
}

namespace {

// The first kFrameHeaderSize bytes have to be a placeholder, which is not counted. A frame of 20
// bytes gets the size 16, written as 10 00 00 00.
std::string WithSizeInHeader(std::string bytes) {
  const uint32_t size = static_cast<uint32_t>(bytes.size() - kFrameHeaderSize);
  for (size_t i = 0; i < kFrameHeaderSize; ++i) bytes[i] = static_cast<char>(size >> (8 * i));
  return bytes;
}

}  // namespace

std::string EncodeFrame(CefRefPtr<CefListValue> list) {
  Writer writer;
  writer.U32(0);
  writer.List(list);
  return WithSizeInHeader(writer.Take());
}

std::string EncodeProcessMessageFrame(int kind, const CefString& name,
                                      CefRefPtr<CefListValue> arguments) {
  Writer writer;
  writer.U32(0);
  // From here on this is what Writer::List would write for three items: the count, then a tag and
  // a value for each. The count has to match the items written below.
  writer.U32(3);
  writer.Byte(kTagInt);
  writer.U32(static_cast<uint32_t>(kind));
  writer.Byte(kTagString);
  writer.Text(name);
  writer.Byte(kTagList);
  writer.List(arguments);
  return WithSizeInHeader(writer.Take());
}

CefRefPtr<CefListValue> DecodeListValue(const std::string& bytes) {
  return DecodeListValue(bytes.data(), bytes.size());
}

CefRefPtr<CefListValue> DecodeListValue(const char* data, size_t size) {
  Reader reader(std::string_view(data, size));
  CefRefPtr<CefListValue> list = CefListValue::Create();
  // Bytes left over after the outermost list are an error too, and a partly filled list is
  // dropped.
  if (!reader.List(list, 0) || !reader.AtEnd()) return nullptr;
  return list;
}

}  // namespace cefengine
