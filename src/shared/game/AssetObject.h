#ifndef SHARED_GAME_ASSETOBJECT_H_
#define SHARED_GAME_ASSETOBJECT_H_

#include <cstdint>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

// One stored asset content, kept once under its digest however many asset
// names share it.
class AssetObject {
 public:
  AssetObject(std::string hash, boost::filesystem::path name, uint64_t size);

  // 40 lowercase hexadecimal digits.
  std::string hash;
  // "<first two digits>/<hash>", below assets/objects and the objects server.
  boost::filesystem::path relativePath;
  uint64_t size;
  // Every asset name with this content; at least one.
  std::vector<boost::filesystem::path> names;
};

#endif  // SHARED_GAME_ASSETOBJECT_H_
