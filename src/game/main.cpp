#include "game/Field.h"
#include "game/Media.h"

#include <SFML/Graphics/RenderWindow.hpp>

// Each program is this file built with its role: 1 for the server, 0 for the client.
#ifndef KESTROVA_AM_I_SERVER
#error "build with KESTROVA_AM_I_SERVER set to 1 (server) or 0 (client)"
#endif

namespace {
const unsigned width = 800;
const unsigned height = 600;
const char* const kTitle = KESTROVA_AM_I_SERVER ? "Kestrova - Servidor" : "Kestrova - Cliente";
}  // namespace

int main() {
    // Depth buffer 24 bits, stencil 8, no antialiasing.
    const sf::ContextSettings settings = MakeContextSettings(24, 8, 0);
    sf::RenderWindow window;
    OpenWindow(window, width, height, 32, kTitle, sf::Style::Resize | sf::Style::Close, settings);
    window.setFramerateLimit(15);

    Field field(window, KESTROVA_AM_I_SERVER);
    field.Run();
    window.close();
    return 0;
}
