#include "game/MappingLine.h"

#include "screen/Words.h"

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
        case MappingOutcome::Asking: return kInternetAsking;
        case MappingOutcome::Mapped:
            return InternetMappedLine(result.outsideAddress, result.outsidePort, result.permanent);
        case MappingOutcome::NoRouter: return kInternetNoRouter;
        case MappingOutcome::Refused: return kInternetRefused;
        case MappingOutcome::NotPublic:
            if (Shared(result.outsideAddress)) return kInternetCarrierNat;
            // A router that cannot tell its outside address has none of its own.
            if (result.outsideAddress.empty()) return kInternetNoPublicAddress;
            return kInternetDoubleNat;
        case MappingOutcome::NotStarted: return kInternetNotStarted;
        case MappingOutcome::NoPort: return kInternetNoPort;
    }
    return "";
}

std::string MayStayLine(std::uint16_t port) {
    return InternetMayStayLine(port);
}
