#pragma once
// Whether the clipboard holds text, for the paste commands' state. The update pass asks at
// every frame; on X each asking is a round trip to the server, so the answer is kept until
// the clipboard says it changed. User-interface thread only.

namespace tembrel {

bool ClipboardHoldsText();

} // namespace tembrel
