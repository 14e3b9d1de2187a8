#pragma once

// Inside the SFML seam: what the calls shared by every SFML version
// (MediaCalls.cpp) and each version's own file (MediaSfml2.cpp,
// MediaSfml3.cpp, whichever CMake chose) need from one another.

#include "screen/Media.h"

#include <SFML/Window/Keyboard.hpp>

GameKey GameKeyOf(sf::Keyboard::Key code);

// A window event of the game's own kinds.
WindowEvent MakeEvent(WindowEvent::Kind kind, GameKey key = GameKey::Other, bool alt = false, bool control = false);
