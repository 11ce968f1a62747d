/* File and stream helpers for the LZMA decoder: Debian's LZMA SDK ships the decoder only, so
   the small file, stream and allocator pieces it leaves out are provided here, with the SDK's
   names and result codes. */
#ifndef STARTPAD_UNPACK_LZMAFILE_H_
#define STARTPAD_UNPACK_LZMAFILE_H_

#include <stdio.h>

#include <lzma/Types.h>

EXTERN_C_BEGIN

typedef struct {
  FILE* file;
} CSzFile;

void File_Construct(CSzFile* p);
/* Both answer 0 on success, otherwise the system's error number. */
WRes InFile_Open(CSzFile* p, const char* name);
/* Creates or truncates. */
WRes OutFile_Open(CSzFile* p, const char* name);
WRes File_Close(CSzFile* p);
/* |*size| holds the bytes wanted and receives the bytes moved; 0 read bytes at the end. */
WRes File_Read(CSzFile* p, void* data, size_t* size);
WRes File_Write(CSzFile* p, const void* data, size_t* size);

typedef struct {
  ISeqInStream s;
  CSzFile file;
} CFileSeqInStream;

void FileSeqInStream_CreateVTable(CFileSeqInStream* p);

typedef struct {
  ISeqOutStream s;
  CSzFile file;
} CFileOutStream;

void FileOutStream_CreateVTable(CFileOutStream* p);

/* Reads exactly |size| bytes: SZ_ERROR_INPUT_EOF when the stream ends first, the stream's own
   code when a read fails. */
SRes SeqInStream_Read(ISeqInStream* stream, void* buf, size_t size);

/* The default allocator, on the C heap. */
extern ISzAlloc g_Alloc;

EXTERN_C_END

#endif /* STARTPAD_UNPACK_LZMAFILE_H_ */
