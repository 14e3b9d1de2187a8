#include "game/Cells.h"

#include <SFML/Graphics/RectangleShape.hpp>

namespace {

void AddQuad(std::vector<sf::Vertex>& quads, float left, float top, float size, sf::Color color) {
    quads.emplace_back(sf::Vector2f(left, top), color);
    quads.emplace_back(sf::Vector2f(left + size, top), color);
    quads.emplace_back(sf::Vector2f(left + size, top + size), color);
    quads.emplace_back(sf::Vector2f(left, top + size), color);
}

void DrawSquare(sf::RenderTarget& target, float left, float top, float size, sf::Color color) {
    sf::RectangleShape square(sf::Vector2f(size, size));
    square.setPosition(left, top);
    square.setFillColor(color);
    target.draw(square);
}

}  // namespace

void DrawRect(float x, float y, sf::Color color, sf::RenderTarget& window) {
    const float left = x * kCellSize;
    const float top = y * kCellSize;
    DrawSquare(window, left, top, kCellSize, sf::Color::Black);
    DrawSquare(window, left + 1.f, top + 1.f, kCellSize - 2.f, color);
}

void CellBatch::Clear() {
    _cells.clear();
}

void CellBatch::Add(float x, float y, sf::Color color) {
    _cells.push_back({x, y, color});
}

void CellBatch::DrawBatched(sf::RenderTarget& target) {
    _quads.clear();
    for (const Cell& cell : _cells) {
        const float left = cell.x * kCellSize;
        const float top = cell.y * kCellSize;
        AddQuad(_quads, left, top, kCellSize, sf::Color::Black);
        AddQuad(_quads, left + 1.f, top + 1.f, kCellSize - 2.f, cell.color);
    }
    if (!_quads.empty()) target.draw(_quads.data(), _quads.size(), sf::Quads);
}

void CellBatch::DrawEach(sf::RenderTarget& target) const {
    for (const Cell& cell : _cells) DrawRect(cell.x, cell.y, cell.color, target);
}
