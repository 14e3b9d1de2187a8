#pragma once

#include "game/Field.h"
#include "pieces/ClientPad.h"
#include "pieces/Peggle.h"
#include "pieces/ServerPad.h"
#include "support/HeadlessTarget.h"
#include "support/HitSounds.h"

#include <gtest/gtest.h>

// A field with no window: keys come from `keys`, hit sounds are counted.
class FieldFixture : public testing::Test {
protected:
    explicit FieldFixture(int amIServer = 1) : field(target, amIServer) {
        field.SetKeySource(&keys);
        field.GetPeggle().SetHitSoundPlayer(HitSounds::Record);
        HitSounds::Count() = 0;
    }

    Peggle& Ball() { return field.GetPeggle(); }

    // Puts the ball somewhere with a velocity but not serving, so no warm-up applies.
    void PlaceBall(sf::Vector2i pos, sf::Vector2i vel) {
        field.SetPosition_PG(pos);
        Ball().SetVelocity(vel);
    }

    HeadlessTarget target;
    HeldKeys keys;
    Field field;
};
