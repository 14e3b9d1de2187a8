#pragma once

#include <SFML/Audio/Sound.hpp>
#include <SFML/Audio/SoundBuffer.hpp>
#include <SFML/System/Vector2.hpp>

class CellBatch;

// How the ball makes its hit sound; tests hand in a counter instead of a speaker.
using HitSoundPlayer = void (*)(sf::Sound& sound);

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
};
