#include "net/Cliente.h"

#include "net/Connection.h"
#include "net/SocketsUtil.h"

#include <chrono>

namespace {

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

int Cliente::Connect(const std::string& host, const std::function<std::uint16_t()>& port,
                     const KeepWaiting& keepWaiting) {
    _startMilliseconds = NowMilliseconds();
    std::vector<SocketAddress> addresses;
    const Looked looked = LookUp(host, keepWaiting, addresses);
    if (looked != Looked::Found) {
        CloseEndpoint(Socket);
        return looked == Looked::NotFound ? -2 : -1;
    }
    const std::uint16_t portNumber = port();
    if (Socket == kInvalidSocket) return -1;
    if (!TryEach(addresses, portNumber, keepWaiting)) {
        CloseEndpoint(Socket);
        return -1;
    }
    return 0;
}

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
bool Cliente::TryEach(std::vector<SocketAddress>& addresses, std::uint16_t port, const KeepWaiting& keepWaiting) {
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const std::uint64_t spent = NowMilliseconds() - _startMilliseconds;
        if (spent >= kConnectLimitMilliseconds) return false;
        const int share = static_cast<int>((kConnectLimitMilliseconds - spent) / (addresses.size() - i));
        SetAddressPort(addresses[i], port);
        if (!ReopenFor(Socket, addresses[i])) return false;
        if (!ConnectTo(Socket, addresses[i])) continue;
        const Waited connect = WaitInSlices(Socket, Direction::Write, share, keepWaiting);
        if (connect == Waited::Left) return false;
        if (connect == Waited::Ready && ConnectError(Socket) == 0) return true;
    }
    return false;
}

int Cliente::enviar(const char* text) {
    return SendText(Socket, text, Blocking::No);
}

std::string Cliente::receber() {
    return ReceiveText(Socket, Blocking::No);
}
