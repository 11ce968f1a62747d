// Engine values. Containers hold slots; a dictionary, list or binary inside a slot is held
// through a shared pointer, so a value taken out of a container shares its data with the
// container and keeps that data alive on its own. Set* stores a deep copy, unless nobody but the
// container could see the value any more: then its data moves in as it is. Every operation
// takes one process-wide lock, so values may be used from several threads.
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "include/cef_values.h"
#include "src/values/values_internal.h"

namespace {

// Implements the binary, dictionary, list and variant value classes as thin reference-counted
// wrappers around shared data. A Set* call turns its argument into a slot and puts that slot into
// the container. A getter finds the slot and either converts it or wraps its shared data in a new
// object, passing on the read-only state where the wrapper has one. Next to the data sits an owned
// flag, which must change with each insertion, replacement, removal and destruction, because it
// decides whether a later Set* may take the data over or has to copy it. The mutex is recursive,
// so a locked method may call another that locks, and it is never destroyed, so values released
// during process exit can still use it.
std::recursive_mutex& Mu() {
  static std::recursive_mutex* mu = new std::recursive_mutex;
  return *mu;
}
// Holds the mutex until the enclosing scope ends. The slot helpers, Find, At, Store and Replace do
// not lock by themselves, so their callers must already have done so.
#define VALUES_LOCK std::lock_guard<std::recursive_mutex> values_lock(Mu())

struct BinaryData;
struct DictData;
struct ListData;

// The type says which member counts. A slot typed binary, dictionary or list must have the
// matching pointer set, since SlotsEqual and the wrappers dereference it unchecked. Copying a Slot
// copies simple data but shares the three pointers; use DeepCopy for independent data. A default
// slot is a null value, which is what growing a list relies on.
struct Slot {
  cef_value_type_t type = VTYPE_NULL;
  bool b = false;
  int i = 0;
  double d = 0;
  std::u16string s;
  std::shared_ptr<BinaryData> bin;
  std::shared_ptr<DictData> dict;
  std::shared_ptr<ListData> list;
};

struct BinaryData {
  std::vector<unsigned char> bytes;
  // A flag and not a count, so data may sit in one holder at a time; a second holder that let go
  // would clear it for the first. It is atomic because IsOwned and the destructors touch it
  // without taking the lock.
  std::atomic<bool> owned{false};
};

struct DictData {
  // The sorted order is relied on: DictsEqual walks two maps in step, and GetKeys reports keys in
  // this order, not in insertion order.
  std::map<std::string, Slot> items;  // UTF-8 keys: std::string orders by bytes
  std::atomic<bool> owned{false};
  ~DictData();
};

struct ListData {
  std::vector<Slot> items;
  std::atomic<bool> owned{false};
  ~ListData();
};

// Marks the complex data in |slot| as held (or no longer held) by a container.
void SetOwned(const Slot& slot, bool owned) {
  // At most one of the three pointers is set, and a simple slot has none, so the call is then a
  // no-op. Only the direct child is marked; deeper levels carry the flag set by their own parent.
  if (slot.bin) slot.bin->owned = owned;
  if (slot.dict) slot.dict->owned = owned;
  if (slot.list) slot.list->owned = owned;
}

// A wrapper obtained earlier can keep a child alive after its parent is gone. Clearing the flag
// here lets that child report itself as unowned and be moved into another container later.
DictData::~DictData() {
  for (auto& it : items) SetOwned(it.second, false);
}
ListData::~ListData() {
  for (auto& it : items) SetOwned(it, false);
}

bool IsEmptyContainer(const Slot& s) {
  return (s.type == VTYPE_DICTIONARY && s.dict && s.dict->items.empty()) ||
         (s.type == VTYPE_LIST && s.list && s.list->items.empty());
}

std::shared_ptr<DictData> CopyDict(const DictData& src, bool exclude_empty);
std::shared_ptr<ListData> CopyList(const ListData& src);

// The new data starts unowned; whoever stores the slot has to mark it. The exclude_empty choice
// reaches nested dictionaries but stops at lists, because CopyList takes no such option: with
// {"a": [{"b": {}}]} the inner "b" survives.
Slot DeepCopy(const Slot& src, bool exclude_empty = false) {
  Slot out;
  out.type = src.type;
  out.b = src.b;
  out.i = src.i;
  out.d = src.d;
  out.s = src.s;
  if (src.bin) {
    out.bin = std::make_shared<BinaryData>();
    out.bin->bytes = src.bin->bytes;
  }
  if (src.dict) out.dict = CopyDict(*src.dict, exclude_empty);
  if (src.list) out.list = CopyList(*src.list);
  return out;
}

std::shared_ptr<DictData> CopyDict(const DictData& src, bool exclude_empty) {
  auto out = std::make_shared<DictData>();
  for (const auto& it : src.items) {
    // Skips children that are empty already, which saves copying them. The second test below
    // catches those that become empty by the copy: in {"a": {"b": {}}} "b" is dropped here, the
    // copy of "a" then has no items and is dropped too, and the result is {}.
    if (exclude_empty && IsEmptyContainer(it.second)) continue;
    Slot copy = DeepCopy(it.second, exclude_empty);
    if (exclude_empty && IsEmptyContainer(copy)) continue;
    SetOwned(copy, true);
    out->items.emplace(it.first, std::move(copy));
  }
  return out;
}

std::shared_ptr<ListData> CopyList(const ListData& src) {
  auto out = std::make_shared<ListData>();
  out->items.reserve(src.items.size());
  for (const auto& it : src.items) {
    // Items are copied without dropping empty ones, so each keeps its index.
    Slot copy = DeepCopy(it);
    SetOwned(copy, true);
    out->items.push_back(std::move(copy));
  }
  return out;
}

bool SlotsEqual(const Slot& a, const Slot& b);

// Identical data is equal at once, without a walk. Otherwise equal sizes are checked first, so
// that the loop can advance both iterators while testing only one for the end.
bool DictsEqual(const DictData& a, const DictData& b) {
  if (&a == &b) return true;
  if (a.items.size() != b.items.size()) return false;
  auto ia = a.items.begin();
  auto ib = b.items.begin();
  for (; ia != a.items.end(); ++ia, ++ib) {
    if (ia->first != ib->first || !SlotsEqual(ia->second, ib->second)) return false;
  }
  return true;
}

bool ListsEqual(const ListData& a, const ListData& b) {
  if (&a == &b) return true;
  if (a.items.size() != b.items.size()) return false;
  for (size_t k = 0; k < a.items.size(); ++k) {
    if (!SlotsEqual(a.items[k], b.items[k])) return false;
  }
  return true;
}

bool SlotsEqual(const Slot& a, const Slot& b) {
  // There is no conversion between number types: INT 1 and DOUBLE 1.0 differ here, although
  // GetDouble reads 1.0 from both.
  if (a.type != b.type) return false;
  switch (a.type) {
    case VTYPE_INVALID:
    case VTYPE_NULL:
      return true;
    case VTYPE_BOOL:
      return a.b == b.b;
    case VTYPE_INT:
      return a.i == b.i;
    case VTYPE_DOUBLE:
      // Plain floating-point comparison, so a NaN differs from itself. A dictionary or list
      // holding one still equals itself, because the identity test comes before any item is
      // compared.
      return a.d == b.d;
    case VTYPE_STRING:
      return a.s == b.s;
    case VTYPE_BINARY:
      return a.bin->bytes == b.bin->bytes;
    case VTYPE_DICTIONARY:
      return DictsEqual(*a.dict, *b.dict);
    case VTYPE_LIST:
      return ListsEqual(*a.list, *b.list);
  }
  return false;
}

// Getter rules: wrong type gives 0/false/""/null; an INT reads as a double too.
bool SlotBool(const Slot* s) { return s && s->type == VTYPE_BOOL ? s->b : false; }
int SlotInt(const Slot* s) { return s && s->type == VTYPE_INT ? s->i : 0; }
// Widening from INT is the only conversion a getter makes. The reverse does not hold: SlotInt on a
// DOUBLE slot gives 0.
double SlotDouble(const Slot* s) {
  if (!s) return 0;
  if (s->type == VTYPE_DOUBLE) return s->d;
  if (s->type == VTYPE_INT) return static_cast<double>(s->i);
  return 0;
}
CefString SlotString(const Slot* s) {
  return s && s->type == VTYPE_STRING ? CefString(s->s) : CefString();
}
// Tells a missing entry from a stored null: no slot gives VTYPE_INVALID, a slot holding null gives
// VTYPE_NULL.
cef_value_type_t SlotType(const Slot* s) { return s ? s->type : VTYPE_INVALID; }

Slot MakeNull() { return Slot(); }
Slot MakeBool(bool v) {
  Slot s;
  s.type = VTYPE_BOOL;
  s.b = v;
  return s;
}
Slot MakeInt(int v) {
  Slot s;
  s.type = VTYPE_INT;
  s.i = v;
  return s;
}
Slot MakeDouble(double v) {
  Slot s;
  s.type = VTYPE_DOUBLE;
  s.d = v;
  return s;
}
Slot MakeString(const CefString& v) {
  Slot s;
  s.type = VTYPE_STRING;
  s.s = v.ToString16();
  return s;
}

class CefBinaryValueImpl;
class CefDictionaryValueImpl;
class CefListValueImpl;
class CefValueImpl;

// Deep copies of the argument of a Set* call (null gives a null slot).
// |into| is the data of the container that receives the value.
Slot SlotFromBinary(CefRefPtr<CefBinaryValue> value);
// The last two arguments serve the cycle check in CanMove. A caller that is not itself a
// dictionary or list passes nullptr and false.
Slot SlotFromDictionary(CefRefPtr<CefDictionaryValue> value, const void* into, bool into_owned);
Slot SlotFromList(CefRefPtr<CefListValue> value, const void* into, bool into_owned);
Slot SlotFromValue(CefRefPtr<CefValue> value);

CefRefPtr<CefBinaryValue> WrapBinary(const Slot* s);
CefRefPtr<CefDictionaryValue> WrapDictionary(const Slot* s, bool read_only);
CefRefPtr<CefListValue> WrapList(const Slot* s, bool read_only);
CefRefPtr<CefValue> WrapValue(const Slot* s, bool read_only);

// Has no read-only state because none of its methods changes the bytes. Wrappers made by
// WrapBinary share the container's BinaryData, while Copy gives separate, unowned data.
class CefBinaryValueImpl : public CefBinaryValue {
 public:
  explicit CefBinaryValueImpl(std::shared_ptr<BinaryData> data) : data_(std::move(data)) {}
  const std::shared_ptr<BinaryData>& data() const { return data_; }

