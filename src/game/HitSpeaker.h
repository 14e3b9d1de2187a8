#pragma once

#include <SFML/Audio/Sound.hpp>
#include <SFML/Audio/SoundBuffer.hpp>

// The ball's hit sound, loaded from "hit.wav" by whoever builds the game and
// handed to the ball as its seam. Without the file, or with one that does not
// load, a line on standard output says so and the game plays silently.
class HitSpeaker {
public:
    HitSpeaker();
    HitSpeaker(const HitSpeaker&) = delete;
    HitSpeaker& operator=(const HitSpeaker&) = delete;

    void Play();

private:
    sf::SoundBuffer _soundBuffer;
    sf::Sound _soundHit;
};
