/*
 * Defines the game's texts and builds the few that carry a value. The constants point at literals
 * with static storage, so nobody frees them, while the functions return a new std::string that the
 * caller owns. Lines inside a window notice are parted by \r\n, and the usage, help and version
 * answers end in \n. PrintDiagnostic adds nothing to what it is given, so a text meant for it must
 * bring its own line end. The texts keep to plain ASCII, without accents.
 */
#include "screen/Words.h"

#include <cstdio>

// The parts several texts share, as literals: the texts made of them are
// constants still, there before anything runs.
#define WORDS_ENCERRADO "\r\n\r\n     O jogo sera encerrado..."
#define WORDS_HELP_OPTIONS             \
    "  -h, --help   mostra este uso\n" \
    "  --version    mostra a versao\n"
// No punctuation here: each use adds its own, a full stop or a colon and the reason.
#define WORDS_FALHOU "Falhou"
#define WORDS_INTERNET "Internet: "
// The argument must be a string literal, since neighbouring literals are joined at compile time; a
// variable would not compile. "PORTA.txt" gives "Erro ao abrir o arquivo PORTA.txt !\n".
#define WORDS_FILE_MISSING(file) "Erro ao abrir o arquivo " file " !\n"
// Followed by a blank line.
#define WORDS_NOT_LOADED(what) "Nao foi possivel carregar " what "\n\n"