  bool IsValid() override { return true; }
  bool IsOwned() override { return data_->owned; }
  bool IsSame(CefRefPtr<CefBinaryValue> that) override {
    if (!that) return false;
    VALUES_LOCK;
    // Compares identity of the data, not of the wrapper: two GetBinary calls for one key give
    // different objects that are the same here. The cast is unchecked, so the argument has to be
    // an instance of this implementation class; the other classes assume the same.
    return static_cast<CefBinaryValueImpl*>(that.get())->data_ == data_;
  }
  bool IsEqual(CefRefPtr<CefBinaryValue> that) override {
    if (!that) return false;
    VALUES_LOCK;
    return static_cast<CefBinaryValueImpl*>(that.get())->data_->bytes == data_->bytes;
  }
  CefRefPtr<CefBinaryValue> Copy() override {
    VALUES_LOCK;
    auto d = std::make_shared<BinaryData>();
    d->bytes = data_->bytes;
    return new CefBinaryValueImpl(d);
  }
  size_t GetSize() override {
    VALUES_LOCK;
    return data_->bytes.size();
  }
  size_t GetData(void* buffer, size_t buffer_size, size_t data_offset) override {
    VALUES_LOCK;
    const size_t size = data_->bytes.size();
    // Testing the offset first keeps the unsigned subtraction below from wrapping. With 10 bytes,
    // offset 8 and a buffer of 4, the copy is min(4, 2) = 2 bytes; offset 10 gives 0.
    if (!buffer || buffer_size == 0 || data_offset >= size) return 0;
    const size_t n = std::min(buffer_size, size - data_offset);
    memcpy(buffer, data_->bytes.data() + data_offset, n);
    return n;
  }
  const void* GetRawData() override {
    VALUES_LOCK;
    // The lock ends with this call, but the pointer stays usable while something still holds the
    // data, since the bytes are not modified once the value is built. For an empty binary it must
    // not be dereferenced.
    return data_->bytes.data();
  }

