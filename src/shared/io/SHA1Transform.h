#ifndef SHARED_IO_SHA1TRANSFORM_H_
#define SHARED_IO_SHA1TRANSFORM_H_

#include <cstddef>
#include <cstdint>

// The SHA-1 compression function over whole 64-byte blocks. Two implementations give the
// same results: a portable one and one built on the processor's SHA extensions, which the
// hasher picks at run time because game files of hundreds of megabytes are hashed at every
// launch.
namespace sha1_transform {

using Function = void (*)(uint32_t state[5], const unsigned char* blocks, size_t count);

void Portable(uint32_t state[5], const unsigned char* blocks, size_t count);

// Only callable when HasHardwareSupport() is true.
void Hardware(uint32_t state[5], const unsigned char* blocks, size_t count);

bool HasHardwareSupport();

// The fastest implementation this processor runs; decided once per process.
Function Best();

}  // namespace sha1_transform

#endif  // SHARED_IO_SHA1TRANSFORM_H_
