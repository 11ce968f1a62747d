#ifndef SHARED_IO_SHA1DIGEST_H_
#define SHARED_IO_SHA1DIGEST_H_

#include <string>

#include <boost/optional.hpp>

// Digests are compared as text with what SHA1 computes: 40 lowercase
// hexadecimal digits. An expected digest from a description or a companion
// file is trimmed and lower-cased first; anything that is still not such a
// digest gives none.
boost::optional<std::string> NormalizeSha1Digest(const std::string& text);

// The digest a file is checked against when a description gives `given`: the
// normalised digest, or else `given` itself, which no file matches. A digest
// that is there but malformed must fail the check, never waive it.
std::string ExpectedSha1Digest(const std::string& given);

// What a digest companion file says: its trimmed, lower-cased text when that
// is made of hexadecimal digits only (of any number, so a short or long one
// fails the check later), none when it holds anything else.
boost::optional<std::string> CompanionSha1Digest(const std::string& body);

#endif  // SHARED_IO_SHA1DIGEST_H_
