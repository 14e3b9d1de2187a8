#pragma once

#include "pieces/ClientPad.h"
#include "pieces/Peggle.h"
#include "pieces/ServerPad.h"
#include "screen/Keys.h"

// The score that ends the game, whoever reaches it.
constexpr int kWinningScore = 10;

// The game's serves: the C library's generator, seeded with the clock's
// second at every serve.
ServeRandom ClockSeededRandom();

// What a frame of play decides, apart from the screen: the serve, the ball's
// step against the paddles and its hit flag, the points and the end at 10.
// The server's match plays; the client's only turns its player's keys into
// the paddle action and holds what the server's state says.
class Match {
public:
    Match(HitSound hitSound, ServeRandom random);

    // One server frame: a serve on Space, a point once the ball has left the
    // grid or else the ball's step, then the client's paddle by its last
    // action and the server's by the keys.
    void UpdateServer(const HeldKeys& keys);
    // One client frame: the keys become the action the client sends.
    void UpdateClient(const HeldKeys& keys);
    // The ball's step against the client's (left) or the server's (right)
    // paddle; 1 when it hit that paddle.
    int PeggleHit_CP();
    int PeggleHit_SP();
    // A score has reached 10.
    bool IsOver() const;

    // Plain access, here in the header: the field reads them every frame.
    ClientPad& GetClientPad() { return _clientPad; }
    const ClientPad& GetClientPad() const { return _clientPad; }
    ServerPad& GetServerPad() { return _serverPad; }
    const ServerPad& GetServerPad() const { return _serverPad; }
    Peggle& GetPeggle() { return _peggle; }
    const Peggle& GetPeggle() const { return _peggle; }
    int GetClientScore() const { return _nClientScore; }
    int GetServerScore() const { return _nServerScore; }
    void SetClientScore(int score) { _nClientScore = score; }
    void SetServerScore(int score) { _nServerScore = score; }
    // 1 when the ball hit a paddle in this server frame.
    int GetHadBip() const { return _hadBip; }
    // The client's paddle action: 1 up, -1 down, anything else none.
    int GetAcaoCliente() const { return _acaoCliente; }
    void SetAcaoCliente(int action) { _acaoCliente = action; }

private:
    int PeggleHit(const Pad& pad, int toward);

    ClientPad _clientPad;
    ServerPad _serverPad;
    Peggle _peggle;
    int _nClientScore = 0;
    int _nServerScore = 0;
    int _hadBip = 0;
    int _acaoCliente = 0;
};
