#include "game/Match.h"

#include "screen/Grid.h"

#include <cstdlib>
#include <ctime>
#include <utility>

namespace {

const sf::Vector2i kClientPadStart(2, 32);
const sf::Vector2i kServerPadStart(97, 32);
const sf::Vector2i kBallStart(50, 37);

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

Match::Match(HitSound hitSound, ServeRandom random)
    : _clientPad(kClientPadStart, sf::Color::Cyan),
      _serverPad(kServerPadStart, sf::Color::Green),
      _peggle(kBallStart, std::move(hitSound), random) {}

void Match::UpdateServer(const HeldKeys& keys) {
    _hadBip = 0;
    if (!_peggle.IsMoving() && keys.space) _peggle.Start();

    const int x = _peggle.GetPosition().x;
    if (x < 0 || x > kColumns - 1) {
        if (x < 0)
            _nServerScore += 1;
        else
            _nClientScore += 1;
        _peggle.Reset();
        _clientPad.Reset();
        _serverPad.Reset();
    } else if (_peggle.GetVelocity().x > 0) {
        _hadBip = PeggleHit_SP();
    } else {
        _hadBip = PeggleHit_CP();
    }

    // The client's paddle moves in every frame, even the one that scores.
    _clientPad.Update(_acaoCliente);
    if (keys.up)
        _serverPad.MoveUp();
    else if (keys.down)
        _serverPad.MoveDown();
}

void Match::UpdateClient(const HeldKeys& keys) {
    _acaoCliente = 0;
    if (keys.up)
        _acaoCliente = 1;
    else if (keys.down)
        _acaoCliente = -1;
}

int Match::PeggleHit_CP() {
    return PeggleHit(_clientPad, -1);
}

int Match::PeggleHit_SP() {
    return PeggleHit(_serverPad, 1);
}

// The ball's step against one paddle; `toward` is the paddle's side, -1 for
// the client's on the left, 1 for the server's on the right.
int Match::PeggleHit(const Pad& pad, int toward) {
    const sf::Vector2i p = pad.GetPosition();
    const sf::Vector2i b = _peggle.GetPosition();
    const sf::Vector2i v = _peggle.GetVelocity();

    // The ball would enter the paddle's column during this step: put it beside
    // the paddle instead. This is no ball step, so the warm-up neither waits nor counts.
    const sf::Vector2i ahead = b + sf::Vector2i(toward, v.y);
    if (b.x + 2 * toward == p.x && pad.IsHitAt(ahead)) {
        _peggle.SetPosition(sf::Vector2i(p.x - toward, b.y + v.y));
        _peggle.SetVelocity(sf::Vector2i(v.x, pad.GetHitVelocity(ahead)));
        _peggle.ReflectH();
        return 1;
    }
    if (b.x + toward == p.x && pad.IsHitAt(b)) {
        _peggle.SetVelocity(sf::Vector2i(v.x, pad.GetHitVelocity(b)));
        _peggle.ReflectH();
        _peggle.Update();
        return 1;
    }
    _peggle.Update();
    return 0;
}

bool Match::IsOver() const {
    return _nClientScore == kWinningScore || _nServerScore == kWinningScore;
}
