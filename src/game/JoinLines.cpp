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

std::string FailureLine(Cliente::Problem problem, const std::string& systemText) {
    switch (problem) {
        case Cliente::Problem::None:
        case Cliente::Problem::Left: return {};
        case Cliente::Problem::NameNotFound: return kFailedNameNotFound;
        case Cliente::Problem::Refused: return kFailedRefused;
        case Cliente::Problem::NoAnswer: return kFailedNoAnswer;
        case Cliente::Problem::NoRoute: return kFailedNoRoute;
        case Cliente::Problem::Other: break;
    }
    return FailedLine(systemText);
}
