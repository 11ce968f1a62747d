#ifndef SHARED_GAME_ASSETINDEX_H_
#define SHARED_GAME_ASSETINDEX_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/cef_values.h"
#include "shared/game/AssetObject.h"
#include "shared/game/LaunchError.h"

// A version's asset index: where the index file lives and comes from, and,
// once parsed, the asset objects it lists. Parsed once by the preparation
// and only read afterwards.
class AssetIndex {
 public:
  AssetIndex(std::string id,
             boost::optional<uint64_t> size,
             boost::optional<uint64_t> totalSize,
             boost::optional<std::string> sha1,
             boost::optional<std::string> url,
             boost::optional<bool> isVirtual);

  // From the version description's "assetIndex" dictionary (null when the
  // version has none). Never fails.
  static std::shared_ptr<AssetIndex> Create(const std::string& id,
                                            CefRefPtr<CefDictionaryValue> dictionary);

  const std::string& GetName() const { return id; }
  std::string GetURL() const;
  // 40 lowercase hexadecimal digits, or none when unknown.
  boost::optional<std::string> GetExpectedSHA1() const { return sha1; }
  // Below the assets folder.
  boost::filesystem::path GetFile() const;
  uint64_t GetIndexSize() const;
  uint64_t GetAssetsSize() const;

  // Reads the index file below `assetsFolder` into `objects` and `isVirtual`.
  boost::optional<LaunchError> Parse(const boost::filesystem::path& assetsFolder);

  // The first object with exactly this name; empty when there is none.
  std::shared_ptr<AssetObject> GetObject(const std::string& name) const;

  std::string id;
  boost::optional<uint64_t> size;
  boost::optional<uint64_t> totalSize;
  boost::optional<std::string> sha1;
  boost::optional<std::string> url;
  bool isVirtual;
  std::vector<std::shared_ptr<AssetObject>> objects;
};

#endif  // SHARED_GAME_ASSETINDEX_H_
