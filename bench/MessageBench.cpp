/*
 * Times writing and parsing the two texts that server and client exchange each frame, with no
 * window or connection. The fixture builds a field in mid-rally before a benchmark runs and drops
 * it afterwards. Each loop then calls one message method on that field, so parsing overwrites the
 * same state on every pass.
 */
#include "BenchSupport.h"
#include "support/HeadlessTarget.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// The messages of one frame, as the mid-game field writes them.
const char* const kStateText = "2,20,97,50,61,18,3,7,0,666\r\n";
// The action of a client holding down: Field::Update sends 1 for up, -1 for down and 0 for
// neither.
const char* const kActionText = "-1\r\n";

class Messages : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State&) override {
        field = std::make_unique<Field>(target, 1);
        SetUpRally(*field);
    }
    void TearDown(const benchmark::State&) override { field.reset(); }

protected:
    // Declared before the field, which keeps a reference to it, so it is destroyed after the
    // field.
    HeadlessTarget target;
    std::unique_ptr<Field> field;
};

BENCHMARK_F(Messages, GerarMensagemServidor)(benchmark::State& state) {
    for (auto _ : state) {
        std::string text = field->GerarMensagemServidor();
        benchmark::DoNotOptimize(text);
    }
}

BENCHMARK_F(Messages, ProcessarRespostaServidor)(benchmark::State& state) {
    const std::string text = kStateText;
    for (auto _ : state) {
        // The ninth number, the hit flag, is 0 here, so no pass plays the hit sound.
        field->ProcessarRespostaServidor(text);
        benchmark::ClobberMemory();
    }
}

BENCHMARK_F(Messages, GerarMensagemCliente)(benchmark::State& state) {
    for (auto _ : state) {
        std::string text = field->GerarMensagemCliente();
        benchmark::DoNotOptimize(text);
    }
}

BENCHMARK_F(Messages, ProcessarRespostaCliente)(benchmark::State& state) {
    const std::string text = kActionText;
    for (auto _ : state) {
        field->ProcessarRespostaCliente(text);
        benchmark::ClobberMemory();
    }
}

}  // namespace
