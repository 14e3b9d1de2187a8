// Every result of asking the router, as the one line the waiting screen shows.

#include "game/MappingLine.h"
#include "net/mapping/FakeRouters.h"

#include <gtest/gtest.h>

namespace {

// A router that takes only mappings without end.
MappingResult Permanent(MappingResult result) {
    result.permanent = true;
    return result;
}

struct LineCase {
    const char* name;
    MappingResult result;
    const char* line;
};

const LineCase kLines[] = {
    {"asking", Result(MappingOutcome::Asking), "Internet: consultando o roteador..."},
    {"mapped by UPnP", Result(MappingOutcome::Mapped, "11.22.33.2", 5000, MappingProtocol::Upnp),
     "Internet: 11.22.33.2:5000"},
    {"mapped by NAT-PMP on another port", Result(MappingOutcome::Mapped, "203.1.113.9", 40123, MappingProtocol::NatPmp),
     "Internet: 203.1.113.9:40123"},
    {"mapped, with a pinhole", Result(MappingOutcome::Mapped, "11.22.33.2", 1, MappingProtocol::Upnp, true),
     "Internet: 11.22.33.2:1"},
    {"mapped without end", Permanent(Result(MappingOutcome::Mapped, "11.22.33.2", 5000, MappingProtocol::Upnp)),
     "Internet: 11.22.33.2:5000 (sem prazo no roteador)"},
    {"no router", Result(MappingOutcome::NoRouter), "Internet: nenhum roteador respondeu."},
    {"refused", Result(MappingOutcome::Refused), "Internet: o roteador recusou abrir a porta."},
    {"no thread to ask on", Result(MappingOutcome::NotStarted), "Internet: o sistema nao deixou consultar o roteador."},
    {"port 0", Result(MappingOutcome::NoPort), "Internet: porta 0 em PORTA.txt, nada pedido ao roteador."},
    {"carrier-grade NAT", Result(MappingOutcome::NotPublic, "100.64.0.2"),
     "Internet: NAT da operadora, sem acesso de fora."},
    {"carrier-grade NAT, top of the range", Result(MappingOutcome::NotPublic, "100.127.255.254"),
     "Internet: NAT da operadora, sem acesso de fora."},
    {"just above the shared range", Result(MappingOutcome::NotPublic, "100.128.0.1"),
     "Internet: NAT duplo, sem acesso de fora."},
    {"just below it", Result(MappingOutcome::NotPublic, "100.63.0.1"), "Internet: NAT duplo, sem acesso de fora."},
    {"double NAT", Result(MappingOutcome::NotPublic, "192.168.1.1"), "Internet: NAT duplo, sem acesso de fora."},
    {"not public, address untold", Result(MappingOutcome::NotPublic, ""), "Internet: roteador sem endereco publico."},
};

TEST(MappingLine, EveryResultHasItsLine) {
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.line, MappingLine(c.result));
    }
}

// The lines fit the field: at their size about 90 characters fit between
// where they start (x = 200) and the field's right edge; the other lines
// keep well within that, and so do these.
TEST(MappingLine, LinesAreShort) {
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.name);
        EXPECT_LE(MappingLine(c.result).size(), 60u);
    }
}

}  // namespace
