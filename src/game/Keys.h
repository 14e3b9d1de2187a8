#pragma once

namespace sf {
class Window;
}

// The keys the rules look at, as held at the moment they are read.
struct HeldKeys {
    bool up = false;
    bool down = false;
    bool space = false;
};

// SFML's keyboard state is global to the desktop; a key counts only while this
// program's window has the focus, so two players on one computer each drive
// their own window.
HeldKeys ReadHeldKeys(const sf::Window& window);
