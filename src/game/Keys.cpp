#include "game/Keys.h"

#include <SFML/Window/Keyboard.hpp>
#include <SFML/Window/Window.hpp>

HeldKeys ReadHeldKeys(const sf::Window& window) {
    HeldKeys keys;
    if (!window.hasFocus()) return keys;
    keys.up = sf::Keyboard::isKeyPressed(sf::Keyboard::Up);
    keys.down = sf::Keyboard::isKeyPressed(sf::Keyboard::Down);
    keys.space = sf::Keyboard::isKeyPressed(sf::Keyboard::Space);
    return keys;
}
