#pragma once

#include <cstdint>

namespace sf {
class Window;
}

// The game's icon: the same drawing as the menus' icon (tools/make-icon.py),
// built into the programs so that no file beside them is needed.
struct IconImage {
    unsigned width;
    unsigned height;
    // width * height pixels of red, green, blue and alpha, top row first.
    const std::uint8_t* rgba;
};
IconImage GameIcon();

// Shows the game's icon for the window: in its title bar, the task bar and
// the window switcher.
void SetWindowIcon(sf::Window& window);
