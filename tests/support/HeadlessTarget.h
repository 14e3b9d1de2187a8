#pragma once

#include <SFML/Graphics/RenderTarget.hpp>

// A render target that needs no display: it never activates, so every draw
// call is dropped. Lets the field and its rules run in plain unit tests.
class HeadlessTarget : public sf::RenderTarget {
public:
    sf::Vector2u getSize() const override { return sf::Vector2u(800, 600); }
    bool setActive(bool) override { return false; }
};
