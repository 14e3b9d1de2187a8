#pragma once

#include <SFML/Audio/Sound.hpp>
#include <SFML/Audio/SoundBuffer.hpp>
#include <SFML/System/Vector2.hpp>

class CellBatch;

// How the ball makes its hit sound; tests hand in a counter instead of a speaker.
using HitSoundPlayer = void (*)(sf::Sound& sound);

// Where a serve's random numbers come from: `seed` once at every serve, then
// `draw` three times. The game seeds the C library's generator with the clock;
// tests hand in their own numbers to reach each serve on purpose.
struct ServeRandom {
    void (*seed)();
    int (*draw)();
};
ServeRandom ClockSeededRandom();

// The ball: one cell moving by whole cells per step, bouncing off the top and
// bottom walls, with a slow warm-up at the start of every rally.
class Peggle {
public:
    static constexpr int kWarmUpSkips = 25;

    explicit Peggle(sf::Vector2i pos);

    sf::Vector2i GetPosition() const;
    void SetPosition(sf::Vector2i pos);
    sf::Vector2i GetVelocity() const;
    void SetVelocity(sf::Vector2i vel);
    bool IsMoving() const;
    int GetWarmUpDelay() const;
    int GetLoopCounter() const;

    void Start();
    void Update();
    void ReflectV();
    void ReflectH();
    void PlayHitSound();
    void Reset();
    void Draw(CellBatch& cells) const;

    void SetHitSoundPlayer(HitSoundPlayer player);
    void SetServeRandom(ServeRandom random);

private:
    bool _moving = false;
    const int _horizontalVel = 2;
    sf::Vector2i _pos;
    sf::Vector2i _vel;
    sf::Vector2i _posReset;
    sf::SoundBuffer _soundBuffer;
    sf::Sound _soundHit;
    int _warmUpDelay = kWarmUpSkips;
    int _loopCounter = 0;
    HitSoundPlayer _playHit;
    ServeRandom _random = ClockSeededRandom();
};