 private:
  std::shared_ptr<BinaryData> data_;
  IMPLEMENT_REFCOUNTING(CefBinaryValueImpl);
};

// Being read-only belongs to the wrapper, not to the data. Another, writable wrapper of the same
// DictData can still change it, and a read-only one then shows the change. The flag is handed to
// nested values by the getters, so a read-only view cannot be used to reach a writable child.
class CefDictionaryValueImpl : public CefDictionaryValue {
 public:
  CefDictionaryValueImpl(std::shared_ptr<DictData> data, bool read_only)
      : data_(std::move(data)), read_only_(read_only) {}
  const std::shared_ptr<DictData>& data() const { return data_; }

  bool IsValid() override { return true; }
  bool IsOwned() override { return data_->owned; }
  bool IsReadOnly() override { return read_only_; }
  bool IsSame(CefRefPtr<CefDictionaryValue> that) override {
    if (!that) return false;
    VALUES_LOCK;
    return static_cast<CefDictionaryValueImpl*>(that.get())->data_ == data_;
  }
  bool IsEqual(CefRefPtr<CefDictionaryValue> that) override {
    if (!that) return false;
    VALUES_LOCK;
    return DictsEqual(*data_, *static_cast<CefDictionaryValueImpl*>(that.get())->data_);
  }
  CefRefPtr<CefDictionaryValue> Copy(bool exclude_empty_children) override {
    VALUES_LOCK;
    return new CefDictionaryValueImpl(CopyDict(*data_, exclude_empty_children), false);
  }
  size_t GetSize() override {
    VALUES_LOCK;
    return data_->items.size();
  }
  bool Clear() override {
    VALUES_LOCK;
    if (read_only_) return false;
    // Flags must be cleared before the slots go, as wrappers held elsewhere may outlive the
    // removal. The same order is kept in Remove and in the list's SetSize.
    for (auto& it : data_->items) SetOwned(it.second, false);
    data_->items.clear();
    return true;
  }
  bool HasKey(const CefString& key) override {
    VALUES_LOCK;
    return data_->items.count(key.ToString()) != 0;
  }
  bool GetKeys(KeyList& keys) override {
    VALUES_LOCK;
    keys.clear();
    for (const auto& it : data_->items) keys.push_back(CefString(it.first));
    return true;
  }
  bool Remove(const CefString& key) override {
    VALUES_LOCK;
    if (read_only_) return false;
    auto it = data_->items.find(key.ToString());
    if (it == data_->items.end()) return false;
    SetOwned(it->second, false);
    data_->items.erase(it);
    return true;
  }

