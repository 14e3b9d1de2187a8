#pragma once

#include "net/Worker.h"
#include "net/mapping/LeaseSchedule.h"
#include "net/mapping/MappingResult.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// UPnP IGD: discovery by multicast, then SOAP calls over HTTP to the router.
// miniupnpc can only block (a silent router's HTTP port takes several
// seconds), so the calls run on a Worker (src/net) owned by this machine: one for the IPv4 mapping and one for the IPv6
// pinhole, whose discoveries are separate, so that taking the mapping away never waits for the pinhole's. Pulse never
// waits: it hands a worker a job and looks whether a worker has finished one.

// What the discovery and the valid-gateway check found.
enum class UpnpGatewayKind {
    None,          // no device answered
    NotGateway,    // devices answered, none an internet gateway
    Connected,     // a gateway that says it is connected
    NotPublic,     // a connected gateway whose outside address is private or reserved
    Disconnected,  // a gateway that says it is not connected (on older libraries also one with a reserved address)
};

struct UpnpGatewayFound {
    UpnpGatewayKind kind = UpnpGatewayKind::None;
    std::string lanAddress;    // this computer's address towards the router
    std::string wanAddress;    // the outside address, where the library tells it
    bool hasPinholes = false;  // the router offers WANIPv6FirewallControl
};

// One of the router's mappings, as it lists them.
struct UpnpEntry {
    std::uint16_t outsidePort = 0;
    std::string lanAddress;
    std::uint16_t port = 0;
    std::string description;
    std::uint32_t lease = 0;  // 0: without end
};

// What the game's mappings are called at the router: the next start finds
// those an earlier run could not take away by it.
extern const char kUpnpDescription[];
// How many of the router's mappings the start looks through for them.
constexpr int kUpnpEntriesLooked = 32;

// UPnP's error for a router that takes only mappings without a lease.
constexpr int kUpnpOnlyPermanentLeases = 725;
// The outside port is already mapped to another computer.
constexpr int kUpnpConflictInMapping = 718;

// The seam to miniupnpc; the tests hand in a fake router. Every call may
// block; all run on the worker. A gateway is the handle find returns, and
// the int results are miniupnpc's: 0 for success, else an error.
struct UpnpCalls {
    // Discovery (delayMilliseconds per device type) over IPv4 or IPv6, then
    // the valid-gateway check: the gateway, or nullptr when none was found.
    void* (*find)(int delayMilliseconds, bool ipv6, UpnpGatewayFound* found);
    void (*release)(void* gateway);
    int (*outsideAddress)(void* gateway, std::string* address);
    // A lease of 0 asks for a mapping without end.
    int (*addMapping)(void* gateway, std::uint16_t outsidePort, std::uint16_t port, const std::string& lanAddress,
                      std::uint32_t lease);
    // IGDv2: the router picks a free outside port near outsidePort.
    int (*addAnyMapping)(void* gateway, std::uint16_t outsidePort, std::uint16_t port, const std::string& lanAddress,
                         std::uint32_t lease, std::uint16_t* given);
    int (*deleteMapping)(void* gateway, std::uint16_t outsidePort);
    // The router's TCP mapping at `index` (0, 1, ...): its outside port, the
    // LAN address and port it goes to, its description and lease; an error
    // past the last.
    int (*mappingAt)(void* gateway, int index, UpnpEntry* entry);
    int (*addPinhole)(void* gateway, const std::string& address, std::uint16_t port, std::uint32_t lease,
                      std::string* id);
    int (*updatePinhole)(void* gateway, const std::string& id, std::uint32_t lease);
    int (*deletePinhole)(void* gateway, const std::string& id);
    // Starts the worker's thread; the tests hand in one the system refuses.
    Worker::ThreadStart startThread = Worker::StartThread;
};

// The calls into miniupnpc.
UpnpCalls MiniupnpcCalls();

// How long the discovery waits for answers, per device type it asks for.
constexpr int kUpnpDiscoveryMilliseconds = 2000;

class UpnpMapping {
public:
    // ipv6Address: the server's global IPv6 address, for which a firewall
    // pinhole is opened where the router offers them; empty for none.
    UpnpMapping(UpnpCalls calls, std::string ipv6Address);
    // Does not wait for the workers: one still inside a call is left to
    // finish on its own (it holds everything it touches) and then take away
    // what it has.
    ~UpnpMapping();
    UpnpMapping(const UpnpMapping&) = delete;
    UpnpMapping& operator=(const UpnpMapping&) = delete;

    // Never waits. While wanted it asks for port once, renews at half time,
    // and reports; once not wanted it takes the mapping and the pinhole away.
    // ipv4 false: another protocol maps IPv4, so only the IPv6 pinhole is
    // kept and an IPv4 mapping made meanwhile is taken away; true again
    // (that mapping lapsed), the IPv4 mapping is asked for. A failure stays
    // put until no longer wanted.
    ProtocolStatus Pulse(std::uint16_t port, bool wanted, MappingTime now, bool ipv4 = true);

    struct Shared;

private:
    struct Lane;
    void Take(MappingTime now);
    bool Drop(Lane& lane, std::uint16_t port);

    // The IPv4 mapping's and the IPv6 pinhole's workers.
    std::unique_ptr<Lane> _ipv4;
    std::unique_ptr<Lane> _ipv6;
    std::string _ipv6Address;
    ProtocolStatus _status;
    bool _started = false;  // asked since last removed
};
