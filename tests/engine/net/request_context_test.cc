/*
 * Checks how request contexts compare: being the same context and sharing with another are
 * separate questions. One context is made on its own and one on top of the global context, and
 * each is compared with the others in both directions.
 */
#include <gtest/gtest.h>

#include "include/cef_request_context.h"

namespace {

// Adds no behaviour; the test needs only an object whose identity GetHandler can return.
class CountingHandler : public CefRequestContextHandler {
  IMPLEMENT_REFCOUNTING(CountingHandler);
};

TEST(RequestContextTest, ContextsAreTheSameOnlyAsThemselvesAndShareOnlyWhenMadeTo) {
  CefRefPtr<CefRequestContext> global = CefRequestContext::GetGlobalContext();
  CefRefPtr<CefRequestContext> own =
      CefRequestContext::CreateContext(CefRequestContextSettings(), nullptr);
  CefRefPtr<CefRequestContextHandler> handler = new CountingHandler();
  CefRefPtr<CefRequestContext> sharing = CefRequestContext::CreateContext(global, handler);
  ASSERT_TRUE(sharing);

  EXPECT_TRUE(global->IsSame(CefRequestContext::GetGlobalContext()));
  EXPECT_TRUE(global->IsGlobal());
  EXPECT_FALSE(sharing->IsGlobal());

  // A window in a sharing context must still be told apart from one in the global context.
  EXPECT_FALSE(sharing->IsSame(global));
  EXPECT_FALSE(global->IsSame(sharing));
  EXPECT_TRUE(sharing->IsSharingWith(global));
  EXPECT_TRUE(global->IsSharingWith(sharing));
  EXPECT_EQ(sharing->GetHandler(), handler);

  EXPECT_FALSE(own->IsSame(global));
  EXPECT_FALSE(own->IsSharingWith(global));
  EXPECT_FALSE(own->IsSharingWith(sharing));
  // Null is a valid argument to both comparisons and matches nothing.
  EXPECT_FALSE(sharing->IsSame(nullptr));
  EXPECT_FALSE(sharing->IsSharingWith(nullptr));
}

TEST(RequestContextTest, SharingAContextThatIsNotTheEnginesGivesNone) {
  // A null context to share with gives a null result, not a fresh context.
  EXPECT_FALSE(CefRequestContext::CreateContext(CefRefPtr<CefRequestContext>(), nullptr));
}

}  // namespace
