// Points the launcher's four remote stores at folders of a loopback server.
#ifndef TESTS_SUPPORT_HTTP_REMOTESTORES_H_
#define TESTS_SUPPORT_HTTP_REMOTESTORES_H_

#include <cstdlib>

#include "support/http/TestHttpServer.h"

namespace test {

// "/libraries/", "/versions/", "/indexes/" and "/objects/" below the server's root.
inline void PointRemoteStoresAt(const TestHttpServer& server) {
  setenv("TESSARION_LIBRARY_BASE_URL", server.Url("/libraries/").c_str(), 1);
  setenv("TESSARION_VERSIONS_BASE_URL", server.Url("/versions/").c_str(), 1);
  setenv("TESSARION_ASSET_INDEX_BASE_URL", server.Url("/indexes/").c_str(), 1);
  setenv("TESSARION_ASSET_OBJECTS_BASE_URL", server.Url("/objects/").c_str(), 1);
}

}  // namespace test

#endif  // TESTS_SUPPORT_HTTP_REMOTESTORES_H_
