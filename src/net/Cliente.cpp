#include "net/Cliente.h"

#include "net/Connection.h"

#include <chrono>

namespace {

// Between two attempts at an address the system gave up on by itself.
constexpr int kRetryPauseMilliseconds = 250;

std::uint64_t NowMilliseconds() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

Cliente::Cliente(const LookupFunction& lookup) : Socket(OpenEndpointSocket(kClienteStartFailure)), _lookup(lookup) {}

Cliente::~Cliente() {
    CloseEndpoint(Socket);
}

int Cliente::conectar(const std::string& host, std::uint16_t port, const KeepWaiting& keepWaiting) {
    const int resolved = Resolve(host, keepWaiting);
    return resolved != 0 ? resolved : conectar(port, keepWaiting);
}

int Cliente::Resolve(const std::string& host, const KeepWaiting& keepWaiting) {
    _startMilliseconds = NowMilliseconds();
    _error = 0;
    _addresses.clear();
    const Problem looked = LookUp(host, keepWaiting);
    return looked == Problem::None ? 0 : Fail(looked);
}

int Cliente::conectar(std::uint16_t port, const KeepWaiting& keepWaiting) {
    if (Socket == kInvalidSocket) return Fail(Problem::Other);
    const Problem tried = TryEach(port, keepWaiting);
    if (tried != Problem::None) return Fail(tried);
    _problem = Problem::None;
    return 0;
}

Cliente::Problem Cliente::LastProblem() const {
    return _problem;
}

int Cliente::LastError() const {
    return _error;
}

// conectar's int for a problem: -2 for a name that does not resolve, as it
// always was; the endpoint is closed for good.
int Cliente::Fail(Problem problem) {
    _problem = problem;
    CloseEndpoint(Socket);
    return problem == Problem::NameNotFound ? -2 : -1;
}

namespace {

Cliente::Problem ProblemOf(int error) {
    switch (ClassifySocketError(error)) {
        case SocketProblem::Refused: return Cliente::Problem::Refused;
        case SocketProblem::TimedOut: return Cliente::Problem::NoAnswer;
        case SocketProblem::Unreachable: return Cliente::Problem::NoRoute;
        default: return Cliente::Problem::Other;
    }
}

}  // namespace

// A lookup still running when the 20 s are up counts as a name that does not resolve.
Cliente::Problem Cliente::LookUp(const std::string& host, const KeepWaiting& keepWaiting) {
    NameLookup lookup(host, _lookup);
    while (!lookup.WaitDone(kWaitSliceMilliseconds)) {
        if (keepWaiting && !keepWaiting()) return Problem::Left;
        if (NowMilliseconds() - _startMilliseconds >= kConnectLimitMilliseconds) return Problem::NameNotFound;
    }
    _addresses = lookup.Addresses();
    return _addresses.empty() ? Problem::NameNotFound : Problem::None;
}

// Each address in the order the lookup gave, on a socket of its family,
// non-blocking so that the window is handled while a connect is under way;
// the game's connection stays non-blocking. Each attempt may take an equal
// share of what is left of the 20 s, so an address that never answers leaves
// time for the next; one that refuses at once leaves its share to the rest.
//
// A system that answers "unreachable" at once (no route to that network) is
// believed at once. One that gives up on its own after a while (a computer
// on the LAN that is switched off: no answer to ARP, about 3 s) is asked
// again until the share is spent: the server may be starting.
Cliente::Problem Cliente::TryEach(std::uint16_t port, const KeepWaiting& keepWaiting) {
    _problem = Problem::NoAnswer;
    for (std::size_t i = 0; i < _addresses.size(); ++i) {
        const std::uint64_t spent = NowMilliseconds() - _startMilliseconds;
        if (spent >= kConnectLimitMilliseconds) return _problem;
        const std::uint64_t shareEnd = spent + (kConnectLimitMilliseconds - spent) / (_addresses.size() - i);
        SetAddressPort(_addresses[i], port);
        for (;;) {
            const std::uint64_t now = NowMilliseconds() - _startMilliseconds;
            if (now >= shareEnd) break;
            if (!ReopenFor(Socket, _addresses[i])) return _problem;
            if (!ConnectTo(Socket, _addresses[i])) {
                _error = LastSocketError();
                _problem = ProblemOf(_error);
                break;
            }
            const Waited connect =
                WaitInSlices(Socket, Direction::Write, static_cast<int>(shareEnd - now), keepWaiting);
            if (connect == Waited::Left) return Problem::Left;
            if (connect == Waited::TimedOut) {
                // Out of time while asking again: what the system said before stands.
                if (_problem != Problem::NoRoute) {
                    _problem = Problem::NoAnswer;
                    _error = 0;
                }
                break;
            }
            _error = ConnectError(Socket);
            if (_error == 0) return Problem::None;
            _problem = ProblemOf(_error);
            if (_problem != Problem::NoRoute && _problem != Problem::NoAnswer) break;
            // Given up by the system before the limit: a breath, then again.
            if (!PauseInSlices(kRetryPauseMilliseconds, keepWaiting)) return Problem::Left;
        }
    }
    return _problem;
}

int Cliente::enviar(const char* text) {
    return SendText(Socket, text, Blocking::No);
}

std::string Cliente::receber() {
    return ReceiveText(Socket, Blocking::No);
}
