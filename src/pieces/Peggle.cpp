#include "pieces/Peggle.h"

#include "screen/Cells.h"
#include "screen/Grid.h"
#include "screen/Media.h"
#include "screen/Words.h"

#include <cstdlib>
#include <ctime>

namespace {

void PlayOnSpeaker(sf::Sound& sound) {
    sound.play();
}

// Seeded with the clock on every serve, so each rally starts its own way.
void SeedWithClock() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

int DrawFromC() {
    return std::rand();
}
}  // namespace

ServeRandom ClockSeededRandom() {
    return ServeRandom{SeedWithClock, DrawFromC};
}

// A sound is made with its buffer; loading the buffer afterwards reaches the sound too.
Peggle::Peggle(sf::Vector2i pos)
    : _pos(pos), _vel(0, 0), _posReset(pos), _soundHit(_soundBuffer), _playHit(PlayOnSpeaker) {
    if (!_soundBuffer.loadFromFile("hit.wav")) PrintDiagnostic(kSoundMissing);
    _soundHit.setBuffer(_soundBuffer);
    SetLooping(_soundHit, false);
}

sf::Vector2i Peggle::GetPosition() const {
    return _pos;
}

void Peggle::SetPosition(sf::Vector2i pos) {
    _pos = pos;
}

sf::Vector2i Peggle::GetVelocity() const {
    return _vel;
}

void Peggle::SetVelocity(sf::Vector2i vel) {
    _vel = vel;
}

bool Peggle::IsMoving() const {
    return _moving;
}

int Peggle::GetWarmUpDelay() const {
    return _warmUpDelay;
}

int Peggle::GetLoopCounter() const {
    return _loopCounter;
}

void Peggle::Start() {
    _random.seed();
    const int m1 = _random.draw() % 2;
    const int m2 = _random.draw() % 2;
    const int vv = _random.draw() % 2 + 1;
    _vel = sf::Vector2i(m1 != 0 ? _horizontalVel : -_horizontalVel, m2 != 0 ? vv : -vv);
    _moving = true;
}

void Peggle::Update() {
    // Warm-up: every other step stands still until 25 have been skipped. The
    // counter survives Reset, so an odd count makes the next serve start by waiting.
    if (_warmUpDelay > 0 && _moving) {
        ++_loopCounter;
        if (_loopCounter % 2 == 0) {
            --_warmUpDelay;
            return;
        }
    }

    const int nextRow = _pos.y + _vel.y;
    if (nextRow == kLastRow + 1 && _vel.y == 2) {
        _pos.y += 1;  // stop on the last row instead of entering the border
        _pos.x += _vel.x;
        ReflectV();
    } else if (nextRow == kFirstRow - 1 && _vel.y == -2) {
        _pos.y -= 1;
        _pos.x += _vel.x;
        ReflectV();
    } else {
        if ((_pos.y == kLastRow && _vel.y > 0) || (_pos.y == kFirstRow && _vel.y < 0)) ReflectV();
        _pos += _vel;
    }
}

void Peggle::ReflectV() {
    _vel.y = -_vel.y;
    PlayHitSound();
}

void Peggle::ReflectH() {
    _vel.x = -_vel.x;
    PlayHitSound();
}

void Peggle::PlayHitSound() {
    _playHit(_soundHit);
}

void Peggle::Reset() {
    _pos = _posReset;
    _vel = sf::Vector2i(0, 0);
    _moving = false;
    _warmUpDelay = kWarmUpSkips;
}

void Peggle::Draw(CellBatch& cells) const {
    cells.Add(static_cast<float>(_pos.x), static_cast<float>(_pos.y), sf::Color::Yellow);
}

void Peggle::SetHitSoundPlayer(HitSoundPlayer player) {
    _playHit = player;
}

void Peggle::SetServeRandom(ServeRandom random) {
    _random = random;
}
