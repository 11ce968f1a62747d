// The user's right-clicks, drags and keys reach the client's handlers.
#include "EngineSessionFixture.h"
#include "src/browser/user_input.h"

namespace {

// One object serves as client and as its own menu, drag and key handler, so what the callbacks
// record can be read from the client after the run.
class InputClient : public enginetest::TestClient,
                    public CefContextMenuHandler,
                    public CefDragHandler,
                    public CefKeyboardHandler {
 public:
  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
  CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }

  void OnBeforeContextMenu(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                           CefRefPtr<CefContextMenuParams> params,
                           CefRefPtr<CefMenuModel> model) override {
    // Empties the menu unless there is a selection or an editable field. Page flags alone
    // therefore give size 0, while page plus either of the other flags keeps the default entries.
    if ((params->GetTypeFlags() & (CM_TYPEFLAG_SELECTION | CM_TYPEFLAG_EDITABLE)) == 0)
      model->Clear();
  }
  bool OnDragEnter(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData> data,
                   DragOperationsMask) override {
    dragged = data->GetLinkURL();
    // True refuses the drag, which DragLinkOnto passes back to the test as its result.
    return true;
  }
  bool OnKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event,
                  CefEventHandle) override {
    keys.push_back(event.windows_key_code);
    // The key event ends the test: closing the browser leads to on_before_close, which quits the
    // message loop. The test must therefore send its key last.
    browser->GetHost()->CloseBrowser(false);
    return false;
  }

  std::string dragged;
  std::vector<int> keys;

  // A single count serves the object through each of its bases, so a reference held as any one
  // handler type keeps the whole client alive.
  IMPLEMENT_REFCOUNTING(InputClient);
};

}  // namespace

TEST_F(EngineSessionTest, ContextMenusDragsAndKeysReachTheClient) {
  CefRefPtr<InputClient> client = new InputClient();
  std::vector<int> menu_sizes;
  bool refused = false;
  app_->on_context_initialized = [&] {
    CefRefPtr<CefBrowser> browser = CefBrowserHost::CreateBrowserSync(
        CefWindowInfo(), client.get(), "", CefBrowserSettings(), nullptr);
    // The first flag is cast to int because the others become int through the bitwise or, and a
    // braced list needs one common type to be deduced.
    for (int flags : {int(CM_TYPEFLAG_PAGE), CM_TYPEFLAG_PAGE | CM_TYPEFLAG_SELECTION,
                      CM_TYPEFLAG_PAGE | CM_TYPEFLAG_EDITABLE})
      menu_sizes.push_back(cefengine::OpenContextMenu(browser, flags));
    refused = cefengine::DragLinkOnto(browser, "https://example.com/");
    CefKeyEvent key;
    key.type = KEYEVENT_RAWKEYDOWN;
    key.windows_key_code = 65;
    browser->GetHost()->SendKeyEvent(key);
  };
  client->on_before_close = [&](CefRefPtr<CefBrowser>) { CefQuitMessageLoop(); };
  Run();
  // An ASSERT, since the lines below index the vector and must not run if the callback recorded
  // fewer sizes.
  ASSERT_EQ(3u, menu_sizes.size());
  EXPECT_EQ(0, menu_sizes[0]);
  EXPECT_GT(menu_sizes[1], 0);
  EXPECT_GT(menu_sizes[2], 0);
  EXPECT_TRUE(refused);
  EXPECT_EQ("https://example.com/", client->dragged);
  EXPECT_EQ((std::vector<int>{65}), client->keys);
}
