#include "pieces/Pad.h"

#include "screen/Cells.h"
#include "screen/Grid.h"

#include <algorithm>

namespace {
// Rows near the ends send the ball off steeply, the middle four send it back flat.
constexpr int kHitVelocities[Pad::kLength] = {-2, -2, -1, -1, 0, 0, 0, 0, 1, 1, 2, 2};
}  // namespace

Pad::Pad(sf::Vector2i pos, sf::Color colour) : _pos(pos), _c(colour), _posReset(pos) {
    std::copy(std::begin(kHitVelocities), std::end(kHitVelocities), _vel);
}

void Pad::Draw(CellBatch& cells) const {
    for (int i = 0; i < kLength; ++i)
        cells.Add(static_cast<float>(_pos.x), static_cast<float>(_pos.y) + static_cast<float>(i), _c);
}

sf::Vector2i Pad::GetPosition() const {
    return _pos;
}

void Pad::SetPosition(sf::Vector2i pos) {
    _pos = pos;
}

bool Pad::IsHitAt(sf::Vector2i pos) const {
    // Widened so a paddle placed anywhere by a peer's state cannot overflow.
    const long long offset = static_cast<long long>(pos.y) - _pos.y;
    return offset >= 0 && offset < kLength;
}

int Pad::GetHitVelocity(sf::Vector2i hitPos) const {
    if (!IsHitAt(hitPos)) return 0;  // callers ask only after IsHitAt; never read off the table
    return _vel[hitPos.y - _pos.y];
}

void Pad::Reset() {
    _pos = _posReset;
}

void Pad::MoveUp() {
    if (_pos.y > kFirstRow) _pos.y -= 1;
}

void Pad::MoveDown() {
    // Its last cell stops on the last row.
    if (_pos.y + kLength - 1 < kLastRow) _pos.y += 1;
}
