#include "game/InternetPlay.h"

#include "game/MappingLine.h"
#include "game/StopSignals.h"
#include "screen/Words.h"

std::string FirstIPv6(const std::vector<LocalAddress>& lan) {
    for (const LocalAddress& address : lan) {
        if (address.family == LocalAddress::Family::IPv6) return address.text;
    }
    return {};
}

void ShowMapping(const MappingResult& result, WaitingInputs& inputs) {
    inputs.internetLine = MappingLine(result);
    inputs.hasOutside = result.outcome == MappingOutcome::Mapped;
    inputs.outside = inputs.hasOutside ? PublicEndpoint{result.outsideAddress, result.outsidePort} : PublicEndpoint{};
}

InternetPlay::InternetPlay(std::uint16_t port, const std::vector<LocalAddress>& lan, PortMapping::Calls calls)
    : _port(port), _mapping(port, FirstIPv6(lan), calls) {
    // A server stopped by a signal ends like a closed window, and so takes
    // away what the router opened.
    CatchStopSignals();
}

InternetPlay::~InternetPlay() {
    if (_mapping.Remove(MappingClock::now() + kRemovalPatience)) return;
    PrintDiagnostic(MayStayLine(_port) + "\n");
}

void InternetPlay::Pulse(WaitingInputs& inputs) {
    ShowMapping(_mapping.Pulse(), inputs);
}
