#include "game/Cells.h"

#include <SFML/Graphics/Image.hpp>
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

// Differences, not sums, so that two cells far off the grid, where a float
// no longer tells neighbours apart, are never taken for a run.
bool Follows(float next, float last) {
    return next - last == 1.f;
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
    _opaque = true;
}

void CellBatch::Add(float x, float y, sf::Color color) {
    _cells.push_back({x, y, color});
    _opaque = _opaque && color.a == 255;
}

void CellBatch::DrawBatched(sf::RenderTarget& target) {
    // Overwriting stands in for the two rectangles only when nothing shows
    // through; a see-through colour takes the quads, which blend as they do.
    if (!_opaque) {
        DrawQuads(target);
        return;
    }
    _vertices.clear();
    std::size_t first = 0;
    while (first < _cells.size()) {
        const Cell& start = _cells[first];
        std::size_t last = first;
        if (first + 1 < _cells.size()) {
            const Cell& second = _cells[first + 1];
            const bool across = Follows(second.x, start.x) && second.y == start.y;
            const bool down = second.x == start.x && Follows(second.y, start.y);
            while (last + 1 < _cells.size()) {
                const Cell& a = _cells[last];
                const Cell& b = _cells[last + 1];
                const bool next = b.color == start.color && ((across && Follows(b.x, a.x) && b.y == a.y) ||
                                                             (down && b.x == a.x && Follows(b.y, a.y)));
                if (!next) break;
                ++last;
            }
        }
        AddRun(start, _cells[last]);
        first = last + 1;
    }
    if (_vertices.empty()) return;
    // Each run paints all of its cells, black rings included, in opaque
    // colours: writing the pixels gives what blending the rectangles gives.
    sf::RenderStates states(sf::BlendNone);
    states.texture = &Pattern();
    target.draw(_vertices.data(), _vertices.size(), sf::Quads, states);
}

void CellBatch::AddRun(const Cell& first, const Cell& last) {
    const float left = first.x * kCellSize;
    const float top = first.y * kCellSize;
    // Texture coordinates count from the run's own corner, so they stay small
    // wherever the run is.
    const float width = (last.x - first.x + 1.f) * kCellSize;
    const float height = (last.y - first.y + 1.f) * kCellSize;
    const sf::Color color = first.color;
    _vertices.emplace_back(sf::Vector2f(left, top), color, sf::Vector2f(0.f, 0.f));
    _vertices.emplace_back(sf::Vector2f(left + width, top), color, sf::Vector2f(width, 0.f));
    _vertices.emplace_back(sf::Vector2f(left + width, top + height), color, sf::Vector2f(width, height));
    _vertices.emplace_back(sf::Vector2f(left, top + height), color, sf::Vector2f(0.f, height));
}

// One cell as DrawRect paints it, in white so the vertex colour tints the
// inset and leaves the black ring black; repeated along a run.
const sf::Texture& CellBatch::Pattern() {
    if (!_pattern) {
        const unsigned size = static_cast<unsigned>(kCellSize);
        sf::Image cell;
        cell.create(size, size, sf::Color::Black);
        for (unsigned y = 1; y + 1 < size; ++y)
            for (unsigned x = 1; x + 1 < size; ++x) cell.setPixel(x, y, sf::Color::White);
        _pattern = std::make_unique<sf::Texture>();
        _pattern->loadFromImage(cell);
        _pattern->setRepeated(true);
    }
    return *_pattern;
}

void CellBatch::DrawQuads(sf::RenderTarget& target) {
    _vertices.clear();
    for (const Cell& cell : _cells) {
        const float left = cell.x * kCellSize;
        const float top = cell.y * kCellSize;
        AddQuad(_vertices, left, top, kCellSize, sf::Color::Black);
        AddQuad(_vertices, left + 1.f, top + 1.f, kCellSize - 2.f, cell.color);
    }
    if (!_vertices.empty()) target.draw(_vertices.data(), _vertices.size(), sf::Quads);
}

void CellBatch::DrawEach(sf::RenderTarget& target) const {
    for (const Cell& cell : _cells) DrawRect(cell.x, cell.y, cell.color, target);
}

void AddBorder(CellBatch& cells) {
    // Every border cell is the same red, so the order changes no pixel, the
    // corners included.
    const sf::Color red = sf::Color::Red;
    for (const float row : {0.f, static_cast<float>(kRows - 1)})
        for (int a = 0; a < kColumns; ++a) cells.Add(static_cast<float>(a), row, red);
    for (const float column : {0.f, static_cast<float>(kColumns - 1)})
        for (int b = 0; b < kRows; ++b) cells.Add(column, static_cast<float>(b), red);
}
