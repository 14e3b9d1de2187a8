#include "game/WaitingScreen.h"

namespace {

const char* const kLineEnd = "\r\n";
const char* const kEnderecos = "Enderecos para o CLIENTE:";
const char* const kNenhumEndereco = "Nenhum endereco de rede encontrado.";
const char* const kLink = "Link: ";
const char* const kCtrlC = "Ctrl+C copia o link.";

bool SameAddresses(const std::vector<LocalAddress>& a, const std::vector<LocalAddress>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].family != b[i].family || a[i].text != b[i].text) return false;
    return true;
}

}  // namespace

bool operator==(const WaitingInputs& a, const WaitingInputs& b) {
    return SameAddresses(a.lan, b.lan) && a.port == b.port && a.hasOutside == b.hasOutside &&
           a.outside.address == b.outside.address && a.outside.port == b.outside.port &&
           a.internetLine == b.internetLine;
}

bool operator!=(const WaitingInputs& a, const WaitingInputs& b) {
    return !(a == b);
}

WaitingLines BuildWaitingLines(const WaitingInputs& inputs) {
    WaitingLines lines;
    if (inputs.lan.empty()) {
        lines.text = kNenhumEndereco;
    } else {
        lines.text = kEnderecos;
        for (std::size_t i = 0; i < inputs.lan.size() && i < kMaxListedAddresses; ++i)
            lines.text += kLineEnd + std::string("  ") + HostAndPort(inputs.lan[i].text, inputs.port);
        if (inputs.lan.size() > kMaxListedAddresses)
            lines.text +=
                kLineEnd + std::string("  ... e mais ") + std::to_string(inputs.lan.size() - kMaxListedAddresses);
    }
    if (!inputs.internetLine.empty()) lines.text += kLineEnd + inputs.internetLine;

    if (inputs.hasOutside)
        lines.link = JoinLink(inputs.outside.address, inputs.outside.port);
    else if (!inputs.lan.empty())
        lines.link = JoinLink(inputs.lan.front().text, inputs.port);
    if (!lines.link.empty()) lines.text += kLineEnd + std::string(kLineEnd) + kLink + lines.link + kLineEnd + kCtrlC;
    return lines;
}

const char* const kLinkCopiado = "Link copiado.";
const char* const kNadaParaCopiar = "Nao ha endereco para copiar.";

std::string PortProblemLine(std::uint16_t port, SocketProblem problem, const std::string& systemText) {
    const std::string porta = "a PORTA " + std::to_string(port);
    switch (problem) {
        case SocketProblem::InUse: return "Nao foi possivel abrir " + porta + ":\r\nja esta em uso.";
        case SocketProblem::NotAllowed:
            if (port < 1024) return "Nao foi possivel abrir " + porta + ":\r\nsem permissao, abaixo de 1024.";
            return "Nao foi possivel abrir " + porta + ":\r\nsem permissao.";
        default: break;
    }
    if (systemText.empty()) return "Nao foi possivel abrir " + porta + ".";
    return "Nao foi possivel abrir " + porta + ":\r\n" + systemText + ".";
}
