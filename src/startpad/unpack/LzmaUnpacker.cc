/*
 * Decodes an LZMA-Alone file in steps of fixed size. unpackFile opens both files and owns their
 * handles, Decode reads the header and owns the decoder state, and DecodeStream moves the data
 * between the streams. Result codes travel back up through them, and unpackFile turns the final
 * one into a log line, a kept or removed output and a bool.
 */
#include "startpad/unpack/LzmaUnpacker.h"

#include <cstdio>
#include <string>
#include <vector>

#include <lzma/LzmaDec.h>

#include "startpad/files/File.h"
#include "startpad/files/LogFile.h"
#include "startpad/unpack/LzmaFile.h"

namespace {

constexpr size_t kBufferSize = 1 << 16;
constexpr size_t kHeaderSize = LZMA_PROPS_SIZE + 8;
// Eight 0xFF bytes in the size field: the length is not recorded, so the data has to finish with
// an end mark.
constexpr UInt64 kUnknownSize = ~UInt64(0);

// Little-endian and put together byte by byte, whatever the host's byte order: 00 01 and six zero
// bytes give 1 << 8 = 256.
UInt64 ReadDecodedSize(const Byte* header) {
  UInt64 size = 0;
  for (int i = 0; i < 8; i++)
    size |= UInt64(header[LZMA_PROPS_SIZE + i]) << (8 * i);
  return size;
}

// Streams the compressed data through two fixed buffers, writing after every decoder call.
SRes DecodeStream(CLzmaDec* state, ISeqOutStream* out, ISeqInStream* in, UInt64 remaining) {
  // Fixed before the loop, because remaining is counted down even when it began as kUnknownSize.
  const bool sizeKnown = remaining != kUnknownSize;
  std::vector<Byte> inBuffer(kBufferSize);
  std::vector<Byte> outBuffer(kBufferSize);
  size_t inPos = 0;
  size_t inSize = 0;
  for (;;) {
    if (inPos == inSize) {
      inSize = kBufferSize;
      RINOK(in->Read(in, inBuffer.data(), &inSize));
      inPos = 0;
    }
    SizeT inProcessed = inSize - inPos;
    SizeT outProcessed = kBufferSize;
    ELzmaFinishMode finishMode = LZMA_FINISH_ANY;
    // Caps the last stretch at what the header promised: of 100000 bytes, 34464 are left once
    // 65536 are out. LZMA_FINISH_END has the decoder check that the stream can end there.
    if (sizeKnown && remaining < kBufferSize) {
      outProcessed = SizeT(remaining);
      finishMode = LZMA_FINISH_END;
    }
    ELzmaStatus status;
    SRes result = LzmaDec_DecodeToBuf(state, outBuffer.data(), &outProcessed,
                                      inBuffer.data() + inPos, &inProcessed, finishMode, &status);
    inPos += inProcessed;
    remaining -= outProcessed;
    if (out->Write(out, outBuffer.data(), outProcessed) != outProcessed)
      return SZ_ERROR_WRITE;
    if (result != SZ_OK)
      return result;
    if (sizeKnown && remaining == 0)
      return SZ_OK;
    // No progress means the input ran out or the stream ended; that is a success just when the
    // size was unknown and the end mark was seen.
    if (inProcessed == 0 && outProcessed == 0) {
      if (!sizeKnown && status == LZMA_STATUS_FINISHED_WITH_MARK)
        return SZ_OK;
      return SZ_ERROR_DATA;
    }
  }
}

SRes Decode(ISeqOutStream* out, ISeqInStream* in) {
  Byte header[kHeaderSize];
  RINOK(SeqInStream_Read(in, header, kHeaderSize));
  CLzmaDec state;
  // Clears the state's pointers, which LzmaDec_Allocate would otherwise read uninitialised.
  LzmaDec_Construct(&state);
  RINOK(LzmaDec_Allocate(&state, header, LZMA_PROPS_SIZE, &g_Alloc));
  LzmaDec_Init(&state);
  SRes result = DecodeStream(&state, out, in, ReadDecodedSize(header));
  LzmaDec_Free(&state, &g_Alloc);
  return result;
}

std::string OutcomeText(SRes result) {
  switch (result) {
    case SZ_OK:
      return "Unpack successful";
    case SZ_ERROR_DATA:
      return "Data error";
    case SZ_ERROR_MEM:
      return "Can not allocate memory";
    case SZ_ERROR_READ:
      return "Can not read input file";
    case SZ_ERROR_WRITE:
      return "Can not write output file";
    // Other codes are logged as bare numbers, e.g. 6 (SZ_ERROR_INPUT_EOF) for a file shorter than
    // the 13-byte header.
    default:
      return std::to_string(result);
  }
}

}  // namespace

bool LzmaUnpacker::unpackFile(const File& in, const File& out, LogFile& log) {
  log << "Unpack " << in.path << " to " << out.path << std::endl;
  CFileSeqInStream inStream;
  FileSeqInStream_CreateVTable(&inStream);
  File_Construct(&inStream.file);
  if (InFile_Open(&inStream.file, in.path.c_str()) != 0) {
    log << "Unable to open: " << in.path << std::endl;
    return false;
  }
  CFileOutStream outStream;
  FileOutStream_CreateVTable(&outStream);
  File_Construct(&outStream.file);
  if (OutFile_Open(&outStream.file, out.path.c_str()) != 0) {
    File_Close(&inStream.file);
    log << "Unable to open: " << out.path << std::endl;
    return false;
  }
  SRes result = Decode(&outStream.s, &inStream.s);
  File_Close(&inStream.file);
  // Buffered bytes that cannot reach the disk fail the decoding as a short write would.
  if (File_Close(&outStream.file) != 0 && result == SZ_OK)
    result = SZ_ERROR_WRITE;
  if (result != SZ_OK)
    std::remove(out.path.c_str());
  log << OutcomeText(result) << std::endl;
  return result == SZ_OK;
}
