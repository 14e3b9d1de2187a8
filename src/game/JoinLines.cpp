#include "game/JoinLines.h"

#include "net/Endpoints.h"
#include "screen/Words.h"

std::string TryingLine(const std::string& host, bool hasPort, std::uint16_t port) {
    const std::string where = hasPort ? HostAndPort(host, port) : host;
    return ConnectingLine(where);
}

std::string SourceLine(AddressSource source) {
    switch (source) {
        case AddressSource::Link: return kSourceLink;
        case AddressSource::Argument: return kSourceArgument;
        case AddressSource::File: return kSourceFile;
        case AddressSource::Default: return kSourceDefault;
    }
    return {};
}

std::string FailureLine(Cliente::Problema problem, const std::string& systemText) {
    switch (problem) {
        case Cliente::Problema::Nenhum: return {};
        case Cliente::Problema::NomeNaoEncontrado: return kFailedNameNotFound;
        case Cliente::Problema::Recusado: return kFailedRefused;
        case Cliente::Problema::SemResposta: return kFailedNoAnswer;
        case Cliente::Problema::SemRota: return kFailedNoRoute;
        case Cliente::Problema::Outro: break;
    }
    return FailedLine(systemText);
}
