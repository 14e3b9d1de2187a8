#include "screen/Keys.h"

#include "screen/Media.h"

#include <SFML/Window/Window.hpp>

namespace {

// Where the watch keeps a key of the game that moves a paddle or serves, or
// null for any other key.
bool* HeldKey(HeldKeys& keys, GameKey key) {
    switch (key) {
        case GameKey::Up: return &keys.up;
        case GameKey::Down: return &keys.down;
        case GameKey::Space: return &keys.space;
        default: return nullptr;
    }
}

}  // namespace

void KeyWatch::Take(const WindowEvent& event) {
    using Kind = WindowEvent::Kind;
    switch (event.kind) {
        case Kind::FocusGained:
        case Kind::FocusLost:
            // The event alone does not say which keys are down as the focus
            // arrives, nor (where the desktop lets the pointer decide) whether
            // this window now truly has it.
            _needsAsking = true;
            break;
        case Kind::KeyPressed:
            if (bool* key = HeldKey(_held, event.key)) *key = true;
            if (bool* key = HeldKey(_tapped, event.key)) *key = true;
            break;
        case Kind::KeyReleased:
            if (bool* key = HeldKey(_held, event.key)) *key = false;
            break;
        default: break;
    }
}

bool KeyWatch::NeedsAsking() const {
    return _needsAsking;
}

void KeyWatch::Forget() {
    *this = KeyWatch();
}

void KeyWatch::Ask(const sf::Window& window) {
    HeldKeys now;
    const bool focused = window.hasFocus();
    if (focused) {
        now.up = IsKeyDown(GameKey::Up);
        now.down = IsKeyDown(GameKey::Down);
        now.space = IsKeyDown(GameKey::Space);
    }
    Answer(focused, now);
}

void KeyWatch::Answer(bool focused, const HeldKeys& now) {
    _focused = focused;
    _held = focused ? now : HeldKeys();
    _tapped = HeldKeys();  // what the window says now overrules the events before
    _needsAsking = false;
}

HeldKeys KeyWatch::Held() const {
    if (!_focused) return HeldKeys();
    HeldKeys keys;
    keys.up = _held.up || _tapped.up;
    keys.down = _held.down || _tapped.down;
    keys.space = _held.space || _tapped.space;
    return keys;
}

void KeyWatch::FrameRead() {
    _tapped = HeldKeys();
}
