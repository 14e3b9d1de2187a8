// The SFML calls that read the same in every version the game builds with.
// What differs lives in MediaSfml2.cpp and MediaSfml3.cpp.

#include "screen/MediaCalls.h"

namespace {

sf::Keyboard::Key KeyCodeOf(GameKey key) {
    switch (key) {
        case GameKey::Up: return sf::Keyboard::Key::Up;
        case GameKey::Down: return sf::Keyboard::Key::Down;
        case GameKey::Space: return sf::Keyboard::Key::Space;
        case GameKey::Escape: return sf::Keyboard::Key::Escape;
        case GameKey::F11: return sf::Keyboard::Key::F11;
        case GameKey::Enter: return sf::Keyboard::Key::Enter;
        case GameKey::C: return sf::Keyboard::Key::C;
        default: return sf::Keyboard::Key::Unknown;
    }
}

}  // namespace

// SFML 3 scoped its key names; the qualified spelling reads the same in 2.
GameKey GameKeyOf(sf::Keyboard::Key code) {
    switch (code) {
        case sf::Keyboard::Key::Up: return GameKey::Up;
        case sf::Keyboard::Key::Down: return GameKey::Down;
        case sf::Keyboard::Key::Space: return GameKey::Space;
        case sf::Keyboard::Key::Escape: return GameKey::Escape;
        case sf::Keyboard::Key::F11: return GameKey::F11;
        case sf::Keyboard::Key::Enter: return GameKey::Enter;
        case sf::Keyboard::Key::C: return GameKey::C;
        default: return GameKey::Other;
    }
}

WindowEvent MakeEvent(WindowEvent::Kind kind, GameKey key, bool alt, bool control) {
    WindowEvent event;
    event.kind = kind;
    event.key = key;
    event.alt = alt;
    event.control = control;
    return event;
}

bool IsKeyDown(GameKey key) {
    return sf::Keyboard::isKeyPressed(KeyCodeOf(key));
}
