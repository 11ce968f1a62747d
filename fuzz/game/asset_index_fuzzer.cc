// Asset index files, as a server sends them and as they lie in the assets folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include <boost/filesystem.hpp>

#include "include/cef_parser.h"
#include "shared/game/AssetIndex.h"
#include "shared/game/PlainAssetIndex.h"

namespace {

// Tests two readers of asset indexes on the same bytes. PlainAssetIndex is checked against the
// engine's JSON parser, and any disagreement aborts. The bytes are then written to a file in a
// temporary folder, where AssetIndex parses them and looks up its own names.
const boost::filesystem::path& AssetsFolder() {
  // Built on the first call and reused for later inputs; the process id keeps fuzzers running in
  // parallel out of each other's files.
  static const boost::filesystem::path folder = [] {
    boost::filesystem::path made = boost::filesystem::temp_directory_path() /
                                   ("asset-index-fuzzer-" + std::to_string(getpid()));
    boost::filesystem::create_directories(made / "indexes");
    return made;
  }();
  return folder;
}

// Unlike assert, this still stops the run when NDEBUG is defined.
void Require(bool holds) {
  if (!holds) std::abort();
}

// The one-pass reader may take an index only when the engine's parser reads the same index
// from it: the same objects, hashes, sizes and "virtual".
void CheckPlainReadingAgreesWithTheParser(std::string_view text) {
  PlainAssetIndex plain;
  // A refusal is no failure: the check runs one way, from what the plain reader accepts to what
  // the parser sees.
  if (!plain.Read(text)) return;
  cef_json_parser_error_t error = JSON_NO_ERROR;
  CefString message;
  CefRefPtr<CefValue> root =
      CefParseJSONAndReturnError(text.data(), text.size(), JSON_PARSER_RFC, error, message);
  Require(root && root->GetType() == VTYPE_DICTIONARY);
  CefRefPtr<CefDictionaryValue> index = root->GetDictionary();
  Require(index->GetType("objects") == VTYPE_DICTIONARY);
  // Absent and false are kept apart: a missing "virtual" must be missing for the parser too.
  if (plain.GetVirtual()) {
    Require(index->GetType("virtual") == VTYPE_BOOL &&
            index->GetBool("virtual") == *plain.GetVirtual());
  } else {
    Require(!index->HasKey("virtual"));
  }
  CefRefPtr<CefDictionaryValue> objects = index->GetDictionary("objects");
  CefDictionaryValue::KeyList names;
  objects->GetKeys(names);
  // Equal counts must be established first, because the loop indexes the entries by the position
  // of the parser's keys.
  Require(names.size() == plain.GetEntries().size());
  for (size_t i = 0; i < names.size(); ++i) {
    const PlainAssetIndex::Entry& entry = plain.GetEntries()[i];
    // Names are compared position by position, so both readers must also agree on their order.
    Require(names[i].ToString() == entry.name);
    CefRefPtr<CefDictionaryValue> object = objects->GetDictionary(names[i]);
    Require(object && object->GetType("hash") == VTYPE_STRING &&
            object->GetString("hash").ToString() == entry.hash);
    Require(object->GetType("size") == VTYPE_INT && object->GetInt("size") == entry.size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckPlainReadingAgreesWithTheParser(
      std::string_view(reinterpret_cast<const char*>(data), size));
  auto index = std::make_shared<AssetIndex>("fuzz", boost::none, boost::none, boost::none,
                                            boost::none, boost::none);
  {
    // The inner scope closes the stream, so the bytes are flushed to the file before Parse opens
    // it.
    std::ofstream out((AssetsFolder() / index->GetFile()).string(),
                      std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // A result that tests false means success here.
  if (!index->Parse(AssetsFolder())) {
    for (const auto& object : index->objects) {
      for (const auto& name : object->names) index->GetObject(name.string());
    }
  }
  return 0;
}
