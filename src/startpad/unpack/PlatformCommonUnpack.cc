// The unpack operations that every platform shares.

#include "startpad/files/File.h"
#include "startpad/platform/PlatformCommon.h"
#include "startpad/unpack/LzmaUnpacker.h"
#include "startpad/unpack/ZipUnpacker.h"

// File objects wrap the bare paths for this one call; the outcome also goes to the platform's
// logFile.
bool PlatformCommon::unpackLZMA(const std::string& in, const std::string& out) {
  return LzmaUnpacker::unpackFile(File(in), File(out), logFile);
}

bool PlatformCommon::unpackZip(const std::string& zip, const std::string& folder) {
  return ZipUnpacker::unpackFile(File(zip), File(folder), logFile);
}

// Ignores its arguments and reports success without touching any file.
bool PlatformCommon::unpackUpdater(const File&, Settings&, Window&) {
  return true;
}
