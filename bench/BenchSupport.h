#pragma once

#include "game/Field.h"
#include "pieces/Peggle.h"

#include <SFML/Audio/Sound.hpp>

// The timings are of the game's own work, not of the speaker.
inline void SilentHit(sf::Sound&) {}

// The field as it looks mid-game: paddles away from their start, the ball in
// flight, both scores on the board.
inline void SetUpRally(Field& field) {
    field.GetPeggle().SetHitSoundPlayer(SilentHit);
    field.SetPosition_CP(sf::Vector2i(2, 20));
    field.SetPosition_SP(sf::Vector2i(97, 50));
    field.SetPosition_PG(sf::Vector2i(61, 18));
    field.SetClientScore(3);
    field.SetServerScore(7);
    field.UpdateScoreTexts();
}
