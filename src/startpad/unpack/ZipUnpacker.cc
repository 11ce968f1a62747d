#include "startpad/unpack/ZipUnpacker.h"

#include <fstream>
#include <ios>
#include <sstream>

#include <minizip/unzip.h>

#include "startpad/files/File.h"
#include "startpad/files/LogFile.h"

namespace {

constexpr size_t kNameBufferSize = 512;
constexpr size_t kCopyBufferSize = 8192;

constexpr size_t kEndRecordSize = 22;

// minizip looks for the end record anywhere but at the very start of the file, which is where
// an archive without entries has it: such an archive is recognised here instead.
bool IsEmptyArchive(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in.tellg();
  std::string record(kEndRecordSize, '\0');
  if (size < std::streamoff(kEndRecordSize) || !in.seekg(0) || !in.read(&record[0], kEndRecordSize))
    return false;
  const auto field = [&record](size_t at) {
    return size_t(static_cast<unsigned char>(record[at])) |
           size_t(static_cast<unsigned char>(record[at + 1])) << 8;
  };
  // No entries on this disk or at all, and nothing after the record but its comment.
  return record.compare(0, 4, "PK\x05\x06") == 0 && field(8) == 0 && field(10) == 0 &&
         size == std::streamoff(kEndRecordSize + field(20));
}

// Copies the open entry into |destination|; false (after logging) when the data is short,
// unreadable or fails its CRC.
bool CopyEntry(unzFile archive, const char* name, ZPOS64_T expectedSize, File& destination,
               LogFile& log) {
  char buffer[kCopyBufferSize];
  ZPOS64_T written = 0;
  for (;;) {
    int got = unzReadCurrentFile(archive, buffer, sizeof(buffer));
    if (got < 0) {
      log << "Unpack error with file " << name << ": " << got << std::endl;
      unzCloseCurrentFile(archive);
      destination.close();
      return false;
    }
    if (got == 0)
      break;
    destination.stream.write(buffer, got);
    written += ZPOS64_T(got);
  }
  destination.close();
  // A full disk shows only in the stream's state.
  if (destination.stream.fail()) {
    log << "Could not write destination file: " << destination.path << std::endl;
    unzCloseCurrentFile(archive);
    return false;
  }
  if (written != expectedSize) {
    log << "Extractable file " << name << " was supposed to be " << expectedSize
        << " bytes but was actually " << written << " bytes" << std::endl;
    unzCloseCurrentFile(archive);
    return false;
  }
  if (unzCloseCurrentFile(archive) == UNZ_CRCERROR) {
    log << "Extractable file " << name << " does not match its CRC" << std::endl;
    destination.remove();
    return false;
  }
  log << "Extracted " << name << " to " << destination.path << " (" << written << " bytes)"
      << std::endl;
  return true;
}

// Extracts the archive's current entry below |folder|; false (after logging) ends the unpack.
bool ExtractCurrentEntry(unzFile archive, const File& folder, LogFile& log) {
  char name[kNameBufferSize] = {0};
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(archive, &info, name, sizeof(name), nullptr, 0, nullptr, 0) !=
          UNZ_OK ||
      info.size_filename >= sizeof(name)) {
    // A name that does not fit the buffer is refused rather than cut to another name.
    name[sizeof(name) - 1] = '\0';
    log << "Could not read file info: " << name << std::endl;
    return false;
  }
  File destination(folder, name);
  if (ZipUnpacker::escapesFolder(name)) {
    log << "Could not open destination file: " << destination.path << std::endl;
    return false;
  }
  std::string entryName(name);
  if (!entryName.empty() && entryName.back() == '/') {
    destination.mkDirs();
    return true;
  }
  if (unzOpenCurrentFile(archive) != UNZ_OK) {
    log << "Could not open file: " << destination.path << std::endl;
    return false;
  }
  if (!destination.openFile(std::ios::out | std::ios::binary | std::ios::trunc)) {
    log << "Could not open destination file: " << destination.path << std::endl;
    unzCloseCurrentFile(archive);
    return false;
  }
  return CopyEntry(archive, name, info.uncompressed_size, destination, log);
}

}  // namespace

bool ZipUnpacker::escapesFolder(const std::string& entryName) {
  std::string name = entryName;
  for (char& c : name) {
    if (c == '\\')
      c = '/';
  }
  if (!name.empty() && name.front() == '/')
    return true;
  if (name.size() >= 2 && name[1] == ':')
    return true;
  std::istringstream parts(name);
  std::string part;
  while (std::getline(parts, part, '/')) {
    if (part == "..")
      return true;
  }
  return false;
}

bool ZipUnpacker::unpackFile(const File& zip, const File& folder, LogFile& log) {
  log << "Unpack " << zip.path << " to " << folder.path << std::endl;
  folder.mkDirs();
  unzFile archive = unzOpen64(zip.path.c_str());
  if (archive == nullptr && IsEmptyArchive(zip.path)) {
    log << "Unpack successful" << std::endl;
    return true;
  }
  if (archive == nullptr) {
    log << zip.path << " not found" << std::endl;
    return false;
  }
  unz_global_info64 globalInfo;
  if (unzGetGlobalInfo64(archive, &globalInfo) != UNZ_OK) {
    log << "Could not read file global info" << std::endl;
    unzClose(archive);
    return false;
  }
  for (ZPOS64_T entry = 0; entry < globalInfo.number_entry; entry++) {
    if (!ExtractCurrentEntry(archive, folder, log)) {
      unzClose(archive);
      return false;
    }
    if (entry + 1 < globalInfo.number_entry && unzGoToNextFile(archive) != UNZ_OK) {
      unzClose(archive);
      return false;
    }
  }
  unzClose(archive);
  log << "Unpack successful" << std::endl;
  return true;
}
