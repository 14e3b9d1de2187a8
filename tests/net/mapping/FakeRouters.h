#pragma once

// Stand-ins for a home router's two protocols, behind the mapping's seams:
// each answers as configured and writes down what it was asked.

#include "net/mapping/NatPmpMapping.h"
#include "net/mapping/UpnpMapping.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A NAT-PMP router's answer in a test's table: plain values (a table of
// strings copied from other tables trips GCC's uninitialized-use warning),
// made into a NatPmpAnswer when used.
struct Answer {
    NatPmpAnswer::Kind kind;
    const char* address;
    uint16_t outsidePort;
    uint32_t lifetime;
    ProtocolState failure;

    NatPmpAnswer Made() const { return NatPmpAnswer{kind, address, outsidePort, lifetime, failure}; }
};

constexpr Answer Failed(ProtocolState why) {
    return Answer{NatPmpAnswer::Failed, "", 0, 0, why};
}
constexpr Answer AddressIs(const char* address) {
    return Answer{NatPmpAnswer::Address, address, 0, 0, ProtocolState::NoAnswer};
}

// NAT-PMP: each question is answered on the read after `readsBeforeAnswer`
// empty reads, or never when `silent`.
struct FakeNatPmp {
    bool gateway = true;  // false: no default gateway to ask
    bool silent = false;
    int readsBeforeAnswer = 1;
    NatPmpAnswer address{NatPmpAnswer::Address, "11.22.33.2"};
    NatPmpAnswer mapping{NatPmpAnswer::Mapping, "", 0, 3600};  // outsidePort 0: the port asked for
    NatPmpAnswer renewal{NatPmpAnswer::Mapping, "", 0, 3600};

    std::vector<std::string> asked;  // "address", "map PORT OUTSIDE LIFETIME"
    int mappingsAsked = 0;
    int opened = 0;
    int closed = 0;

    // Installs this router as the one the calls reach.
    NatPmpCalls Calls();

    // Internal: the answer pending, and the reads left before it comes.
    std::deque<NatPmpAnswer> pending;
    int readsLeft = 0;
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
