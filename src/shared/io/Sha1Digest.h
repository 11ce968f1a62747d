#ifndef SHARED_IO_SHA1DIGEST_H_
#define SHARED_IO_SHA1DIGEST_H_

#include <string>

#include <boost/optional.hpp>

// Digests are compared as text with what SHA1 computes: 40 lowercase
// hexadecimal digits. An expected digest from a description or a companion
// file is trimmed and lower-cased first; anything that is still not such a
// digest gives none, so that it counts as unknown instead of condemning every
// copy of the file.
boost::optional<std::string> NormalizeSha1Digest(const std::string& text);

#endif  // SHARED_IO_SHA1DIGEST_H_
