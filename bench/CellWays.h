#pragma once

// The ways of drawing a frame's cells that the game tried and left, kept here
// to time against the one it draws (CellBatch::DrawBatched): every cell as two
// rectangles of its own, and every cell as two squares in one vertex array.
// Both paint the pixels DrawBatched paints.

#include "screen/Cells.h"

#include <SFML/Graphics/PrimitiveType.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/Vertex.hpp>

#include <vector>

// 750 draw calls for the mid-game frame.
inline void DrawEachCell(const CellBatch& cells, sf::RenderTarget& target) {
    for (const CellBatch::Cell& cell : cells.GetCells()) DrawRect(cell.x, cell.y, cell.color, target);
}

// One draw call of 1500 squares, two triangles each.
class CellSquares {
public:
    void Draw(const CellBatch& cells, sf::RenderTarget& target) {
        _vertices.clear();
        for (const CellBatch::Cell& cell : cells.GetCells()) {
            const float left = cell.x * kCellSize;
            const float top = cell.y * kCellSize;
            AddSquare(left, top, kCellSize, sf::Color::Black);
            AddSquare(left + 1.f, top + 1.f, kCellSize - 2.f, cell.color);
        }
        if (!_vertices.empty()) target.draw(_vertices.data(), _vertices.size(), sf::PrimitiveType::Triangles);
    }

private:
    void AddSquare(float left, float top, float size, sf::Color color) {
        const sf::Vertex topLeft{sf::Vector2f(left, top), color};
        const sf::Vertex topRight{sf::Vector2f(left + size, top), color};
        const sf::Vertex bottomRight{sf::Vector2f(left + size, top + size), color};
        const sf::Vertex bottomLeft{sf::Vector2f(left, top + size), color};
        for (const sf::Vertex& corner : {topLeft, topRight, bottomRight, topLeft, bottomRight, bottomLeft})
            _vertices.push_back(corner);
    }

    std::vector<sf::Vertex> _vertices;
};
