#include "shared/game/AssetIndex.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "shared/game/DescriptionKeys.h"
#include "shared/game/LaunchErrors.h"
#include "shared/game/PlainAssetIndex.h"
#include "shared/io/AsciiText.h"
#include "shared/io/RegularFileReader.h"
#include "shared/io/Settings.h"
#include "shared/io/Sha1Digest.h"

namespace {

constexpr uint64_t kDefaultIndexSize = 90000;
constexpr uint64_t kDefaultAssetsSize = 100000000;
constexpr size_t kHashLength = 40;
// Far above any real index; the whole text and its value tree are held in memory.
constexpr uint64_t kMaxIndexFileSize = 1024ull * 1024 * 1024;

bool IsHash(const std::string& text) {
  return text.size() == kHashLength &&
         std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

LaunchError Corrupt(const boost::filesystem::path& file, const std::string& details) {
  return LaunchError(LaunchErrors::CORRUPT_ASSET_INDEX).WithFile(file).WithDetails(details);
}

// The objects met so far, by their hashes: open addressing over views into the objects' own
// hashes, which live as long as the table. Sized once for every name of the index, an upper
// bound of the objects; a node per object was most of the cost of reading a large index.
class ObjectsByHash {
 public:
  struct Slot {
    std::string_view hash;
    AssetObject* object = nullptr;
  };

  explicit ObjectsByHash(size_t names) {
    size_t capacity = 16;
    while (capacity < 2 * names) capacity *= 2;
    slots_.resize(capacity);
  }

  // The slot of the object filed under |hash|, or the empty one to file it in.
  Slot& Find(std::string_view hash) {
    const size_t mask = slots_.size() - 1;
    for (size_t at = std::hash<std::string_view>()(hash) & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (!slot.object || slot.hash == hash) return slot;
    }
  }

 private:
  std::vector<Slot> slots_;
};

// Files a name under its object: the one already known for the hash, or a new one.
void AddName(std::string name, std::string_view givenHash, int32_t size, ObjectsByHash& byHash,
             std::vector<std::shared_ptr<AssetObject>>& objects) {
  // Stored digests are compared with what SHA1 computes: lower case. The hash is ASCII
  // (checked before); the locale's lower case costs more than everything else done here.
  std::string hash = ToLowerAscii(std::string(givenHash));
  ObjectsByHash::Slot& slot = byHash.Find(hash);
  if (slot.object) {
    slot.object->names.push_back(std::move(name));
    return;
  }
  auto object =
      std::make_shared<AssetObject>(std::move(hash), std::move(name), static_cast<uint64_t>(size));
  slot = {object->hash, object.get()};
  objects.push_back(std::move(object));
}

}  // namespace

AssetIndex::AssetIndex(std::string id,
                       boost::optional<uint64_t> size,
                       boost::optional<uint64_t> totalSize,
                       boost::optional<std::string> sha1,
                       boost::optional<std::string> url,
                       boost::optional<bool> isVirtual)
    : id(std::move(id)),
      size(size),
      totalSize(totalSize),
      sha1(std::move(sha1)),
      url(std::move(url)),
      isVirtual(isVirtual.value_or(false)) {}

std::shared_ptr<AssetIndex> AssetIndex::Create(const std::string& id,
                                               CefRefPtr<CefDictionaryValue> dictionary) {
  if (!dictionary)
    return std::make_shared<AssetIndex>(id, boost::none, boost::none, boost::none, boost::none,
                                        boost::none);
  boost::optional<std::string> sha1 = OptionalStringKey(dictionary, "sha1");
  if (sha1) {
    if (!NormalizeSha1Digest(*sha1))
      LOG(WARNING) << "Hash \"" << *sha1 << "\" of asset index " << id
                   << " isn't a SHA1 hash: no file can pass its check";
    sha1 = ExpectedSha1Digest(*sha1);
  }
  const bool isVirtual = dictionary->HasKey("virtual") && dictionary->GetBool("virtual");
  return std::make_shared<AssetIndex>(id, OptionalSizeKey(dictionary, "size"),
                                      OptionalSizeKey(dictionary, "totalSize"), sha1,
                                      OptionalStringKey(dictionary, "url"), isVirtual);
}

std::string AssetIndex::GetURL() const {
  if (url)
    return *url;
  return Settings::assetIndexBaseUrl() + id + ".json";
}

boost::filesystem::path AssetIndex::GetFile() const {
  return boost::filesystem::path("indexes/" + id + ".json");
}

uint64_t AssetIndex::GetIndexSize() const {
  return size.value_or(kDefaultIndexSize);
}

uint64_t AssetIndex::GetAssetsSize() const {
  return totalSize.value_or(kDefaultAssetsSize);
}

boost::optional<LaunchError> AssetIndex::Parse(const boost::filesystem::path& assetsFolder) {
  const boost::filesystem::path path = assetsFolder / GetFile();
  // Only a regular file: a FIFO put in its place would block the preparation for ever.
  std::string text;
  std::string failure;
  if (!RegularFileReader(true, kMaxIndexFileSize).Read(path, text, failure))
    return LaunchError(LaunchErrors::CANT_READ_ASSET_INDEX).WithFile(path);

  PlainAssetIndex plain;
  if (plain.Read(text)) {
    if (plain.GetVirtual()) isVirtual = *plain.GetVirtual();
    ObjectsByHash byHash(plain.GetEntries().size());
    for (const PlainAssetIndex::Entry& entry : plain.GetEntries()) {
      AddName(std::string(entry.name), entry.hash, entry.size, byHash, objects);
    }
    return boost::none;
  }

  // The bytes go to the parser as they are: replacing invalid UTF-8 could make two different
  // names one.
  cef_json_parser_error_t parseError = JSON_NO_ERROR;
  CefString parseMessage;
  CefRefPtr<CefValue> root = CefParseJSONAndReturnError(text.data(), text.size(), JSON_PARSER_RFC,
                                                        parseError, parseMessage);
  if (!root) {
    return Corrupt(path, "Error " + std::to_string(static_cast<int>(parseError)) + ": " +
                             parseMessage.ToString());
  }

  CefRefPtr<CefDictionaryValue> index =
      root->GetType() == VTYPE_DICTIONARY ? root->GetDictionary() : nullptr;
  if (!index || !index->HasKey("objects") || index->GetType("objects") != VTYPE_DICTIONARY)
    return Corrupt(path, "Missing or invalid 'objects' key");
  CefRefPtr<CefDictionaryValue> entries = index->GetDictionary("objects");
  CefDictionaryValue::KeyList names;
  entries->GetKeys(names);

  if (index->HasKey("virtual")) {
    if (index->GetType("virtual") != VTYPE_BOOL)
      return Corrupt(path, "Invalid 'virtual' key");
    isVirtual = index->GetBool("virtual");
  }

  ObjectsByHash byHash(names.size());
  for (const CefString& key : names) {
    const std::string name = key.ToString();
    if (entries->GetType(key) != VTYPE_DICTIONARY)
      return Corrupt(path, "Invalid 'objects'->'" + name + "' type");
    CefRefPtr<CefDictionaryValue> entry = entries->GetDictionary(key);
    if (entry->GetType("hash") != VTYPE_STRING || !IsHash(entry->GetString("hash").ToString()))
      return Corrupt(path, "Missing or invalid 'objects'->'" + name + "'->'hash' key");
    // A negative size is no size at all.
    if (entry->GetType("size") != VTYPE_INT || entry->GetInt("size") < 0)
      return Corrupt(path, "Missing or invalid 'objects'->'" + name + "'->'size' key");

    AddName(name, entry->GetString("hash").ToString(), entry->GetInt("size"), byHash, objects);
  }
  return boost::none;
}

std::shared_ptr<AssetObject> AssetIndex::GetObject(const std::string& name) const {
  for (const auto& object : objects) {
    for (const auto& objectName : object->names) {
      if (objectName.string() == name)
        return object;
    }
  }
  return nullptr;
}
