#include "BenchSupport.h"
#include "support/HeadlessTarget.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// One server frame of rules: serves, ball steps, paddle hits, points and the
// score texts. Both paddles sweep up and down, out of step, and the ball is
// served again after every point; scores are wound back before anyone wins.
void ServerUpdate(benchmark::State& state) {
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
        // A turn every 20 frames; the client's action arrives only then, so
        // its parsing hardly weighs on the rules' time.
        if (++frame % 20 == 0) {
            keys.up = !keys.up;
            keys.down = !keys.up;
            field.ProcessarRespostaCliente(keys.up ? clientDown : clientUp);
        }
        field.Update();
        if (field.GetClientScore() >= 9 || field.GetServerScore() >= 9) {
            field.SetClientScore(0);
            field.SetServerScore(0);
        }
        benchmark::DoNotOptimize(field.GetHadBip());
    }
}
BENCHMARK(ServerUpdate);

}  // namespace