  CefValueType GetType(const CefString& key) override {
    VALUES_LOCK;
    return SlotType(Find(key));
  }
  CefRefPtr<CefValue> GetValue(const CefString& key) override {
    VALUES_LOCK;
    return WrapValue(Find(key), read_only_);
  }
  bool GetBool(const CefString& key) override {
    VALUES_LOCK;
    return SlotBool(Find(key));
  }
  int GetInt(const CefString& key) override {
    VALUES_LOCK;
    return SlotInt(Find(key));
  }
  double GetDouble(const CefString& key) override {
    VALUES_LOCK;
    return SlotDouble(Find(key));
  }
  CefString GetString(const CefString& key) override {
    VALUES_LOCK;
    return SlotString(Find(key));
  }
  CefRefPtr<CefBinaryValue> GetBinary(const CefString& key) override {
    VALUES_LOCK;
    return WrapBinary(Find(key));
  }
  CefRefPtr<CefDictionaryValue> GetDictionary(const CefString& key) override {
    VALUES_LOCK;
    return WrapDictionary(Find(key), read_only_);
  }
  CefRefPtr<CefListValue> GetList(const CefString& key) override {
    VALUES_LOCK;
    return WrapList(Find(key), read_only_);
  }

  bool SetValue(const CefString& key, CefRefPtr<CefValue> value) override {
    VALUES_LOCK;
    if (read_only_) return false;
    // A CefValue is copied in every case, so storing one that refers to this very dictionary takes
    // a snapshot and forms no cycle.
    return Store(key, SlotFromValue(value));
  }
  // Stores an entry that holds null; it does not remove the key. HasKey stays true afterwards and
  // GetSize counts it.
  bool SetNull(const CefString& key) override { return StoreLocked(key, MakeNull()); }
  bool SetBool(const CefString& key, bool value) override {
    return StoreLocked(key, MakeBool(value));
  }
  bool SetInt(const CefString& key, int value) override { return StoreLocked(key, MakeInt(value)); }
  bool SetDouble(const CefString& key, double value) override {
    return StoreLocked(key, MakeDouble(value));
  }
  bool SetString(const CefString& key, const CefString& value) override {
    return StoreLocked(key, MakeString(value));
  }
  bool SetBinary(const CefString& key, CefRefPtr<CefBinaryValue> value) override {
    VALUES_LOCK;
    if (read_only_) return false;
    return Store(key, SlotFromBinary(value));
  }
  bool SetDictionary(const CefString& key, CefRefPtr<CefDictionaryValue> value) override {
    VALUES_LOCK;
    if (read_only_) return false;
    // The std::move matters: without it this parameter would be a second reference beside the one
    // in SlotFromDictionary, HasOneRef would fail, and each call would make a deep copy. A caller
    // gets the move only by giving up its own reference as well.
    return Store(key, SlotFromDictionary(std::move(value), data_.get(), data_->owned));
  }
  bool SetList(const CefString& key, CefRefPtr<CefListValue> value) override {
    VALUES_LOCK;
    if (read_only_) return false;
    return Store(key, SlotFromList(std::move(value), data_.get(), data_->owned));
  }

