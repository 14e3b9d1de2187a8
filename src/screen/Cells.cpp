#include "screen/Cells.h"

#include "screen/Media.h"

#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/PrimitiveType.hpp>
#include <SFML/Graphics/RectangleShape.hpp>

namespace {

void DrawSquare(sf::RenderTarget& target, float left, float top, float size, sf::Color color) {
    sf::RectangleShape square(sf::Vector2f(size, size));
    square.setPosition(sf::Vector2f(left, top));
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
}

void CellBatch::Add(float x, float y, sf::Color color) {
    _cells.push_back({x, y, color});
}

const std::vector<CellBatch::Cell>& CellBatch::GetCells() const {
    return _cells;
}

void CellBatch::DrawBatched(sf::RenderTarget& target) {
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
    target.draw(_vertices.data(), _vertices.size(), sf::PrimitiveType::Triangles, states);
}

void CellBatch::AddRun(const Cell& first, const Cell& last) {
    const float left = first.x * kCellSize;
    const float top = first.y * kCellSize;
    // Texture coordinates count from the run's own corner, so they stay small
    // wherever the run is.
    const float width = (last.x - first.x + 1.f) * kCellSize;
    const float height = (last.y - first.y + 1.f) * kCellSize;
    const sf::Color color = first.color;
    const sf::Vertex topLeft{sf::Vector2f(left, top), color, sf::Vector2f(0.f, 0.f)};
    const sf::Vertex topRight{sf::Vector2f(left + width, top), color, sf::Vector2f(width, 0.f)};
    const sf::Vertex bottomRight{sf::Vector2f(left + width, top + height), color, sf::Vector2f(width, height)};
    const sf::Vertex bottomLeft{sf::Vector2f(left, top + height), color, sf::Vector2f(0.f, height)};
    // Two triangles sharing the diagonal: an axis-aligned rectangle on whole
    // pixels, each pixel painted once, as a quad would paint it.
    for (const sf::Vertex& corner : {topLeft, topRight, bottomRight, topLeft, bottomRight, bottomLeft})
        _vertices.push_back(corner);
}

// One cell as DrawRect paints it, in white so the vertex colour tints the
// inset and leaves the black ring black; repeated along a run.
const sf::Texture& CellBatch::Pattern() {
    if (!_pattern) {
        const unsigned size = static_cast<unsigned>(kCellSize);
        sf::Image cell = MakeImage(size, size, sf::Color::Black);
        for (unsigned y = 1; y + 1 < size; ++y)
            for (unsigned x = 1; x + 1 < size; ++x) SetPixel(cell, x, y, sf::Color::White);
        _pattern = std::make_unique<sf::Texture>();
        // An 8 x 8 texture fails only without a renderer, where nothing is drawn anyway.
        if (!_pattern->loadFromImage(cell)) return *_pattern;
        _pattern->setRepeated(true);
    }
    return *_pattern;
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
