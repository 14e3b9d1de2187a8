#pragma once

// What Cliente and Servidor do alike. The only difference between their sends
// and receives is that the client's connection never blocks and the server's
// does, so that is all the callers say.
//
// Closing leaves kInvalidSocket behind, so nothing is closed twice, however
// many failures follow each other. The socket layer is the process's, not
// the endpoints' (SocketLayerReady).

#include "net/SocketPlatform.h"
#include "net/Waiting.h"
#include "screen/Words.h"  // kClienteStartFailure, kServidorStartFailure

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

enum class Blocking { Yes, No };

constexpr int kTimeoutMilliseconds = 5000;
// About Windows' own limit for a connect nobody answers, where Linux would
// try for two minutes.
constexpr int kConnectLimitMilliseconds = 20000;
constexpr std::size_t kReceiveSize = 1000;

// Opens a socket (`open`'s) with the game's time-outs, once the socket layer
// is `ready`; when it is not, prints `startFailure` first. Gives
// kInvalidSocket when either fails.
SocketHandle OpenEndpointSocket(const char* startFailure, bool (*ready)() = SocketLayerReady,
                                const std::function<SocketHandle()>& open = OpenTcpSocket);

// Closes the endpoint's socket and opens one for `address` in its place, with
// the game's time-outs, non-blocking. False, the endpoint closed, on failure.
bool ReopenFor(SocketHandle& socket, const SocketAddress& address);

// Shuts down the sending direction and closes; safe to repeat.
void CloseEndpoint(SocketHandle& socket);

// The settings file's port can be any int; only its low 16 bits name the port.
std::uint16_t PortNumber(int setting);

// 0, or -1 once the connection is lost (then and on every later call).
int SendText(SocketHandle& socket, const char* text, Blocking blocking);

enum class Direction { Read, Write };
// Waits until the socket is ready in `direction`, at most `limitMilliseconds`
// (kNoLimit: for as long as it takes), calling keepWaiting (if set) between
// slices: Left as soon as it says the player has left.
Waited WaitInSlices(SocketHandle socket, Direction direction, int limitMilliseconds, const KeepWaiting& keepWaiting);

// How long a server whose game is over waits for its client to close.
constexpr int kEndingLimitMilliseconds = 1500;

// The end of a game that is over, on the side that sent the last state: it
// sends nothing more, reads and drops what still comes until the peer closes,
// at most `limitMilliseconds` (keepWaiting between slices as above), and only
// then closes. Closing at once would reset the connection, with the peer's
// last action unread or still to come, and a reset throws away the peer's
// unread data: the last state with it. Nor is the sending side shut first:
// the side whose end goes first keeps the connection's TIME_WAIT, and that
// must be the peer, so that the port is free at once for the next game.
void CloseOnceDrained(SocketHandle& socket, int limitMilliseconds, const KeepWaiting& keepWaiting);

// Whatever has arrived, up to kReceiveSize bytes; empty when nothing has. A
// blocking receive waits up to kTimeoutMilliseconds, and a peer silent that
// long has gone: the connection is closed. When the player leaves during
// that wait, it gives up with the empty text and the connection stays.
std::string ReceiveText(SocketHandle& socket, Blocking blocking, const KeepWaiting& keepWaiting = {});
