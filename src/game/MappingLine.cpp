#include "game/MappingLine.h"

namespace {

// Carrier-grade NAT's shared range, 100.64.0.0/10.
bool Shared(const std::string& address) {
    if (address.rfind("100.", 0) != 0) return false;
    const std::string rest = address.substr(4);
    const std::size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos || dot > 3) return false;
    int second = 0;
    for (std::size_t i = 0; i < dot; ++i) {
        if (rest[i] < '0' || rest[i] > '9') return false;
        second = second * 10 + (rest[i] - '0');
    }
    return second >= 64 && second <= 127;
}

}  // namespace

std::string MappingLine(const MappingResult& result) {
    switch (result.outcome) {
        case MappingOutcome::Asking: return "Internet: consultando o roteador...";
        case MappingOutcome::Mapped:
            // A router that takes only mappings without end: if the game
            // cannot take it away, it stays, and the player knows it.
            return "Internet: " + result.outsideAddress + ":" + std::to_string(result.outsidePort) +
                   (result.permanent ? " (sem prazo no roteador)" : "");
        case MappingOutcome::NoRouter: return "Internet: nenhum roteador respondeu.";
        case MappingOutcome::Refused: return "Internet: o roteador recusou abrir a porta.";
        case MappingOutcome::NotPublic:
            if (Shared(result.outsideAddress)) return "Internet: NAT da operadora, sem acesso de fora.";
            // A router that cannot tell its outside address has none of its own.
            if (result.outsideAddress.empty()) return "Internet: roteador sem endereco publico.";
            return "Internet: NAT duplo, sem acesso de fora.";
        case MappingOutcome::NotStarted: return "Internet: o sistema nao deixou consultar o roteador.";
        case MappingOutcome::NoPort: return "Internet: porta 0 em PORTA.txt, nada pedido ao roteador.";
    }
    return "";
}

std::string MayStayLine(std::uint16_t port) {
    return "Internet: a porta " + std::to_string(port) + " pode ter ficado aberta no roteador.";
}