 private:
  // The pointer goes into the map and is good only until that entry is removed, so it is used up
  // before the lock is released. Null means that the key is absent, which the Slot* and Wrap*
  // helpers accept.
  const Slot* Find(const CefString& key) const {
    auto it = data_->items.find(key.ToString());
    return it == data_->items.end() ? nullptr : &it->second;
  }
  bool StoreLocked(const CefString& key, Slot slot) {
    VALUES_LOCK;
    if (read_only_) return false;
    return Store(key, std::move(slot));
  }
  bool Store(const CefString& key, Slot slot) {
    SetOwned(slot, true);
    // Creates a null slot when the key is new. For an existing key the old data must be marked
    // unowned before the assignment drops it, because a wrapper may still hold it. Old and new
    // data cannot be the same object, since CanMove refuses data that is already held.
    Slot& target = data_->items[key.ToString()];
    SetOwned(target, false);
    target = std::move(slot);
    return true;
  }

  std::shared_ptr<DictData> data_;
  const bool read_only_;
  IMPLEMENT_REFCOUNTING(CefDictionaryValueImpl);
};

class CefListValueImpl : public CefListValue {
 public:
  CefListValueImpl(std::shared_ptr<ListData> data, bool read_only)
      : data_(std::move(data)), read_only_(read_only) {}
  const std::shared_ptr<ListData>& data() const { return data_; }

  bool IsValid() override { return true; }
  bool IsOwned() override { return data_->owned; }
  bool IsReadOnly() override { return read_only_; }
  bool IsSame(CefRefPtr<CefListValue> that) override {
    if (!that) return false;
    VALUES_LOCK;
    return static_cast<CefListValueImpl*>(that.get())->data_ == data_;
  }
  bool IsEqual(CefRefPtr<CefListValue> that) override {
    if (!that) return false;
    VALUES_LOCK;
    return ListsEqual(*data_, *static_cast<CefListValueImpl*>(that.get())->data_);
  }
  CefRefPtr<CefListValue> Copy() override {
    VALUES_LOCK;
    return new CefListValueImpl(CopyList(*data_), false);
  }
  // Growing skips the loop and appends null slots. Shrinking from 5 to 2 releases the flags of
  // items 2, 3 and 4 before the resize destroys their slots.
  bool SetSize(size_t size) override {
    VALUES_LOCK;
    if (read_only_) return false;
    for (size_t k = size; k < data_->items.size(); ++k) SetOwned(data_->items[k], false);
    data_->items.resize(size);
    return true;
  }
  size_t GetSize() override {
    VALUES_LOCK;
    return data_->items.size();
  }
  bool Clear() override { return SetSize(0); }
  bool Remove(size_t index) override {
    VALUES_LOCK;
    if (read_only_ || index >= data_->items.size()) return false;
    SetOwned(data_->items[index], false);
    // Later items move down by one, so indexes a caller remembered past this point now name other
    // items.
    data_->items.erase(data_->items.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
  }

  CefValueType GetType(size_t index) override {
    VALUES_LOCK;
    return SlotType(At(index));
  }
  CefRefPtr<CefValue> GetValue(size_t index) override {
    VALUES_LOCK;
    return WrapValue(At(index), read_only_);
  }
  bool GetBool(size_t index) override {
    VALUES_LOCK;
    return SlotBool(At(index));
  }
  int GetInt(size_t index) override {
    VALUES_LOCK;
    return SlotInt(At(index));
  }
  double GetDouble(size_t index) override {
    VALUES_LOCK;
    return SlotDouble(At(index));
  }
  CefString GetString(size_t index) override {
    VALUES_LOCK;
    return SlotString(At(index));
  }
  CefRefPtr<CefBinaryValue> GetBinary(size_t index) override {
    VALUES_LOCK;
    return WrapBinary(At(index));
  }
  CefRefPtr<CefDictionaryValue> GetDictionary(size_t index) override {
    VALUES_LOCK;
    return WrapDictionary(At(index), read_only_);
  }
  CefRefPtr<CefListValue> GetList(size_t index) override {
    VALUES_LOCK;
    return WrapList(At(index), read_only_);
  }

  bool SetValue(size_t index, CefRefPtr<CefValue> value) override {
    VALUES_LOCK;
    if (read_only_) return false;
    return Store(index, SlotFromValue(value));
  }
  bool SetNull(size_t index) override { return StoreLocked(index, MakeNull()); }
  bool SetBool(size_t index, bool value) override { return StoreLocked(index, MakeBool(value)); }
  bool SetInt(size_t index, int value) override { return StoreLocked(index, MakeInt(value)); }
  bool SetDouble(size_t index, double value) override {
    return StoreLocked(index, MakeDouble(value));
  }
  bool SetString(size_t index, const CefString& value) override {
    return StoreLocked(index, MakeString(value));
  }
  bool SetBinary(size_t index, CefRefPtr<CefBinaryValue> value) override {
    VALUES_LOCK;
    if (read_only_) return false;
    return Store(index, SlotFromBinary(value));
  }
  bool SetDictionary(size_t index, CefRefPtr<CefDictionaryValue> value) override {
    VALUES_LOCK;
    if (read_only_) return false;
    return Store(index, SlotFromDictionary(std::move(value), data_.get(), data_->owned));
  }
  bool SetList(size_t index, CefRefPtr<CefListValue> value) override {
    VALUES_LOCK;
    if (read_only_) return false;
    return Store(index, SlotFromList(std::move(value), data_.get(), data_->owned));
  }

 private:
  // Past the end gives null, so getters return their default instead of failing. The pointer must
  // not be kept across a change to the list, as a resize can move all slots.
  const Slot* At(size_t index) const {
    return index < data_->items.size() ? &data_->items[index] : nullptr;
  }
  bool StoreLocked(size_t index, Slot slot) {
    VALUES_LOCK;
    if (read_only_) return false;
    return Store(index, std::move(slot));
  }
  bool Store(size_t index, Slot slot) {
    // Writing past the end is allowed: with 2 items, a store at index 5 resizes to 6 and leaves 2,
    // 3 and 4 null. This has to come before the slot is indexed below.
    if (index >= data_->items.size()) data_->items.resize(index + 1);  // pads with nulls
    SetOwned(slot, true);
    SetOwned(data_->items[index], false);
    data_->items[index] = std::move(slot);
    return true;
  }

  std::shared_ptr<ListData> data_;
  const bool read_only_;
  IMPLEMENT_REFCOUNTING(CefListValueImpl);
};

// Either a view of someone else's slot or the holder of its own. A Set* on a view replaces only
// the slot in this object and leaves the container's entry as it was; a change made through
// GetDictionary or GetList does reach the container, because that data is shared.
class CefValueImpl : public CefValue {
 public:
  CefValueImpl() = default;
  // A view of |slot| taken out of a container: simple data copied, complex data shared.
  CefValueImpl(const Slot& slot, bool read_only, bool from_container)
      : slot_(slot), read_only_(read_only), from_container_(from_container) {}
  ~CefValueImpl() override {
    // A view must leave the flag alone, because the container it came from still holds the data.
    // Only data taken in through Replace is released here.
    if (owns_payload_) SetOwned(slot_, false);
  }
  const Slot& slot() const { return slot_; }

