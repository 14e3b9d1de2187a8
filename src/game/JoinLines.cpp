#include "game/JoinLines.h"

#include "net/Endpoints.h"

std::string TryingLine(const std::string& host, bool hasPort, std::uint16_t port) {
    const std::string where = hasPort ? HostAndPort(host, port) : host;
    return "Conectando a " + where + "...";
}

std::string SourceLine(AddressSource source) {
    switch (source) {
        case AddressSource::Link: return "Endereco do link.";
        case AddressSource::Argument: return "Endereco do argumento.";
        case AddressSource::File: return "Endereco de IP-SERVIDOR.txt.";
        case AddressSource::Default: return "Sem IP-SERVIDOR.txt: endereco padrao.";
    }
    return {};
}

std::string FailureLine(Cliente::Problem problem, const std::string& systemText) {
    switch (problem) {
        case Cliente::Problem::None:
        case Cliente::Problem::Left: return {};
        case Cliente::Problem::NameNotFound: return "Falhou: nome nao encontrado.";
        case Cliente::Problem::Refused: return "Falhou: recusado, nada escuta nessa PORTA.";
        case Cliente::Problem::NoAnswer: return "Falhou: sem resposta em 20 s.";
        case Cliente::Problem::NoRoute: return "Falhou: sem rota ate o SERVIDOR.";
        case Cliente::Problem::Other: break;
    }
    return systemText.empty() ? "Falhou." : "Falhou: " + systemText + ".";
}
