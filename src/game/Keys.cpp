#include "game/Keys.h"

#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>
#include <SFML/Window/Window.hpp>

namespace {

// The game's key behind a keyboard event, or null for any other key.
bool* GameKey(HeldKeys& keys, sf::Keyboard::Key code) {
    switch (code) {
        case sf::Keyboard::Up: return &keys.up;
        case sf::Keyboard::Down: return &keys.down;
        case sf::Keyboard::Space: return &keys.space;
        default: return nullptr;
    }
}

}  // namespace

void KeyWatch::Take(const sf::Event& event) {
    switch (event.type) {
        case sf::Event::GainedFocus:
        case sf::Event::LostFocus:
            // The event alone does not say which keys are down as the focus
            // arrives, nor (where the desktop lets the pointer decide) whether
            // this window now truly has it.
            _needsAsking = true;
            break;
        case sf::Event::KeyPressed:
        case sf::Event::KeyReleased:
            if (bool* key = GameKey(_held, event.key.code)) *key = event.type == sf::Event::KeyPressed;
            break;
        default: break;
    }
}

bool KeyWatch::NeedsAsking() const {
    return _needsAsking;
}

void KeyWatch::Ask(const sf::Window& window) {
    HeldKeys now;
    const bool focused = window.hasFocus();
    if (focused) {
        now.up = sf::Keyboard::isKeyPressed(sf::Keyboard::Up);
        now.down = sf::Keyboard::isKeyPressed(sf::Keyboard::Down);
        now.space = sf::Keyboard::isKeyPressed(sf::Keyboard::Space);
    }
    Answer(focused, now);
}

void KeyWatch::Answer(bool focused, const HeldKeys& now) {
    _focused = focused;
    _held = focused ? now : HeldKeys();
    _needsAsking = false;
}

HeldKeys KeyWatch::Held() const {
    return _focused ? _held : HeldKeys();
}
