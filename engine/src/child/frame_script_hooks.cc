/*
 * Holds one process-wide set of hooks, empty until installed and not guarded by a lock.
 */
#include "src/child/frame_script_hooks.h"

namespace cefengine {

namespace {

FrameScriptHooks& Hooks() {
  static auto* hooks = new FrameScriptHooks();
  return *hooks;
}

}  // namespace

void SetFrameScriptHooks(FrameScriptHooks hooks) { Hooks() = std::move(hooks); }

// The reference is to the live set, so a later SetFrameScriptHooks changes what it shows.
const FrameScriptHooks& GetFrameScriptHooks() { return Hooks(); }

}  // namespace cefengine
