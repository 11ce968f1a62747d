/*
 * Wraps C file handles in the SDK's stream structures. The CreateVTable functions fill in the
 * callbacks, which reach the file through the File_ functions and turn system error numbers into
 * what the decoder expects: a result code for reads, a byte count for writes.
 */
#include "startpad/unpack/LzmaFile.h"

#include <errno.h>
#include <stdlib.h>

void File_Construct(CSzFile* p) {
  p->file = NULL;
}

static WRes File_Open(CSzFile* p, const char* name, const char* mode) {
  p->file = fopen(name, mode);
  /* The C standard does not oblige fopen to set errno, so 1 keeps a failure from looking like
     success. */
  if (p->file == NULL)
    return errno != 0 ? errno : 1;
  return 0;
}

WRes InFile_Open(CSzFile* p, const char* name) {
  return File_Open(p, name, "rb");
}

WRes OutFile_Open(CSzFile* p, const char* name) {
  return File_Open(p, name, "wb");
}

WRes File_Close(CSzFile* p) {
  if (p->file == NULL)
    return 0;
  /* Buffered bytes are written out here, so a full disk may show only now. The handle is gone even
     when fclose fails, hence the reset. */
  int result = fclose(p->file);
  p->file = NULL;
  return result == 0 ? 0 : (errno != 0 ? errno : 1);
}

WRes File_Read(CSzFile* p, void* data, size_t* size) {
  size_t wanted = *size;
  if (wanted == 0)
    return 0;
  *size = fread(data, 1, wanted, p->file);
  /* A short read without a stream error is the end of the file and counts as success. */
  if (*size != wanted && ferror(p->file))
    return errno != 0 ? errno : 1;
  return 0;
}

WRes File_Write(CSzFile* p, const void* data, size_t* size) {
  size_t wanted = *size;
  if (wanted == 0)
    return 0;
  *size = fwrite(data, 1, wanted, p->file);
  if (*size != wanted)
    return errno != 0 ? errno : 1;
  return 0;
}

static SRes FileSeqInStream_Read(void* pp, void* buf, size_t* size) {
  /* The cast holds because the stream interface is the structure's first member. */
  CFileSeqInStream* p = (CFileSeqInStream*)pp;
  return File_Read(&p->file, buf, size) == 0 ? SZ_OK : SZ_ERROR_READ;
}

void FileSeqInStream_CreateVTable(CFileSeqInStream* p) {
  p->s.Read = FileSeqInStream_Read;
}

static size_t FileOutStream_Write(void* pp, const void* data, size_t size) {
  CFileOutStream* p = (CFileOutStream*)pp;
  /* File_Write lowers |size| to the bytes written, so an error reaches the caller as a short
     count. */
  File_Write(&p->file, data, &size);
  return size;
}

void FileOutStream_CreateVTable(CFileOutStream* p) {
  p->s.Write = FileOutStream_Write;
}

SRes SeqInStream_Read(ISeqInStream* stream, void* buf, size_t size) {
  Byte* out = (Byte*)buf;
  while (size != 0) {
    /* |got| goes in as the bytes wanted and comes back as the bytes read: 13 may arrive as 8, then
       5. */
    size_t got = size;
    SRes result = stream->Read(stream, out, &got);
    if (result != SZ_OK)
      return result;
    if (got == 0)
      return SZ_ERROR_INPUT_EOF;
    out += got;
    size -= got;
  }
  return SZ_OK;
}

static void* SzAlloc(void* p, size_t size) {
  (void)p;
  return size == 0 ? NULL : malloc(size);
}

static void SzFree(void* p, void* address) {
  (void)p;
  free(address);
}

ISzAlloc g_Alloc = {SzAlloc, SzFree};
