/*
 * Hands the start position, which Reset returns to, and colour to Pad.
 */
#include "pieces/ServerPad.h"

ServerPad::ServerPad(sf::Vector2i pos, sf::Color colour) : Pad(pos, colour) {}
