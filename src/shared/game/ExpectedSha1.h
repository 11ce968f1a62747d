#ifndef SHARED_GAME_EXPECTEDSHA1_H_
#define SHARED_GAME_EXPECTEDSHA1_H_

#include <string>

#include <boost/optional.hpp>
#include <boost/thread/future.hpp>

#include "shared/game/LogEntry.h"

// The expected digest of a file whose description gave `given` (40
// hexadecimal digits, any case, maybe padded). Anything else is logged as a
// warning about `subject` and kept as given, so that the file fails its check.
boost::future<boost::optional<std::string>> GivenSha1(const std::string& given,
                                                      const std::string& subject,
                                                      const LogSink& log);

// Fetches the digest companion file at `companionUrl`. A failed fetch or a
// body that is not made of hexadecimal digits is logged as a warning
// ("Couldn't get hash for " + `subject` + " from " ...) and yields nothing. The result is computed on a
// thread of its own once the body arrived.
boost::future<boost::optional<std::string>> FetchCompanionSha1(const std::string& companionUrl,
                                                               const std::string& subject,
                                                               LogSink log);

#endif  // SHARED_GAME_EXPECTEDSHA1_H_
