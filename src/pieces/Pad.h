#pragma once

#include <SFML/Graphics/Color.hpp>
#include <SFML/System/Vector2.hpp>

class CellBatch;

// A paddle: one column wide, 12 rows tall; moving, it stays within the
// grid's rows inside the border (its top row 1 to 62).
class Pad {
public:
    static constexpr int kLength = 12;

    Pad(sf::Vector2i pos, sf::Color colour);

    void Draw(CellBatch& cells) const;
    sf::Vector2i GetPosition() const;
    void SetPosition(sf::Vector2i pos);
    bool IsHitAt(sf::Vector2i pos) const;
    int GetHitVelocity(sf::Vector2i hitPos) const;
    void Reset();
    void MoveUp();
    void MoveDown();

protected:
    sf::Vector2i _pos;
    sf::Color _c;
    sf::Vector2i _posReset;
    int _vel[kLength];
};
