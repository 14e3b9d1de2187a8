#include "game/Icon.h"

#include <SFML/Window/Window.hpp>

// Made by CMake from packaging/icons/kestrova-48.rgba.
#include "game/IconPixels.h"

IconImage GameIcon() {
    return {kIconSize, kIconSize, kIconPixels};
}

void SetWindowIcon(sf::Window& window) {
    const IconImage icon = GameIcon();
    window.setIcon(icon.width, icon.height, icon.rgba);
}
