// The least an 800 x 600 SFML window at 15 fps can cost: it takes its events,
// clears and shows, nothing more. The pacing script measures it beside the
// game so the game's CPU and memory read against the platform's floor.
#include "screen/Media.h"

#include <SFML/Graphics/RenderWindow.hpp>

int main() {
    // The game's own window settings, so only what the game draws differs.
    sf::RenderWindow window;
    OpenWindow(window, 800, 600, 32, "Kestrova - Reference", sf::Style::Resize | sf::Style::Close,
               MakeContextSettings(24, 8, 0));
    window.setFramerateLimit(15);
    while (window.isOpen()) {
        WindowEvent event;
        while (NextEvent(window, event)) {
            if (event.kind == WindowEvent::Kind::Closed) window.close();
        }
        window.clear(sf::Color::Black);
        window.display();
    }
    return 0;
}
