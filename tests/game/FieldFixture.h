#pragma once

#include "game/Field.h"
#include "game/Match.h"
#include "support/HeadlessTarget.h"
#include "support/HitSounds.h"

#include <gtest/gtest.h>

// A field with no window: keys come from `keys`, hit sounds are counted.
class FieldFixture : public testing::Test {
protected:
    explicit FieldFixture(int amIServer = 1) : field(target, amIServer) {
        field.SetKeySource(&keys);
        field.SetHitSound(HitSounds::Record);
        HitSounds::Count() = 0;
    }

    Peggle& Ball() { return match.GetPeggle(); }

    // Puts the ball somewhere with a velocity but not serving, so no warm-up applies.
    void PlaceBall(sf::Vector2i pos, sf::Vector2i vel) {
        field.SetPosition_PG(pos);
        Ball().SetVelocity(vel);
    }

    HeadlessTarget target;
    HeldKeys keys;
    Field field;
    Match& match = field.GetMatch();  // what the field plays
};
