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

std::string FailureLine(Cliente::Problema problem, const std::string& systemText) {
    switch (problem) {
        case Cliente::Problema::Nenhum: return {};
        case Cliente::Problema::NomeNaoEncontrado: return "Falhou: nome nao encontrado.";
        case Cliente::Problema::Recusado: return "Falhou: recusado, nada escuta nessa PORTA.";
        case Cliente::Problema::SemResposta: return "Falhou: sem resposta em 20 s.";
        case Cliente::Problema::SemRota: return "Falhou: sem rota ate o SERVIDOR.";
        case Cliente::Problema::Outro: break;
    }
    return systemText.empty() ? "Falhou." : "Falhou: " + systemText + ".";
}
