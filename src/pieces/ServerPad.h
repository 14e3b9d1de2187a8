#pragma once

#include "pieces/Pad.h"

// The server player's paddle, on the right; the field moves it from the keyboard.
class ServerPad : public Pad {
public:
    ServerPad(sf::Vector2i pos, sf::Color colour);
};
