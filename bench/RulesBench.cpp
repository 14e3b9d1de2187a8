#include "BenchSupport.h"
#include "support/HeadlessTarget.h"

#include <benchmark/benchmark.h>

namespace {

// One server frame of rules: serves, ball steps, paddle hits, points and the
// score texts. The keys cycle so both paddles keep moving and the ball is
// served again after every point; scores are wound back before anyone wins.
void ServerUpdate(benchmark::State& state) {
    HeadlessTarget target;
    HeldKeys keys;
    Field field(target, 1);
    SetUpRally(field);
    field.SetKeySource(&keys);
    unsigned frame = 0;
    for (auto _ : state) {
        ++frame;
        keys.space = true;
        keys.up = (frame / 20) % 2 == 0;
        keys.down = !keys.up;
        field.ProcessarRespostaCliente(keys.up ? "-1\r\n" : "1\r\n");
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
