#pragma once

// Stand-ins for a home router's protocols, behind the mapping's seams:
// each answers as configured and writes down what it was asked.

#include "net/mapping/MappingResult.h"
#include "net/mapping/PcpMapping.h"
#include "net/mapping/UpnpMapping.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// A PCP router that falls back to NAT-PMP as configured, behind the socket
// seam: it reads each request's bytes, writes down what was asked, and
// answers with bytes of its own making on the socket's read after
// `readsBeforeAnswer` empty reads.
struct FakePcp {
    bool gateway = true;    // false: no IPv4 default gateway
    bool gateway6 = true;   // false: no IPv6 default gateway
    bool silent = false;    // never answers
    bool gone = false;      // nothing listens: every read says so
    bool speaksPcp = true;  // false: NAT-PMP only, "unsupported version" to PCP
    int readsBeforeAnswer = 1;
    std::string address = "11.22.33.2";  // the outside address
    uint16_t outsidePort = 0;            // 0: the port asked for
    uint32_t lifetime = 3600;            // granted; the request's when 0 is asked
    uint8_t result = 0;                  // the answer's result code to a mapping
    bool refuseDeletion = false;         // PCP: NOT_AUTHORIZED to a lifetime of 0
    uint32_t epoch = 5000;               // the router's seconds since its start
    // Datagrams that come before the next answer: a late answer, a stranger's.
    std::deque<std::vector<uint8_t>> strays;

    // "pcp PORT SUGGESTED LIFETIME" (IPv4), "pcp6 ..." (IPv6),
    // "address", "map PORT SUGGESTED LIFETIME" (NAT-PMP).
    std::vector<std::string> asked;
    std::vector<PcpNonce> nonces;  // every PCP request's
    int opened = 0;
    int closed = 0;
    int sent = 0;

    // Installs this router as the one the calls reach.
    PcpCalls Calls();

    // Internal: each socket's answers pending, and the reads left before one.
    struct Socket {
        bool ipv6 = false;
        std::deque<std::vector<uint8_t>> pending;
        int readsLeft = 0;
    };
    Socket sockets[2];
};

// A thread start that fails as std::thread does when the system has no
// thread to give.
void RefuseThread(std::function<void()> body);

// UPnP: called on the mapping's worker thread, so everything is under one
// lock. `find` can be held until Release() to play a slow router.
struct FakeUpnp {
    UpnpGatewayFound v4{UpnpGatewayKind::Connected, "192.168.77.10", "", false};
    UpnpGatewayFound v6{UpnpGatewayKind::None, "", "", false};
    std::string outside = "11.22.33.2";
    std::deque<int> addCodes;  // one per add, renewals too; 0 once they run out
    int addAnyCode = 0;
    uint16_t addAnyPort = 0;  // the port addAny gives
    int pinholeCode = 0;
    std::string pinholeId = "7";
    bool holdFind = false;           // find waits until Release()
    bool holdFind4 = false;          // the IPv4 find alone waits until Release()
    bool holdFind6 = false;          // the IPv6 find alone waits until Release()
    std::vector<UpnpEntry> entries;  // the mappings the router lists (left by an earlier run)
    bool refuseThreads = false;      // the system refuses the worker's thread, as under a thread limit
    bool holdAdd = false;            // adds wait until Release()

    // Installs this router as the one the calls reach.
    UpnpCalls Calls();
    void Release();
    // The adds from now on wait until Release(), as a router that hangs.
    void HoldAdds();
    std::vector<std::string> Asked();
    int Finds();
    bool GatewaysReleased();
    // Every find has returned and every gateway found is let go: no worker
    // is inside a call any more.
    bool Idle();
    // Lets the held calls end and waits, for at most 5 s, until the workers
    // are idle, so that no call outlives the test's fakes.
    void Finish();
    int Releases();

    std::mutex lock;
    std::condition_variable released;
    std::vector<std::string> asked;
    int finds = 0;
    int findsDone = 0;
    int listed = 0;
    int gatewaysOut = 0;
    int releases = 0;
};

// The builders of what the machines hand the screen, for tables of cases.
inline MappingResult Result(MappingOutcome outcome, std::string address = "", std::uint16_t port = 0,
                            MappingProtocol protocol = MappingProtocol::None, bool pinhole = false) {
    MappingResult result;
    result.outcome = outcome;
    result.outsideAddress = std::move(address);
    result.outsidePort = port;
    result.protocol = protocol;
    result.pinholeOpen = pinhole;
    return result;
}

// Pulses a protocol's machine (each pulse() one Pulse call) while its state
// is `whileIn` and wait() lets time pass and says the wait may go on: the
// test's own clock for PCP's machine, real time for UPnP's worker.
template <typename Pulse, typename Wait>
ProtocolStatus PulseWhile(ProtocolState whileIn, Pulse pulse, Wait wait) {
    ProtocolStatus status = pulse();
    while (status.state == whileIn && wait()) status = pulse();
    return status;
}
