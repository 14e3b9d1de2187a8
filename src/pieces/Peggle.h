#pragma once

#include <SFML/System/Vector2.hpp>

#include <functional>

class CellBatch;

// How the ball makes its hit sound: the game plays "hit.wav", tests count.
using HitSound = std::function<void()>;

// Where a serve's random numbers come from: `seed` once at every serve, then
// `draw` three times. The game seeds the C library's generator with the clock;
// tests hand in their own numbers to reach each serve on purpose.
struct ServeRandom {
    void (*seed)();
    int (*draw)();
};

// The ball: one cell moving by whole cells per step, bouncing off the top and
// bottom walls, with a slow warm-up at the start of every rally. What it does
// against the paddles and the points is the match's.
class Peggle {
public:
    static constexpr int kWarmUpSkips = 25;

    Peggle(sf::Vector2i pos, HitSound hitSound, ServeRandom random);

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

private:
    bool _moving = false;
    const int _horizontalVel = 2;
    sf::Vector2i _pos;
    sf::Vector2i _vel;
    sf::Vector2i _posReset;
    int _warmUpDelay = kWarmUpSkips;
    int _loopCounter = 0;
    HitSound _playHit;
    ServeRandom _random;
};
