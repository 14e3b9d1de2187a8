#include "game/Notices.h"

#include <SFML/System/Clock.hpp>
#include <SFML/System/Sleep.hpp>
#include <SFML/System/Time.hpp>

#include <algorithm>

namespace {

// A notice stays on screen this long before the program ends, so the player can read it.
const sf::Time kNoticePause = sf::seconds(5.f);
const sf::Time kWaitSlice = sf::milliseconds(kWaitSliceMilliseconds);

void PauseForNotice(const KeepWaiting& keepWaiting) {
    sf::Clock clock;
    for (sf::Time left = kNoticePause; left > sf::Time::Zero; left = kNoticePause - clock.getElapsedTime()) {
        sf::sleep(std::min(left, kWaitSlice));
        if (!keepWaiting()) return;
    }
}

}  // namespace

NoticeSeam GameNotices() {
    return NoticeSeam{nullptr, PauseForNotice};
}
