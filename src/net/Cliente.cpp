#include "net/Cliente.h"

#include "net/Connection.h"
#include "net/SocketsUtil.h"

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

// The port file is read only once the address resolves, as it always was.
int Cliente::conectar(const KeepWaiting& keepWaiting) {
    SocketsUtil settings;
    const std::string host = settings.CarregaIPDoArquivo();
    return Connect(
        host, [&settings] { return PortNumber(settings.CarregaPortaDoArquivo()); }, keepWaiting);
}

int Cliente::conectar(const std::string& host, std::uint16_t port, const KeepWaiting& keepWaiting) {
    return Connect(
        host, [port] { return port; }, keepWaiting);
}

int Cliente::conectar(const std::string& host, const std::function<std::uint16_t()>& port,
                      const KeepWaiting& keepWaiting) {
    return Connect(host, port, keepWaiting);
}

Cliente::Problema Cliente::UltimoProblema() const {
    return _problem;
}

int Cliente::UltimoErro() const {
    return _error;
}

int Cliente::Connect(const std::string& host, const std::function<std::uint16_t()>& port,
                     const KeepWaiting& keepWaiting) {
    _startMilliseconds = NowMilliseconds();
    _problem = Problema::Outro;
    _error = 0;
    std::vector<SocketAddress> addresses;
    const Looked looked = LookUp(host, keepWaiting, addresses);
    if (looked != Looked::Found) {
        if (looked == Looked::NotFound) _problem = Problema::NomeNaoEncontrado;
        CloseEndpoint(Socket);
        return looked == Looked::NotFound ? -2 : -1;
    }
    const std::uint16_t portNumber = port();
    if (Socket == kInvalidSocket) return -1;
    if (!TryEach(addresses, portNumber, keepWaiting)) {
        CloseEndpoint(Socket);
        return -1;
    }
    _problem = Problema::Nenhum;
    return 0;
}

namespace {

Cliente::Problema ProblemOf(int error) {
    switch (ClassifySocketError(error)) {
        case SocketProblem::Refused: return Cliente::Problema::Recusado;
        case SocketProblem::TimedOut: return Cliente::Problema::SemResposta;
        case SocketProblem::Unreachable: return Cliente::Problema::SemRota;
        default: return Cliente::Problema::Outro;
    }
}

}  // namespace

// A lookup still running when the 20 s are up counts as a name that does not resolve.
Cliente::Looked Cliente::LookUp(const std::string& host, const KeepWaiting& keepWaiting,
                                std::vector<SocketAddress>& found) {
    NameLookup lookup(host, _lookup);
    while (!lookup.WaitDone(kWaitSliceMilliseconds)) {
        if (keepWaiting && !keepWaiting()) return Looked::Left;
        if (NowMilliseconds() - _startMilliseconds >= kConnectLimitMilliseconds) return Looked::NotFound;
    }
    found = lookup.Addresses();
    return found.empty() ? Looked::NotFound : Looked::Found;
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
bool Cliente::TryEach(std::vector<SocketAddress>& addresses, std::uint16_t port, const KeepWaiting& keepWaiting) {
    _problem = Problema::SemResposta;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const std::uint64_t spent = NowMilliseconds() - _startMilliseconds;
        if (spent >= kConnectLimitMilliseconds) return false;
        const std::uint64_t shareEnd = spent + (kConnectLimitMilliseconds - spent) / (addresses.size() - i);
        SetAddressPort(addresses[i], port);
        for (;;) {
            const std::uint64_t now = NowMilliseconds() - _startMilliseconds;
            if (now >= shareEnd) break;
            if (!ReopenFor(Socket, addresses[i])) return false;
            if (!ConnectTo(Socket, addresses[i])) {
                _error = LastSocketError();
                _problem = ProblemOf(_error);
                break;
            }
            const Waited connect =
                WaitInSlices(Socket, Direction::Write, static_cast<int>(shareEnd - now), keepWaiting);
            if (connect == Waited::Left) return false;
            if (connect == Waited::TimedOut) {
                // Out of time while asking again: what the system said before stands.
                if (_problem != Problema::SemRota) {
                    _problem = Problema::SemResposta;
                    _error = 0;
                }
                break;
            }
            _error = ConnectError(Socket);
            if (_error == 0) return true;
            _problem = ProblemOf(_error);
            if (_problem != Problema::SemRota && _problem != Problema::SemResposta) break;
            // Given up by the system before the limit: a breath, then again.
            if (!PauseInSlices(kRetryPauseMilliseconds, keepWaiting)) return false;
        }
    }
    return false;
}

int Cliente::enviar(const char* text) {
    return SendText(Socket, text, Blocking::No);
}

std::string Cliente::receber() {
    return ReceiveText(Socket, Blocking::No);
}
