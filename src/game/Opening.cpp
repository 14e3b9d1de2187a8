#include "game/Opening.h"

#include "game/InternetPlay.h"
#include "game/JoinLines.h"
#include "net/Cliente.h"
#include "net/Connection.h"
#include "net/LocalAddresses.h"
#include "net/Servidor.h"
#include "net/SocketsUtil.h"
#include "screen/Media.h"
#include "screen/Words.h"

namespace {

// What Ctrl+C says stays this long under the waiting lines.
const std::chrono::milliseconds kFlashTime(2000);

#ifndef KESTROVA_VERSION
#define KESTROVA_VERSION "?"
#endif

// A notice's lines as one line of standard output.
std::string OneLine(const std::string& notice) {
    std::string line;
    for (char c : notice) {
        const bool blank = c == ' ' || c == '\r' || c == '\n';
        if (blank && (line.empty() || line.back() == ' ')) continue;
        line += blank ? ' ' : c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

}  // namespace

std::string CommandLineAnswer(int amIServer, const Launch& launch) {
    const char* program = amIServer ? kServidorProgram : kClienteProgram;
    if (launch.version) return VersionAnswer(program, KESTROVA_VERSION);
    if (launch.help)
        return std::string(amIServer ? kServerUsage : kClientUsage) + (amIServer ? kServerHelp : kClientHelp);
    return {};
}

// Each problem in the player's words.
std::string LinkNotice(LinkProblem problem) {
    const char* why = nullptr;
    switch (problem) {
        case LinkProblem::None: return {};
        case LinkProblem::TooManyArguments: why = kTooManyArguments; break;
        case LinkProblem::Scheme: why = kLinkScheme; break;
        case LinkProblem::UserInfo: why = kLinkUserInfo; break;
        case LinkProblem::Path: why = kLinkPath; break;
        case LinkProblem::Query: why = kLinkQuery; break;
        case LinkProblem::Fragment: why = kLinkFragment; break;
        case LinkProblem::NoHost: why = kNoHost; break;
        case LinkProblem::HostTooLong: why = kHostTooLong; break;
        case LinkProblem::HostCharacters: why = kHostCharacters; break;
        case LinkProblem::Brackets: why = kIPv6Brackets; break;
        case LinkProblem::Port: why = kPortRange; break;
        case LinkProblem::NumericHost: why = kIPv4Numbers; break;
    }
    return InvalidAddressNotice(why);
}

Opening::Opening(int amIServer, const Launch& launch, const OpeningScreen& screen)
    : _amIServer(amIServer), _launch(launch), _screen(screen), _findAddresses(FindLocalAddresses) {}

Opening::~Opening() = default;

Opened Opening::Open() {
    // ReadLaunch parses the same arguments for both roles, so only the half that belongs to this
    // role is checked.
    if (_amIServer) {
        if (!_launch.server.known) return Refuse(kOpcaoDesconhecida, kServerUsage);
        return Serve();
    }
    if (_launch.client.problem != LinkProblem::None) return Refuse(LinkNotice(_launch.client.problem), kClientUsage);
    return Join();
}

// Nothing is connected to: the reason and the usage on standard output, the
// notice and its pause, and the run ends with `status` (for a bad argument,
// the program's status is kBadArgumentsStatus).
Opened Opening::Refuse(const std::string& notice, const char* usage, Opened status) {
    PrintDiagnostic(OneLine(notice) + "\n" + usage);
    _screen.notice(EndingNotice(notice));
    _screen.draw();
    _screen.notices.pause(_screen.tend);
    return status;
}

// The lines under the notice come once the port is bound, and the field is
// drawn with both: a port that cannot be bound has nothing to offer, and its
// game ends at the first send.
Opened Opening::Serve() {
    _screen.notice(kAguardandoCliente);
    _servidor = std::make_unique<Servidor>();
    // PORTA.txt's 0 (or a multiple of 65536) lets the system choose the port.
    const Servidor::Listening listening = _servidor->Open(ReadPortFile());
    if (listening.bound) {
        _inputs.lan = _findAddresses();
        _inputs.port = listening.port;
        // Asked only with --internet, and only once the port is ours: a port
        // that cannot be bound opens nothing on the router.
        if (WantsInternet()) {
            _internet = std::make_unique<InternetPlay>(_inputs.port, _inputs.lan, _mappingCalls);
            SetPulse([this](WaitingInputs& inputs) { _internet->Pulse(inputs); });
            Pulse();
        }
        ShowLines();
    } else {
        // Kept under the disconnection notice that the first frame brings.
        const int error = listening.error;
        const std::string line =
            PortProblemLine(listening.port, ClassifySocketError(error), error ? SocketErrorText(error) : std::string());
        PrintDiagnostic(OneLine(line) + "\n");
        _screen.lines(line);
    }
    _screen.draw();
    if (listening.bound) {
        _waiting = true;
        _servidor->WaitForClient([this] {
            Pulse();
            EndFlash();
            return _screen.tend();
        });
        _waiting = false;
    }
    if (_screen.playerLeft()) return Opened::No;
    if (listening.bound) _screen.lines("");
    _screen.notice("");
    return Opened::Yes;
}

// IP-SERVIDOR.txt takes what the argument takes, since players paste the
// join link there; a word that cannot be used gets the argument's notice.
// Where no port is named, PORTA.txt gives it: read before the lookup for an
// argument, after it for IP-SERVIDOR.txt's address, as it always was.
Opened Opening::Join() {
    JoinTarget target = _launch.client.target;
    AddressSource source = _launch.client.link ? AddressSource::Link : AddressSource::Argument;
    if (_launch.client.fromFiles) {
        source = SocketsUtil::HasAddressFile() ? AddressSource::File : AddressSource::Default;
        const LinkProblem problem = ParseJoinTarget(SocketsUtil().CarregaIPDoArquivo(), target);
        if (problem != LinkProblem::None) return Refuse(LinkNotice(problem), kClientUsage, Opened::No);
    }
    _joinSource = SourceLine(source);
    _screen.notice(kIniciarServidor);
    _cliente = std::make_unique<Cliente>();
    const bool portAfterLookup = _launch.client.fromFiles && !target.hasPort;
    std::uint16_t port = target.hasPort || portAfterLookup ? target.port : ReadPortFile();
    ShowJoinLines(TryingLine(target.host, !portAfterLookup, port), "");
    _screen.draw();
    bool portKnown = !portAfterLookup;
    int connected = _cliente->Resolve(target.host, _screen.tend);
    if (connected == 0) {
        if (!portKnown) {
            port = ReadPortFile();
            portKnown = true;
            ShowJoinLines(TryingLine(target.host, true, port), "");
        }
        connected = _cliente->conectar(port, _screen.tend);
    }
    if (connected < 0) {
        if (_screen.playerLeft()) return Opened::No;
        const int error = _cliente->LastError();
        const std::string failure =
            FailureLine(_cliente->LastProblem(), error ? SocketErrorText(error) : std::string());
        ShowJoinLines(TryingLine(target.host, portKnown, port), failure);
        _screen.draw();
        _screen.notices.pause(_screen.tend);
        return Opened::No;
    }
    _screen.lines("");
    _screen.notice("");
    return Opened::Yes;
}

std::uint16_t Opening::ReadPortFile() {
    return PortNumber(SocketsUtil().CarregaPortaDoArquivo());
}

// Each new line goes to standard output as well, once.
void Opening::ShowJoinLines(const std::string& trying, const std::string& failure) {
    std::string text = trying + "\r\n" + _joinSource;
    if (!failure.empty()) text += "\r\n" + failure;
    _screen.lines(text);
    for (const std::string& line : {trying, _joinSource, failure}) {
        if (line.empty() || _printedJoin.find("\n" + line + "\n") != std::string::npos) continue;
        PrintDiagnostic(line + "\n");
        _printedJoin += "\n" + line + "\n";
    }
}

// Valid only after Serve has made the server; in a client or after a refusal the pointer is null.
// GetCliente depends on Join in the same way.
Servidor& Opening::GetServidor() {
    return *_servidor;
}

Cliente& Opening::GetCliente() {
    return *_cliente;
}

void Opening::Take(const WindowEvent& event) {
    const bool ctrlC = event.kind == WindowEvent::Kind::KeyPressed && event.key == GameKey::C && event.control;
    if (!ctrlC || !_waiting) return;
    if (!_lines.link.empty()) SetClipboardText(_lines.link);
    _flash = _lines.link.empty() ? kNadaParaCopiar : kLinkCopiado;
    _flashEnd = std::chrono::steady_clock::now() + kFlashTime;
    ShowLines();
}

void Opening::EndFlash() {
    if (_flash.empty() || std::chrono::steady_clock::now() < _flashEnd) return;
    _flash.clear();
    ShowLines();
}

void Opening::SetPulse(const std::function<void(WaitingInputs&)>& pulse) {
    _pulse = pulse;
}

bool Opening::WantsInternet() const {
    return _launch.server.internet;
}

void Opening::Pulse() {
    if (!_pulse) return;
    WaitingInputs next = _inputs;
    _pulse(next);
    if (next == _inputs) return;
    // A player who started the server from a terminal reads there too what
    // the router said, once per change.
    if (next.internetLine != _inputs.internetLine && !next.internetLine.empty()) {
        PrintDiagnostic(next.internetLine + "\n");
    }
    _inputs = next;
    if (_waiting) ShowLines();
}

// Takes effect only if called before Open, since Serve looks the addresses up once.
void Opening::SetAddressSource(std::vector<LocalAddress> (*find)()) {
    _findAddresses = find;
}

void Opening::SetMappingCalls(const PortMapping::Calls& calls) {
    _mappingCalls = calls;
}

const WaitingLines& Opening::GetWaitingLines() const {
    return _lines;
}

void Opening::ShowLines() {
    _lines = BuildWaitingLines(_inputs);
    _screen.lines(_flash.empty() ? _lines.text : _lines.text + "\r\n" + _flash);
}
