#include "game/Notices.h"

namespace {

// A notice stays on screen this long before the program ends, so the player can read it.
constexpr int kNoticePauseMilliseconds = 5000;

void PauseForNotice(const KeepWaiting& keepWaiting) {
    PauseInSlices(kNoticePauseMilliseconds, keepWaiting);
}

}  // namespace

NoticeSeam GameNotices() {
    return NoticeSeam{nullptr, PauseForNotice};
}
