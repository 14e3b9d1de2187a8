// Every socket the game sends on must send each message at once: with Nagle's
// algorithm on, a slow network batches a frame's messages by round trip and
// the server, which waits for each of the client's, slows to that pace. The
// slow-network drill shows the pace; this shows the cause on any machine.

#include "support/Deadline.h"
#include "support/RawPeer.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace std::chrono_literals;

namespace {

bool SendsAtOnce(SocketHandle socket) {
    int on = 0;
    socklen_t size = sizeof on;
    return getsockopt(static_cast<int>(socket), IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0 && on != 0;
}

// Both ends are the game's own calls: a socket opened to connect, as the
// client's, and one accepted, as the server's.
TEST(UnbatchedSends, ClientAndAcceptedSocketsSendAtOnce) {
    RawPeer server;
    ASSERT_TRUE(server.ListenOn(0));

    RawPeer client;
    EXPECT_TRUE(SendsAtOnce(client.Connection()));
    ASSERT_TRUE(client.ConnectTo(server.Port()));
    ASSERT_TRUE(WaitFor([&] { return server.TakePendingConnection(); }, 5s));
    EXPECT_TRUE(SendsAtOnce(client.Connection()));
    EXPECT_TRUE(SendsAtOnce(server.Connection()));
}

}  // namespace
