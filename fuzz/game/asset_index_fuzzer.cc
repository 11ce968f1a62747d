// Asset index files, as a server sends them and as they lie in the assets folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include <boost/filesystem.hpp>

#include "shared/game/AssetIndex.h"

namespace {

const boost::filesystem::path& AssetsFolder() {
  static const boost::filesystem::path folder = [] {
    boost::filesystem::path made = boost::filesystem::temp_directory_path() /
                                   ("asset-index-fuzzer-" + std::to_string(getpid()));
    boost::filesystem::create_directories(made / "indexes");
    return made;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto index = std::make_shared<AssetIndex>("fuzz", boost::none, boost::none, boost::none,
                                            boost::none, boost::none);
  {
    std::ofstream out((AssetsFolder() / index->GetFile()).string(),
                      std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (!index->Parse(AssetsFolder())) {
    for (const auto& object : index->objects) {
      for (const auto& name : object->names) index->GetObject(name.string());
    }
  }
  return 0;
}