  bool IsValid() override { return true; }
  bool IsOwned() override { return from_container_; }
  bool IsReadOnly() override { return read_only_; }
  bool IsSame(CefRefPtr<CefValue> that) override {
    if (!that) return false;
    if (that.get() == this) return true;
    VALUES_LOCK;
    const Slot& o = static_cast<CefValueImpl*>(that.get())->slot_;
    if (o.type != slot_.type) return false;
    switch (slot_.type) {
      case VTYPE_BINARY:
        return o.bin == slot_.bin;
      case VTYPE_DICTIONARY:
        return o.dict == slot_.dict;
      case VTYPE_LIST:
        return o.list == slot_.list;
      default:
        // Simple data is copied into each value, so there is no shared storage to compare; two
        // such values are the same only if they are one object, which was tested above.
        return false;
    }
  }
  bool IsEqual(CefRefPtr<CefValue> that) override {
    if (!that) return false;
    VALUES_LOCK;
    return SlotsEqual(slot_, static_cast<CefValueImpl*>(that.get())->slot_);
  }
  CefRefPtr<CefValue> Copy() override {
    VALUES_LOCK;
    CefRefPtr<CefValueImpl> v = new CefValueImpl();
    // Goes through Replace so that the copied data is marked as held by the new value. The result
    // is writable even when this value is read-only.
    v->Replace(DeepCopy(slot_));
    return v;
  }

