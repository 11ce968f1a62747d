#include "shared/game/AssetObject.h"

#include <utility>

AssetObject::AssetObject(std::string hash, boost::filesystem::path name, uint64_t size)
    : hash(std::move(hash)), size(size) {
  // Built as one string: the path's own joining costs a temporary and a separator check per
  // object, and an index has tens of thousands.
  std::string relative;
  relative.reserve(this->hash.size() + 3);
  relative.append(this->hash, 0, 2).append(1, '/').append(this->hash);
  relativePath = boost::filesystem::path(std::move(relative));
  names.push_back(std::move(name));
}
