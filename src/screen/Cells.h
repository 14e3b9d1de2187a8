#pragma once

#include "screen/Grid.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Texture.hpp>
#include <SFML/Graphics/Vertex.hpp>

#include <memory>
#include <vector>

// One grid cell: a black 8 x 8 square, then the 6 x 6 inset square in `color`.
// Coordinates are floats so a cell far off the grid (a state from a peer
// carries any int) never overflows when turned into pixels.
void DrawRect(float x, float y, sf::Color color, sf::RenderTarget& window);

// The cells of one frame, collected so they reach the screen in a single draw
// call instead of 750 rectangles, painting the pixels DrawRect would paint.
// The game's colours are opaque, and a batch counts on it.
class CellBatch {
public:
    struct Cell {
        float x;
        float y;
        sf::Color color;
    };

    void Clear();
    void Add(float x, float y, sf::Color color);
    // Cells added one after another along a row or a column in one colour form
    // a run, drawn as one rectangle (two triangles) that repeats the cell's
    // pattern. The border and each paddle are a run apiece, so a frame is a
    // few rectangles.
    void DrawBatched(sf::RenderTarget& target);
    // The cells added since the last Clear, in order.
    const std::vector<Cell>& GetCells() const;

private:
    void AddRun(const Cell& first, const Cell& last);
    const sf::Texture& Pattern();

    std::vector<Cell> _cells;
    std::vector<sf::Vertex> _vertices;
    // Made at the first batched draw: a texture wants the renderer, which a
    // field that never draws (the rules' tests) must not need.
    std::unique_ptr<sf::Texture> _pattern;
};

// The red border around the grid: the top and bottom rows, then the left and
// right columns, each line whole so it reaches the screen as a single run.
void AddBorder(CellBatch& cells);
