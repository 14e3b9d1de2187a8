#pragma once

#include "net/mapping/LeaseSchedule.h"
#include "net/mapping/MappingResult.h"
#include "net/mapping/PcpWire.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// PCP (RFC 6887), with its NAT-PMP (RFC 6886) fallback for a router that
// answers "unsupported version": the MAP request to the IPv4 default gateway
// maps the game's port; the same request to the IPv6 gateway, from the
// server's global IPv6 address, opens a firewall pinhole for it. Each runs on
// one non-blocking UDP socket; nothing here waits: each Pulse sends, or reads
// what has come.

// The seam to the network; the tests hand in a fake router.
struct PcpCalls {
    // A socket that talks to the family's default gateway on port 5351 alone,
    // sending from `from` when it is not empty; nullptr when there is none.
    void* (*open)(bool ipv6, const std::string& from);
    void (*close)(void* socket);
    // The address the socket sends from: PCP's request carries it.
    bool (*local)(void* socket, WireAddress& address);
    bool (*send)(void* socket, const std::vector<std::uint8_t>& bytes);
    enum Received { Nothing, Datagram, Gone };
    // One datagram into `bytes`; Gone when the gateway refused (nothing
    // listens on its port) or the socket failed.
    Received (*receive)(void* socket, std::vector<std::uint8_t>& bytes);
};

// The system's sockets.
PcpCalls SystemPcpCalls();

// The first question is sent again 250 ms later, then at doubling intervals
// (NAT-PMP's schedule): a router on the home network answers in
// milliseconds, so a lost packet costs a quarter second, where PCP's own
// first resend (3 s) would miss the second in which the link should be on
// screen. A question unanswered this long has no router to answer it.
constexpr std::chrono::milliseconds kPcpFirstResend{250};
constexpr std::chrono::milliseconds kPcpPatience{2500};
// The pinhole is not what the screen waits for, and a request that comes
// twice costs it its deletion on miniupnpd 2.3.1 (which then refuses even the
// mapping's own nonce): its request keeps PCP's own first resend, 3 s, longer
// than the second that a first IPv6 packet can wait for its neighbour.
constexpr std::chrono::milliseconds kPinholeFirstResend{3000};
constexpr std::chrono::milliseconds kPinholePatience{6000};

class PcpMapping {
public:
    // ipv6Address: the server's global IPv6 address, for the pinhole; empty
    // when it has none.
    PcpMapping(PcpCalls calls, std::string ipv6Address);
    ~PcpMapping();
    PcpMapping(const PcpMapping&) = delete;
    PcpMapping& operator=(const PcpMapping&) = delete;

    // Never waits. While wanted it asks for port (never 0: that is refused
    // here, unsent), renews at half the lease with the same nonce, asks again
    // when the lease lapsed, the router restarted or its outside address
    // changed, and reports; once not wanted it takes the mapping and the
    // pinhole away. A failure stays put until no longer wanted.
    ProtocolStatus Pulse(std::uint16_t port, bool wanted, MappingTime now);

    // One family's mapping: the IPv4 port, or the IPv6 pinhole.
    class Leg {
    public:
        Leg(const PcpCalls& calls, bool ipv6, std::string from);
        ~Leg();
        Leg(const Leg&) = delete;
        Leg& operator=(const Leg&) = delete;

        void Pulse(std::uint16_t port, bool wanted, MappingTime now);
        ProtocolStatus Status() const;

    private:
        enum class Step { Idle, Asking, Mapped, Removing, Failed };
        // The question in flight.
        // Shorten: the lease cut to the router's shortest, when it refused
        // the deletion.
        enum class Question { None, PcpMap, NatAddress, NatMap, Delete, Shorten };

        void Start(std::uint16_t port, MappingTime now);
        void Ask(Question question, MappingTime now);
        void Resend(MappingTime now);
        void Send(MappingTime now);
        void Read(MappingTime now);
        void Answered(const RouterReply& reply, MappingTime now);
        void Granted(const RouterReply& reply, MappingTime now);
        void Unanswered(MappingTime now);
        void CheckEpoch(std::uint32_t epoch, MappingTime now);
        void Remove(MappingTime now);
        void Removed();
        void Fail(ProtocolState why);
        void Close();
        std::vector<std::uint8_t> Bytes() const;

        const PcpCalls& _calls;
        bool _ipv6;
        std::string _from;
        void* _socket = nullptr;
        Step _step = Step::Idle;
        Question _question = Question::None;
        bool _natpmp = false;  // the router spoke only NAT-PMP
        bool _heard = false;   // the question in flight got a datagram, readable or not
        ProtocolState _failure = ProtocolState::NoAnswer;
        std::optional<ProtocolState> _failAfterRemoval;
        PcpMapRequest _request;
        MappingTime _nextSend;
        std::chrono::milliseconds _interval{0};
        MappingTime _deadline;
        WireAddress _outsideAddress{};
        bool _addressKnown = false;
        std::uint16_t _outsidePort = 0;
        Lease _lease{};
        bool _leased = false;
        std::optional<MappingTime> _renewAt;
        std::optional<MappingTime> _epochAt;  // when the last epoch came
        std::uint32_t _epoch = 0;
        int _remaps = 0;
        int _mapsSent = 0;  // PCP MAP requests for this nonce, resends and renewals too
    };

private:
    PcpCalls _calls;
    Leg _ipv4;
    Leg _ipv6;
    bool _pinholeWanted;
};
