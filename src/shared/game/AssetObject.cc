#include "shared/game/AssetObject.h"

#include <utility>

AssetObject::AssetObject(std::string hash, boost::filesystem::path name, uint64_t size)
    : hash(std::move(hash)), size(size) {
  relativePath = boost::filesystem::path(this->hash.substr(0, 2)) / this->hash;
  names.push_back(std::move(name));
}