  CefValueType GetType() override {
    VALUES_LOCK;
    return slot_.type;
  }
  bool GetBool() override {
    VALUES_LOCK;
    return SlotBool(&slot_);
  }
  int GetInt() override {
    VALUES_LOCK;
    return SlotInt(&slot_);
  }
  double GetDouble() override {
    VALUES_LOCK;
    return SlotDouble(&slot_);
  }
  CefString GetString() override {
    VALUES_LOCK;
    return SlotString(&slot_);
  }
  CefRefPtr<CefBinaryValue> GetBinary() override {
    VALUES_LOCK;
    return WrapBinary(&slot_);
  }
  CefRefPtr<CefDictionaryValue> GetDictionary() override {
    VALUES_LOCK;
    return WrapDictionary(&slot_, read_only_);
  }
  CefRefPtr<CefListValue> GetList() override {
    VALUES_LOCK;
    return WrapList(&slot_, read_only_);
  }

  bool SetNull() override { return Set(MakeNull()); }
  bool SetBool(bool value) override { return Set(MakeBool(value)); }
  bool SetInt(int value) override { return Set(MakeInt(value)); }
  bool SetDouble(double value) override { return Set(MakeDouble(value)); }
  bool SetString(const CefString& value) override { return Set(MakeString(value)); }
  bool SetBinary(CefRefPtr<CefBinaryValue> value) override {
    VALUES_LOCK;
    if (read_only_) return false;
    Replace(SlotFromBinary(value));
    return true;
  }
  bool SetDictionary(CefRefPtr<CefDictionaryValue> value) override {
    VALUES_LOCK;
    if (read_only_) return false;
    // A CefValue is not a node that could lie inside the dictionary, so no cycle walk is needed.
    // Passing back this value's own dictionary still copies it, because its data is marked as
    // owned.
    Replace(SlotFromDictionary(std::move(value), nullptr, false));
    return true;
  }
  bool SetList(CefRefPtr<CefListValue> value) override {
    VALUES_LOCK;
    if (read_only_) return false;
    Replace(SlotFromList(std::move(value), nullptr, false));
    return true;
  }

  // Takes |slot| (freshly made or deep-copied) as this value's own data.
  void Replace(Slot slot) {
    // Runs before the assignment, while the old data is still reachable through slot_. For a view
    // it is skipped, since the flag belongs to the container.
    if (owns_payload_) SetOwned(slot_, false);
    slot_ = std::move(slot);
    // From here on this value is responsible for the flag of its new data. Simple data has no
    // flag, so the destructor then has nothing to release.
    owns_payload_ = slot_.bin || slot_.dict || slot_.list;
    SetOwned(slot_, true);
  }

 private:
  bool Set(Slot slot) {
    VALUES_LOCK;
    if (read_only_) return false;
    Replace(std::move(slot));
    return true;
  }

