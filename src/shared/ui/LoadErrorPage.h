#ifndef SHARED_UI_LOADERRORPAGE_H_
#define SHARED_UI_LOADERRORPAGE_H_

#include <string>

// The page shown in a frame whose load failed. The URL and the engine's text are written as
// text, so a URL that holds markup cannot inject it into the page.
std::string LoadErrorPage(const std::string& failedUrl, const std::string& errorText,
                          int errorCode);

#endif  // SHARED_UI_LOADERRORPAGE_H_