// fputs takes the text as it is, so a percent sign in it is no format, and unlike puts it adds no
// line end. It stops at the first zero byte, so a text holding one is cut there.
void PrintDiagnostic(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// The extern declarations in Words.h give these constants external linkage. A const pointer
// defined here without one would be private to this file, and its users would not link.
const char* const kServidorTitle = "Kestrova - Servidor";
const char* const kClienteTitle = "Kestrova - Cliente";
const char* const kServidorProgram = "kestrova-servidor";
const char* const kClienteProgram = "kestrova-cliente";

const char* const kClientUsage = "Uso: kestrova-cliente [kestrova://HOST:PORTA | HOST:PORTA | HOST]\n";
const char* const kServerUsage = "Uso: kestrova-servidor [--internet]\n";
const char* const kClientHelp =
    "Sem argumento, o endereco vem de IP-SERVIDOR.txt e a porta de PORTA.txt.\n" WORDS_HELP_OPTIONS;
const char* const kServerHelp =
    "A porta vem de PORTA.txt.\n"
    "  --internet   pede ao roteador que abra a porta para a internet\n" WORDS_HELP_OPTIONS;

// The first operand is made a std::string because two plain char pointers cannot be added.
// "kestrova-cliente" and "1.0" give "kestrova-cliente 1.0\n".
std::string VersionAnswer(const char* program, const char* version) {
    return std::string(program) + " " + version + "\n";
}

const char* const kScoreLabel = "Score: ";

const char* const kAguardandoCliente = "Aguardando CLIENTE conectar...";
const char* const kIniciarServidor =
    "  O SERVIDOR deve ser iniciado\r\n        antes deste CLIENTE.\r\n\r\n        Tente outra vez...";
const char* const kOpcaoDesconhecida = "   Opcao desconhecida.\r\n   Use --internet ou nada.";
const char* const kClienteDesconectou = "O CLIENTE desconectou-se." WORDS_ENCERRADO;
const char* const kSemServidor = "Nao ha SERVIDOR conectado." WORDS_ENCERRADO;

// The added part begins with its own blank line, so the notice should not end in a line break. The
// result has the same ending as kClienteDesconectou and kSemServidor.
std::string EndingNotice(const std::string& notice) {
    return notice + WORDS_ENCERRADO;
}

// Two lines at most under the title, so the notice fits the field at the
// general message's size.
std::string InvalidAddressNotice(const char* why) {
    return std::string("   Endereco invalido.\r\n\r\n") + why;
}
const char* const kTooManyArguments = "Use um link ou endereco so.";
const char* const kLinkScheme = "O link deve comecar\r\ncom kestrova://";
const char* const kLinkUserInfo = "O link nao pode ter usuario.";
const char* const kLinkPath = "O link nao pode ter caminho.";
const char* const kLinkQuery = "O link nao pode ter consulta.";
const char* const kLinkFragment = "O link nao pode ter fragmento.";
const char* const kNoHost = "Falta o endereco do SERVIDOR.";
// The limit is spelled out in the text, so it has to change together with the check that reports
// it; the same goes for the ranges and the 20 seconds in the texts below.
const char* const kHostTooLong = "O nome do SERVIDOR passa\r\nde 253 caracteres.";
const char* const kHostCharacters = "O nome do SERVIDOR tem\r\ncaracteres invalidos.";
const char* const kIPv6Brackets = "Endereco IPv6 mal escrito:\r\nuse [IPv6] ou [IPv6]:PORTA.";
const char* const kPortRange = "A PORTA deve ser um numero\r\nde 1 a 65535.";
const char* const kIPv4Numbers = "Endereco IPv4 mal escrito:\r\nuse quatro numeros de 0 a 255.";

std::string ConnectingLine(const std::string& where) {
    return "Conectando a " + where + "...";
}
const char* const kSourceLink = "Endereco do link.";
const char* const kSourceArgument = "Endereco do argumento.";
const char* const kSourceFile = "Endereco de IP-SERVIDOR.txt.";
const char* const kSourceDefault = "Sem IP-SERVIDOR.txt: endereco padrao.";
const char* const kFailedNameNotFound = WORDS_FALHOU ": nome nao encontrado.";
const char* const kFailedRefused = WORDS_FALHOU ": recusado, nada escuta nessa PORTA.";
const char* const kFailedNoAnswer = WORDS_FALHOU ": sem resposta em 20 s.";
const char* const kFailedNoRoute = WORDS_FALHOU ": sem rota ate o SERVIDOR.";

std::string FailedLine(const std::string& systemText) {
    // Joining the literals happens before the +, so ": " is already part of the left operand. An
    // empty text gives "Falhou." and "erro 5" gives "Falhou: erro 5.", so systemText should come
    // without a full stop of its own.
    return systemText.empty() ? WORDS_FALHOU "." : WORDS_FALHOU ": " + systemText + ".";
}

// Has no full stop, because FailedLine and PortNotOpenedLine put one after the reason they are
// given.
std::string SystemErrorText(int code) {
    return "erro " + std::to_string(code);
}

const char* const kEnderecos = "Enderecos para o CLIENTE:";
const char* const kNenhumEndereco = "Nenhum endereco de rede encontrado.";
std::string MoreAddressesLine(std::size_t more) {
    return "... e mais " + std::to_string(more);
}
// The trailing space parts the label from the link put after it.
const char* const kLink = "Link: ";
const char* const kCtrlC = "Ctrl+C copia o link.";
const char* const kLinkCopiado = "Link copiado.";
const char* const kNadaParaCopiar = "Nao ha endereco para copiar.";

// With a reason the line breaks after the colon: port 80 and kPortNotAllowedBelow1024 give "Nao
// foi possivel abrir a PORTA 80:", then "sem permissao, abaixo de 1024." on the next line. Without
// one it is a single sentence.
std::string PortNotOpenedLine(int port, const std::string& why) {
    const std::string opened = "Nao foi possivel abrir a PORTA " + std::to_string(port);
    return why.empty() ? opened + "." : opened + ":\r\n" + why + ".";
}
// These reasons start in lower case and have no full stop because they finish the sentence
// PortNotOpenedLine begins.
const char* const kPortInUse = "ja esta em uso";
const char* const kPortNotAllowed = "sem permissao";
const char* const kPortNotAllowedBelow1024 = "sem permissao, abaixo de 1024";

const char* const kInternetAsking = WORDS_INTERNET "consultando o roteador...";
// A router that takes only mappings without end: if the game cannot take it
// away, it stays, and the player knows it.
std::string InternetMappedLine(const std::string& address, int port, bool permanent) {
    // The parentheses are needed: + binds tighter than ?:, so without them the whole joined text
    // would become the condition and the line would not compile.
    return WORDS_INTERNET + address + ":" + std::to_string(port) + (permanent ? " (sem prazo no roteador)" : "");
}
const char* const kInternetNoRouter = WORDS_INTERNET "nenhum roteador respondeu.";
const char* const kInternetRefused = WORDS_INTERNET "o roteador recusou abrir a porta.";
const char* const kInternetCarrierNat = WORDS_INTERNET "NAT da operadora, sem acesso de fora.";
const char* const kInternetNoPublicAddress = WORDS_INTERNET "roteador sem endereco publico.";
const char* const kInternetDoubleNat = WORDS_INTERNET "NAT duplo, sem acesso de fora.";
const char* const kInternetNotStarted = WORDS_INTERNET "o sistema nao deixou consultar o roteador.";
const char* const kInternetNoPort = WORDS_INTERNET "porta 0 em PORTA.txt, nada pedido ao roteador.";
std::string InternetMayStayLine(int port) {
    return WORDS_INTERNET "a porta " + std::to_string(port) + " pode ter ficado aberta no roteador.";
}

const char* const kIpFileMissing = WORDS_FILE_MISSING("IP-SERVIDOR.txt");
const char* const kPortFileMissing = WORDS_FILE_MISSING("PORTA.txt");
const char* const kFontMissing = WORDS_NOT_LOADED("fonte y2k.ttf");
const char* const kSoundMissing = WORDS_NOT_LOADED("som hit.wav");
// The two start failures differ in the exclamation mark, and both end in \r\n where the
// diagnostics above end in \n.
const char* const kClienteStartFailure = "Falha ao inicializar WSA\r\n";
const char* const kServidorStartFailure = "Falha ao inicializar WSA!\r\n";
