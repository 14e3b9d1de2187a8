#include "BenchSupport.h"
#include "game/Match.h"
#include "support/HeadlessTarget.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// One server frame of rules: serves, ball steps, paddle hits and points,
// without the field around them. Both paddles sweep up and down, out of step,
// and the ball is served again after every point; scores are wound back before
// anyone wins.
void ServerUpdate(benchmark::State& state) {
    HeldKeys keys;
    keys.space = true;
    Match match(SilentHit, ClockSeededRandom());
    match.GetClientPad().SetPosition(sf::Vector2i(2, 20));
    match.GetServerPad().SetPosition(sf::Vector2i(97, 50));
    match.GetPeggle().SetPosition(sf::Vector2i(61, 18));
    match.SetClientScore(3);
    match.SetServerScore(7);
    unsigned frame = 0;
    for (auto _ : state) {
        // A turn every 20 frames, and the client's action with it.
        if (++frame % 20 == 0) {
            keys.up = !keys.up;
            keys.down = !keys.up;
            match.SetAcaoCliente(keys.up ? -1 : 1);
        }
        match.UpdateServer(keys);
        if (match.GetClientScore() >= 9 || match.GetServerScore() >= 9) {
            match.SetClientScore(0);
            match.SetServerScore(0);
        }
        benchmark::DoNotOptimize(match.GetHadBip());
    }
}
BENCHMARK(ServerUpdate);

// The same frames through the field, as the game plays them: the keys handed
// in, the rules and the score texts.
void FieldServerUpdate(benchmark::State& state) {
    HeadlessTarget target;
    HeldKeys keys;
    keys.space = true;
    Field field(target, 1);
    SetUpRally(field);
    field.SetKeySource(&keys);
    const std::string clientUp = "1\r\n";
    const std::string clientDown = "-1\r\n";
    unsigned frame = 0;
    for (auto _ : state) {
        // The client's action arrives only at a turn, so its parsing hardly
        // weighs on the rules' time.
        if (++frame % 20 == 0) {
            keys.up = !keys.up;
            keys.down = !keys.up;
            field.ProcessarRespostaCliente(keys.up ? clientDown : clientUp);
        }
        field.Update();
        if (field.GetMatch().GetClientScore() >= 9 || field.GetMatch().GetServerScore() >= 9) {
            field.SetClientScore(0);
            field.SetServerScore(0);
        }
        benchmark::DoNotOptimize(field.GetMatch().GetHadBip());
    }
}
BENCHMARK(FieldServerUpdate);

}  // namespace
