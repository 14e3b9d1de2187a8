// Every socket the game sends on must send each message at once: with Nagle's
// algorithm on, a slow network batches a frame's messages by round trip and
// the server, which waits for each of the client's, slows to that pace. The
// slow-network drill shows the pace; this shows the cause on any machine.

#include "NetTestSupport.h"

#include "net/SocketPlatform.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

bool SendsAtOnce(SocketHandle socket)
{
    int on = 0;
    socklen_t size = sizeof on;
    return getsockopt(static_cast<int>(socket), IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0 && on != 0;
}

TEST(UnbatchedSends, ClientAndAcceptedSocketsSendAtOnce)
{
    ASSERT_TRUE(StartSocketLayer());
    SocketHandle listener = OpenTcpSocket();
    ASSERT_NE(listener, kInvalidSocket);
    ASSERT_TRUE(BindAnyIPv4(listener, 0));
    Listen(listener, 1);
    std::uint32_t loopback = 0;
    ASSERT_TRUE(ResolveIPv4("127.0.0.1", loopback));

    SocketHandle client = OpenTcpSocket();
    ASSERT_NE(client, kInvalidSocket);
    EXPECT_TRUE(SendsAtOnce(client));
    ASSERT_TRUE(ConnectIPv4(client, loopback, LocalPort(listener)));
    SocketHandle accepted = Accept(listener);
    ASSERT_NE(accepted, kInvalidSocket);
    EXPECT_TRUE(SendsAtOnce(client));
    EXPECT_TRUE(SendsAtOnce(accepted));

    for (SocketHandle s : {accepted, client, listener})
        CloseSocket(s);
    StopSocketLayer();
}

} // namespace
