#pragma once

#include "pieces/Pad.h"

// The client player's paddle, on the left; the server moves it by the action the client sent.
class ClientPad : public Pad {
public:
    ClientPad(sf::Vector2i pos, sf::Color colour);

    void Update(int msg);
};
