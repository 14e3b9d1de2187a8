#pragma once

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Vertex.hpp>

#include <vector>

// The grid: 100 x 75 cells of 8 x 8 pixels.
constexpr int kColumns = 100;
constexpr int kRows = 75;
constexpr float kCellSize = 8.f;

// One grid cell: a black 8 x 8 square, then the 6 x 6 inset square in `color`.
// Coordinates are floats so a cell far off the grid (a state from a peer
// carries any int) never overflows when turned into pixels.
void DrawRect(float x, float y, sf::Color color, sf::RenderTarget& window);

// The cells of one frame, collected so they can reach the screen in a single
// draw call instead of 750 rectangles. Both paths paint the same pixels.
class CellBatch {
public:
    void Clear();
    void Add(float x, float y, sf::Color color);
    void DrawBatched(sf::RenderTarget& target);
    void DrawEach(sf::RenderTarget& target) const;

private:
    struct Cell {
        float x;
        float y;
        sf::Color color;
    };
    std::vector<Cell> _cells;
    std::vector<sf::Vertex> _quads;
};
