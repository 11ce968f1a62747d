#include "shared/game/ExpectedSha1.h"

#include <utility>

#include "shared/game/Downloadable.h"
#include "shared/io/Sha1Digest.h"

boost::future<boost::optional<std::string>> GivenSha1(const std::string& given,
                                                      const std::string& subject,
                                                      const LogSink& log) {
  boost::optional<std::string> digest = NormalizeSha1Digest(given);
  if (!digest) {
    log(LogEntry(LogEntry::Warn,
                 "Ignoring hash \"" + given + "\" given for " + subject + ": it isn't a SHA1 hash"));
  }
  return boost::make_ready_future(digest);
}

boost::future<boost::optional<std::string>> FetchCompanionSha1(const std::string& companionUrl,
                                                               const std::string& subject,
                                                               LogSink log) {
  const std::string prefix = "Couldn't get hash for " + subject + " from " + companionUrl + ": ";
  return Downloadable::GetContents(companionUrl)
      .then(boost::launch::async,
            [prefix, log = std::move(log)](
                boost::future<std::string> fetched) -> boost::optional<std::string> {
              std::string body;
              try {
                body = fetched.get();
              } catch (const std::string& failure) {
                log(LogEntry(LogEntry::Warn, prefix + failure));
                return boost::none;
              }
              boost::optional<std::string> digest = NormalizeSha1Digest(body);
              if (!digest)
                log(LogEntry(LogEntry::Warn, prefix + "contents wasn't a SHA1 hash"));
              return digest;
            });
}
