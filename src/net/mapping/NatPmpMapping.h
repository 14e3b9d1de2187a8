#pragma once

#include "net/mapping/LeaseSchedule.h"
#include "net/mapping/MappingResult.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// NAT-PMP: two small UDP questions to the default gateway, the outside
// address and then the mapping. libnatpmp only sends and reads without
// waiting, so this machine needs no thread: each Pulse sends, or reads
// whether an answer has come.

// A NAT-PMP answer (or its absence) in the game's terms.
struct NatPmpAnswer {
    enum Kind { Wait, Address, Mapping, Failed } kind = Wait;
    std::string address;                              // Address
    uint16_t outsidePort = 0;                         // Mapping
    uint32_t lifetime = 0;                            // Mapping: the lease granted
    ProtocolState failure = ProtocolState::NoAnswer;  // Failed: NoAnswer, Refused or NotPublic
};

// The seam to libnatpmp; the tests hand in a fake router. A router is the
// handle open returns.
struct NatPmpCalls {
    void* (*open)();  // nullptr when there is no gateway to ask
    void (*close)(void* router);
    bool (*askAddress)(void* router);
    // The game's TCP port; a lifetime of 0 takes the mapping away.
    bool (*askMapping)(void* router, uint16_t port, uint16_t outsidePort, uint32_t lifetime);
    NatPmpAnswer (*read)(void* router);
};

// The calls into libnatpmp.
NatPmpCalls LibNatPmpCalls();
// How libnatpmp's result code reads for the player (the router's answers, or
// no answer at all).
ProtocolState NatPmpFailure(int code);

// How long a question may go unanswered: far shorter than libnatpmp's own
// two minutes, so that UPnP gets its turn.
constexpr std::chrono::milliseconds kNatPmpPatience{2500};

class NatPmpMapping {
public:
    explicit NatPmpMapping(NatPmpCalls calls);
    ~NatPmpMapping();
    NatPmpMapping(const NatPmpMapping&) = delete;
    NatPmpMapping& operator=(const NatPmpMapping&) = delete;

    // Never waits. While wanted it asks for port (once), renews the lease
    // at half time, and reports; once not wanted it takes the mapping away.
    // A failure stays put until no longer wanted.
    ProtocolStatus Pulse(uint16_t port, bool wanted, MappingTime now);

private:
    enum class Step { Idle, AskingAddress, AskingMapping, Mapped, Renewing, Removing, Failed };

    void Start(MappingTime now);
    void ReadAddress(uint16_t port, MappingTime now);
    void ReadMapping(MappingTime now);
    void Renew(uint16_t port, MappingTime now);
    void ReadRenewal(MappingTime now);
    void Remove(uint16_t port, MappingTime now);
    void ReadRemoval(MappingTime now);
    void Fail(ProtocolState why);
    void Close();
    ProtocolStatus Status() const;

    NatPmpCalls _calls;
    void* _router = nullptr;
    Step _step = Step::Idle;
    ProtocolState _failure = ProtocolState::NoAnswer;
    MappingTime _deadline;
    std::string _outsideAddress;
    uint16_t _outsidePort = 0;
    Lease _lease{};
    std::optional<MappingTime> _renewAt;
};
