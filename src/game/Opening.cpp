#include "game/Opening.h"

#include "game/InternetPlay.h"
#include "net/Cliente.h"
#include "net/Connection.h"
#include "net/LocalAddresses.h"
#include "net/Servidor.h"
#include "net/SocketsUtil.h"
#include "screen/Media.h"

#include <cstdio>

namespace {

const char* const kAguardandoCliente = "Aguardando CLIENTE conectar...";
const char* const kIniciarServidor =
    "  O SERVIDOR deve ser iniciado\r\n        antes deste CLIENTE.\r\n\r\n        Tente outra vez...";
const char* const kEncerrado = "\r\n\r\n     O jogo sera encerrado...";
const char* const kOpcaoDesconhecida = "   Opcao desconhecida.\r\n   Use --internet ou nada.";

const char* const kClientUsage = "Uso: kestrova-cliente [kestrova://HOST:PORTA | HOST:PORTA | HOST]\n";
const char* const kServerUsage = "Uso: kestrova-servidor [--internet]\n";

}  // namespace

Launch ReadLaunch(int argc, const char* const* argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    return Launch{ParseClientArguments(arguments), ParseServerArguments(arguments)};
}

// Each problem in the player's words, two lines at most, so the notice fits
// the field at the general message's size.
std::string LinkNotice(LinkProblem problem) {
    const char* why = nullptr;
    switch (problem) {
        case LinkProblem::None: return {};
        case LinkProblem::TooManyArguments: why = "Use um link ou endereco so."; break;
        case LinkProblem::Scheme: why = "O link deve comecar\r\ncom kestrova://"; break;
        case LinkProblem::UserInfo: why = "O link nao pode ter usuario."; break;
        case LinkProblem::Path: why = "O link nao pode ter caminho."; break;
        case LinkProblem::Query: why = "O link nao pode ter consulta."; break;
        case LinkProblem::Fragment: why = "O link nao pode ter fragmento."; break;
        case LinkProblem::NoHost: why = "Falta o endereco do SERVIDOR."; break;
        case LinkProblem::HostTooLong: why = "O nome do SERVIDOR passa\r\nde 253 caracteres."; break;
        case LinkProblem::HostCharacters: why = "O nome do SERVIDOR tem\r\ncaracteres invalidos."; break;
        case LinkProblem::Brackets: why = "Endereco IPv6 mal escrito:\r\nuse [IPv6] ou [IPv6]:PORTA."; break;
        case LinkProblem::Port: why = "A PORTA deve ser um numero\r\nde 1 a 65535."; break;
        case LinkProblem::NumericHost: why = "Endereco IPv4 mal escrito:\r\nuse quatro numeros de 0 a 255."; break;
    }
    return std::string("   Endereco invalido.\r\n\r\n") + why;
}

Opening::Opening(int amIServer, const Launch& launch, const OpeningScreen& screen)
    : _amIServer(amIServer), _launch(launch), _screen(screen), _findAddresses(FindLocalAddresses) {}

Opening::~Opening() = default;

Opened Opening::Open() {
    if (_amIServer) {
        if (!_launch.server.known) return Refuse(kOpcaoDesconhecida, kServerUsage);
        return Serve();
    }
    if (_launch.client.problem != LinkProblem::None) return Refuse(LinkNotice(_launch.client.problem), kClientUsage);
    return Join();
}

// Nothing is connected to: the notice, its pause, and the program ends with
// kBadArgumentsStatus.
Opened Opening::Refuse(const std::string& notice, const char* usage) {
    std::printf("%s", usage);
    std::fflush(stdout);
    _screen.notice(notice + kEncerrado);
    _screen.draw();
    _screen.notices.pause(_screen.tend);
    return Opened::BadArguments;
}

// The lines under the notice come once the port is bound, and the field is
// drawn with both: a port that cannot be bound has nothing to offer, and its
// game ends at the first send.
Opened Opening::Serve() {
    _screen.notice(kAguardandoCliente);
    _servidor = std::make_unique<Servidor>();
    const bool listening = _servidor->Abrir();
    if (listening) {
        _inputs.lan = _findAddresses();
        _inputs.port = _servidor->Porta();
        // Asked only with --internet, and only once the port is ours: a port
        // that cannot be bound opens nothing on the router.
        if (WantsInternet()) {
            _internet = std::make_unique<InternetPlay>(_inputs.port, _inputs.lan, _mappingCalls);
            SetPulse([this](WaitingInputs& inputs) { _internet->Pulse(inputs); });
            Pulse();
        }
        ShowLines();
    }
    _screen.draw();
    if (listening) {
        _waiting = true;
        _servidor->Aguardar([this] {
            Pulse();
            return _screen.tend();
        });
        _waiting = false;
    }
    if (_screen.playerLeft()) return Opened::No;
    _screen.lines("");
    _screen.notice("");
    return Opened::Yes;
}

Opened Opening::Join() {
    _screen.notice(kIniciarServidor);
    _screen.draw();
    _cliente = std::make_unique<Cliente>();
    int connected = 0;
    if (_launch.client.fromFiles) {
        connected = _cliente->conectar(_screen.tend);
    } else {
        const JoinTarget& target = _launch.client.target;
        const std::uint16_t port = target.hasPort ? target.port : PortNumber(SocketsUtil().CarregaPortaDoArquivo());
        connected = _cliente->conectar(target.host, port, _screen.tend);
    }
    if (connected < 0) {
        if (!_screen.playerLeft()) _screen.notices.pause(_screen.tend);
        return Opened::No;
    }
    _screen.notice("");
    return Opened::Yes;
}

Servidor& Opening::GetServidor() {
    return *_servidor;
}

Cliente& Opening::GetCliente() {
    return *_cliente;
}

void Opening::Take(const WindowEvent& event) {
    const bool ctrlC = event.kind == WindowEvent::Kind::KeyPressed && event.key == GameKey::C && event.control;
    if (ctrlC && _waiting && !_lines.link.empty()) SetClipboardText(_lines.link);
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
        std::printf("%s\n", next.internetLine.c_str());
        std::fflush(stdout);
    }
    _inputs = next;
    if (_waiting) ShowLines();
}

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
    _screen.lines(_lines.text);
}
