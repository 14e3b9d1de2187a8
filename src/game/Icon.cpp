/*
 * Wraps the built-in pixel array with its dimensions and hands it to the window through SetIcon.
 */
#include "game/Icon.h"

#include "screen/Media.h"

// Made by CMake from packaging/icons/kestrova-48.rgba.
#include "game/IconPixels.h"

IconImage GameIcon() {
    return {kIconSize, kIconSize, kIconPixels};
}

void SetWindowIcon(sf::Window& window) {
    const IconImage icon = GameIcon();
    SetIcon(window, icon.width, icon.height, icon.rgba);
}
