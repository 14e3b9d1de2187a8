#pragma once

// The player's words: every text the game shows in its window or prints on
// standard output, each written once, and the one function that prints them.
// A text that takes a value (a port, a host) is a function of plain values,
// the others are constants; which text a case gets is decided where the case
// is known, in the layer that knows it. Built as a library of its own without
// SFML, so the network layer uses the words too.

#include <cstddef>
#include <string>

// Prints `text` on standard output exactly as given, its line ends included,
// and flushes it at once: on a pipe or a file the output is buffered, and the
// program goes on to wait (to connect, to accept, a notice's pause), where a
// player who ends it would otherwise never see why.
void PrintDiagnostic(const std::string& text);

// The windows' titles and the programs' names.
extern const char* const kServidorTitle;
extern const char* const kClienteTitle;
extern const char* const kServidorProgram;
extern const char* const kClienteProgram;

// What the programs answer to --help and --version.
extern const char* const kClientUsage;
extern const char* const kServerUsage;
extern const char* const kClientHelp;
extern const char* const kServerHelp;
std::string VersionAnswer(const char* program, const char* version);

// The score texts' label, before each player's number.
extern const char* const kScoreLabel;

// The general message, the window's big text.
extern const char* const kAguardandoCliente;
extern const char* const kIniciarServidor;
extern const char* const kOpcaoDesconhecida;
extern const char* const kClienteDesconectou;
extern const char* const kSemServidor;
// `notice` with the line that says the game ends, under a blank line.
std::string EndingNotice(const std::string& notice);

// A client's argument or IP-SERVIDOR.txt that cannot be used: the notice
// names the problem (`why`, one of the words below) under its title.
std::string InvalidAddressNotice(const char* why);
extern const char* const kTooManyArguments;
extern const char* const kLinkScheme;
extern const char* const kLinkUserInfo;
extern const char* const kLinkPath;
extern const char* const kLinkQuery;
extern const char* const kLinkFragment;
extern const char* const kNoHost;
extern const char* const kHostTooLong;
extern const char* const kHostCharacters;
extern const char* const kIPv6Brackets;
extern const char* const kPortRange;
extern const char* const kIPv4Numbers;

// The client's lines under its notice: where it connects, where the address
// came from, and why it could not.
std::string ConnectingLine(const std::string& where);
extern const char* const kSourceLink;
extern const char* const kSourceArgument;
extern const char* const kSourceFile;
extern const char* const kSourceDefault;
extern const char* const kFailedNameNotFound;
extern const char* const kFailedRefused;
extern const char* const kFailedNoAnswer;
extern const char* const kFailedNoRoute;
// Any other failure, in the system's words (`systemText`; empty when it has none).
std::string FailedLine(const std::string& systemText);
// The system's words for an error it cannot name.
std::string SystemErrorText(int code);

// The server's lines under its notice while it waits.
extern const char* const kEnderecos;
extern const char* const kNenhumEndereco;
std::string MoreAddressesLine(std::size_t more);
extern const char* const kLink;
extern const char* const kCtrlC;
// What Ctrl+C says for about two seconds under the waiting lines.
extern const char* const kLinkCopiado;
extern const char* const kNadaParaCopiar;

// The server's port that cannot be opened, and why (`why` one of the words
// below, or the system's; empty when there is none).
std::string PortNotOpenedLine(int port, const std::string& why);
extern const char* const kPortInUse;
extern const char* const kPortNotAllowed;
extern const char* const kPortNotAllowedBelow1024;

// The one line about internet play: where players outside connect, or why
// they cannot.
extern const char* const kInternetAsking;
std::string InternetMappedLine(const std::string& address, int port, bool permanent);
extern const char* const kInternetNoRouter;
extern const char* const kInternetRefused;
extern const char* const kInternetCarrierNat;
extern const char* const kInternetNoPublicAddress;
extern const char* const kInternetDoubleNat;
extern const char* const kInternetNotStarted;
extern const char* const kInternetNoPort;
// Said at the end when the router may still hold the mapping of `port`.
std::string InternetMayStayLine(int port);

// The diagnostics, their line ends included.
extern const char* const kIpFileMissing;
extern const char* const kPortFileMissing;
extern const char* const kFontMissing;
extern const char* const kSoundMissing;
extern const char* const kClienteStartFailure;
extern const char* const kServidorStartFailure;
