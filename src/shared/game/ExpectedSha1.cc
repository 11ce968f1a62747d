/*
 * Supplies the expected digest as a future of an optional, the form Downloadable's
 * expectedSha1Future holds, whether the digest is already known or must first be fetched. An empty
 * optional means there is no digest to compare with. Text that is present but malformed is still
 * passed on, so it makes the check fail rather than disappear.
 */
#include "shared/game/ExpectedSha1.h"

#include <utility>

#include "shared/game/ContinueOnOwnThread.h"
#include "shared/game/Downloadable.h"
#include "shared/io/Sha1Digest.h"

boost::future<boost::optional<std::string>> GivenSha1(const std::string& given,
                                                      const std::string& subject,
                                                      const LogSink& log) {
  if (!NormalizeSha1Digest(given)) {
    log(LogEntry(LogEntry::Warn, "Hash \"" + given + "\" given for " + subject +
                                     " isn't a SHA1 hash: no file can pass its check"));
  }
  return boost::make_ready_future(boost::optional<std::string>(ExpectedSha1Digest(given)));
}

boost::future<boost::optional<std::string>> FetchCompanionSha1(const std::string& companionUrl,
                                                               const std::string& subject,
                                                               LogSink log) {
  const std::string prefix = "Couldn't get hash for " + subject + " from " + companionUrl + ": ";
  // The continuation may run after this call has returned, so it owns its prefix and log sink
  // instead of referring to the parameters.
  return ContinueOnOwnThread(
      Downloadable::GetContents(companionUrl),
      [prefix, log = std::move(log)](
          boost::future<std::string> fetched) -> boost::optional<std::string> {
        std::string body;
        try {
          // GetContents reports failure by throwing a string, so only that type is turned into an
          // empty result here.
          body = fetched.get();
        } catch (const std::string& failure) {
          log(LogEntry(LogEntry::Warn, prefix + failure));
          return boost::none;
        }
        boost::optional<std::string> digest = CompanionSha1Digest(body);
        // Only the first case returns nothing; a digest cut short is warned about but still
        // returned.
        if (!digest)
          log(LogEntry(LogEntry::Warn, prefix + "contents wasn't a SHA1 hash"));
        else if (!NormalizeSha1Digest(*digest))
          log(LogEntry(LogEntry::Warn, prefix + "contents isn't a whole SHA1 hash: no file "
                                                "can pass its check"));
        return digest;
      });
}