  Slot slot_;
  bool read_only_ = false;
  bool from_container_ = false;
  bool owns_payload_ = false;
  IMPLEMENT_REFCOUNTING(CefValueImpl);
};

Slot SlotFromBinary(CefRefPtr<CefBinaryValue> value) {
  if (!value) return MakeNull();
  Slot s;
  s.type = VTYPE_BINARY;
  s.bin = std::make_shared<BinaryData>();
  s.bin->bytes = static_cast<CefBinaryValueImpl*>(value.get())->data()->bytes;
  return s;
}
// True when |target| is the data of |root| or of a container inside it. Walks with a stack of
// its own: values decoded from a peer may nest deeply.
bool Holds(const Slot& root, const void* target) {
  // The raw pointers stay good during the walk because nothing is modified meanwhile; the caller
  // holds the lock.
  std::vector<const Slot*> pending{&root};
  while (!pending.empty()) {
    const Slot* slot = pending.back();
    pending.pop_back();
    if (slot->dict) {
      if (slot->dict.get() == target) return true;
      // Only dictionaries and lists can contain the target, so other items are not pushed.
      for (const auto& it : slot->dict->items)
        if (it.second.dict || it.second.list) pending.push_back(&it.second);
    }
    if (slot->list) {
      if (slot->list.get() == target) return true;
      for (const auto& it : slot->list->items)
        if (it.dict || it.list) pending.push_back(&it);
    }
  }
  return false;
}

// A value may move into a container instead of being copied when no one could notice: the
// caller gave up its reference (the one left is the argument's), no other value shares the
// data, no container holds it, and the move makes no container part of itself. A container
// that is not held anywhere cannot lie inside the value, so the walk is needed only for a
// held one.
template <typename Data>
bool CanMove(const CefBaseRefCounted& wrapper, const std::shared_ptr<Data>& data,
             const void* into, bool into_owned) {
  // Here data must be a reference to the wrapper's own pointer. A local copy of it would raise
  // use_count to 2 and rule out each move.
  if (!wrapper.HasOneRef() || data.use_count() != 1 || data->owned || data.get() == into)
    return false;
  if (!into_owned) return true;
  Slot probe;
  if constexpr (std::is_same_v<Data, DictData>) probe.dict = data;
  else probe.list = data;
  // Suppose A contains B, and A's last reference is passed to B.SetDictionary. A is unshared and
  // unowned, but B is held, so the walk from A finds B and the answer is false: B receives a copy
  // of A. Moving it would make A and B hold each other, so they would never be freed and a
  // recursive copy would not end.
  return !Holds(probe, into);
}

Slot SlotFromDictionary(CefRefPtr<CefDictionaryValue> value, const void* into, bool into_owned) {
  if (!value) return MakeNull();
  Slot s;
  s.type = VTYPE_DICTIONARY;
  const std::shared_ptr<DictData>& data = static_cast<CefDictionaryValueImpl*>(value.get())->data();
  // After a move both the wrapper and the slot point to the data, until the wrapper dies with the
  // argument. The copy keeps empty children, so both ways store the same content.
  s.dict = CanMove(*value, data, into, into_owned) ? data : CopyDict(*data, false);
  return s;
}
Slot SlotFromList(CefRefPtr<CefListValue> value, const void* into, bool into_owned) {
  if (!value) return MakeNull();
  Slot s;
  s.type = VTYPE_LIST;
  const std::shared_ptr<ListData>& data = static_cast<CefListValueImpl*>(value.get())->data();
  s.list = CanMove(*value, data, into, into_owned) ? data : CopyList(*data);
  return s;
}
Slot SlotFromValue(CefRefPtr<CefValue> value) {
  if (!value) return MakeNull();
  // Needs no move check, as the copy shares nothing with the value it came from.
  return DeepCopy(static_cast<CefValueImpl*>(value.get())->slot());
}

CefRefPtr<CefBinaryValue> WrapBinary(const Slot* s) {
  if (!s || s->type != VTYPE_BINARY) return nullptr;
  return new CefBinaryValueImpl(s->bin);
}
CefRefPtr<CefDictionaryValue> WrapDictionary(const Slot* s, bool read_only) {
  if (!s || s->type != VTYPE_DICTIONARY) return nullptr;
  return new CefDictionaryValueImpl(s->dict, read_only);
}
CefRefPtr<CefListValue> WrapList(const Slot* s, bool read_only) {
  if (!s || s->type != VTYPE_LIST) return nullptr;
  return new CefListValueImpl(s->list, read_only);
}
CefRefPtr<CefValue> WrapValue(const Slot* s, bool read_only) {
  // A missing entry gives a null pointer, while a stored null gives a CefValue of type VTYPE_NULL.
  if (!s) return nullptr;
  return new CefValueImpl(*s, read_only, true);
}

}  // namespace

// Starts as a writable null value that belongs to no container.
CefRefPtr<CefValue> CefValue::Create() { return new CefValueImpl(); }

CefRefPtr<CefBinaryValue> CefBinaryValue::Create(const void* data, size_t data_size) {
  auto d = std::make_shared<BinaryData>();
  // A null pointer or a zero size yields an empty binary, not a null result.
  if (data && data_size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    d->bytes.assign(p, p + data_size);
  }
  return new CefBinaryValueImpl(d);
}

CefRefPtr<CefDictionaryValue> CefDictionaryValue::Create() {
  return new CefDictionaryValueImpl(std::make_shared<DictData>(), false);
}

CefRefPtr<CefListValue> CefListValue::Create() {
  return new CefListValueImpl(std::make_shared<ListData>(), false);
}

namespace cefengine {

CefRefPtr<CefListValue> MakeReadOnly(CefRefPtr<CefListValue> value) {
  if (!value) return nullptr;
  VALUES_LOCK;
  // Copies nothing: the new wrapper shares the list, so later changes through the original show up
  // in it. The original stays writable.
  return new CefListValueImpl(static_cast<CefListValueImpl*>(value.get())->data(), true);
}

CefRefPtr<CefDictionaryValue> MakeReadOnly(CefRefPtr<CefDictionaryValue> value) {
  if (!value) return nullptr;
  VALUES_LOCK;
  return new CefDictionaryValueImpl(static_cast<CefDictionaryValueImpl*>(value.get())->data(),
                                    true);
}

CefRefPtr<CefValue> MakeReadOnly(CefRefPtr<CefValue> value) {
  if (!value) return nullptr;
  VALUES_LOCK;
  // The slot itself is copied, so a later Set* on the original is not seen here, while changes
  // inside a shared dictionary or list are. The new object does not own the data, so its
  // destruction leaves the original's flag in place.
  return new CefValueImpl(static_cast<CefValueImpl*>(value.get())->slot(), true, false);
}

}  // namespace cefengine
