// The least an 800 x 600 SFML window at 15 fps can cost: it takes its events,
// clears and shows, nothing more. The pacing script measures it beside the
// game so the game's CPU and memory read against the platform's floor.
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/Event.hpp>

int main() {
    // The game's own window settings, so only what the game draws differs.
    sf::ContextSettings settings;
    settings.depthBits = 24;
    settings.stencilBits = 8;
    settings.antialiasingLevel = 0;
    sf::RenderWindow window(sf::VideoMode(800, 600, 32), "Kestrova - Reference", sf::Style::Resize | sf::Style::Close,
                            settings);
    window.setFramerateLimit(15);
    while (window.isOpen()) {
        sf::Event event;
        while (window.pollEvent(event)) {
            if (event.type == sf::Event::Closed) window.close();
        }
        window.clear(sf::Color::Black);
        window.display();
    }
    return 0;
}
