/*
 * Moves the paddle one row per call: 1 up, -1 down, any other value not at all.
 */
#include "pieces/ClientPad.h"

ClientPad::ClientPad(sf::Vector2i pos, sf::Color colour) : Pad(pos, colour) {}

void ClientPad::Update(int msg) {
    if (msg == 1)
        MoveUp();
    else if (msg == -1)
        MoveDown();
}
