// Zip archives (packaged pages, game libraries): the reader with decryption and the archive.
#include <cstddef>
#include <cstdint>

#include "include/cef_stream.h"
#include "include/cef_zip_reader.h"
#include "include/wrapper/cef_zip_archive.h"

namespace {

// Runs the same bytes through two readers: first an entry-by-entry walk with a password, then
// CefZipArchive, which loads the archive and hands out a stream for each file. Each reader gets
// its own stream over the input.
void ReadEveryEntry(const uint8_t* data, size_t size) {
  CefRefPtr<CefZipReader> reader =
      CefZipReader::Create(CefStreamReader::CreateForData(const_cast<uint8_t*>(data), size));
  if (!reader || !reader->MoveToFirstFile()) return;
  int entries = 0;
  do {
    reader->GetFileName();
    reader->GetFileSize();
    reader->GetFileLastModified();
    // In a do-while loop, continue jumps to the condition, so an entry that doesn't open still
    // counts towards the 64 and the walk moves on.
    if (!reader->OpenFile("pw")) continue;
    char buffer[4096];
    // Zero and negative results both end the loop.
    while (reader->ReadFile(buffer, sizeof(buffer)) > 0) {
    }
    reader->Tell();
    reader->Eof();
    reader->CloseFile();
  } while (++entries < 64 && reader->MoveToNextFile());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadEveryEntry(data, size);
  CefRefPtr<CefZipArchive> archive = new CefZipArchive();
  archive->Load(CefStreamReader::CreateForData(const_cast<uint8_t*>(data), size), "pw", true);
  CefZipArchive::FileMap files;
  archive->GetFiles(files);
  for (const auto& [name, file] : files) {
    char buffer[256];
    file->GetStreamReader()->Read(buffer, 1, sizeof(buffer));
  }
  return 0;
}
