/*
 * Plays a home router for the mapping tests: PCP and NAT-PMP requests are read and answered as raw
 * bytes, UPnP calls from configured fields. Calls() points a file-wide pointer at its fake and
 * hands out plain functions that reach the fake through it, so it has to run before any of them,
 * and the last fake of a kind to call it gets the traffic. On the PCP side a send builds the
 * answer at once and queues it on its socket for a later read. The UPnP functions run on a worker
 * thread, so each takes the fake's lock.
 */
#include "net/mapping/FakeRouters.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

namespace {

// Neither pointer owns its fake or is ever cleared, so a fake has to outlive every call made
// through its functions.
FakePcp* pcp = nullptr;
FakeUpnp* upnp = nullptr;
// Only its address is used, as a gateway handle that is not null. Every find hands out the same
// one, so gateways are told apart by count alone.
int gatewayToken = 0;

// Network order, high byte first: 5000 (0x1388) goes out as 0x13, 0x88. Bits above the low 16 are
// dropped.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value >> 16);
    Put16(out, value & 0xffff);
}
// No bounds check here: Answer() matches the exact request size before any field is read.
uint32_t Read16(const std::vector<uint8_t>& in, std::size_t at) {
    return static_cast<uint32_t>(in[at] << 8 | in[at + 1]);
}
uint32_t Read32(const std::vector<uint8_t>& in, std::size_t at) {
    return Read16(in, at) << 16 | Read16(in, at + 2);
}

// A part that sscanf can't read stays 0, so a malformed address still gives four bytes.
std::vector<uint8_t> OutsideBytes() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    std::sscanf(pcp->address.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
    return {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c), static_cast<uint8_t>(d)};
}

// A PCP MAP request's answer: the header, then the request's MAP fields with
// the port and address granted.
std::vector<uint8_t> PcpAnswer(const std::vector<uint8_t>& request, bool ipv6) {
    const uint32_t asked = Read32(request, 4);
    // A lifetime of 0 asks for deletion and is granted 0; any other request gets the configured
    // lifetime, whatever it asked for.
    const uint32_t granted = asked == 0 ? 0 : pcp->lifetime;
    // refuseDeletion overrides the configured result for deletions only, so a mapping can succeed
    // and its removal still fail.
    const uint8_t result = asked == 0 && pcp->refuseDeletion ? 2 : pcp->result;
    std::vector<uint8_t> out{2, 0x81, 0, result};
    Put32(out, granted);
    Put32(out, pcp->epoch);
    // Twelve bytes are written so far; zeros fill the rest of the 24-byte header, so the MAP
    // fields start where they did in the request.
    out.resize(24, 0);
    out.insert(out.end(), request.begin() + 24, request.begin() + 42);  // nonce, protocol, reserved, port
    const uint32_t port = Read16(request, 40);
    Put16(out, pcp->outsidePort != 0 ? pcp->outsidePort : port);
    if (ipv6) {
        out.insert(out.end(), request.begin() + 8, request.begin() + 24);  // no NAT: its own address
    } else {
        // An IPv4 address in 16 bytes: ten zeros, two 0xff, then the four octets. The answer is
        // then 24 + 18 + 2 + 16 = 60 bytes, as long as the request.
        out.insert(out.end(), 10, 0);
        out.insert(out.end(), {0xff, 0xff});
        const std::vector<uint8_t> outside = OutsideBytes();
        out.insert(out.end(), outside.begin(), outside.end());
    }
    return out;
}

// Tells requests apart by exact size and leading bytes, and writes each down before answering.
// Anything else is logged as unreadable and gives no bytes, which PcpSend takes as no answer.
std::vector<uint8_t> Answer(const std::vector<uint8_t>& request, bool ipv6) {
    if (request.size() == 60 && request[0] == 2) {
        pcp->asked.push_back(std::string(ipv6 ? "pcp6 " : "pcp ") + std::to_string(Read16(request, 40)) + " " +
                             std::to_string(Read16(request, 42)) + " " + std::to_string(Read32(request, 4)));
        PcpNonce nonce;
        std::copy(request.begin() + 24, request.begin() + 36, nonce.begin());
        pcp->nonces.push_back(nonce);
        if (pcp->speaksPcp) return PcpAnswer(request, ipv6);
        std::vector<uint8_t> out{0, 0x81, 0, 1};  // NAT-PMP: unsupported version
        Put32(out, pcp->epoch);
        return out;
    }
    if (request.size() == 2 && request[0] == 0 && request[1] == 0) {
        pcp->asked.push_back("address");
        std::vector<uint8_t> out{0, 0x80, 0, 0};
        Put32(out, pcp->epoch);
        const std::vector<uint8_t> outside = OutsideBytes();
        out.insert(out.end(), outside.begin(), outside.end());
        return out;
    }
    if (request.size() == 12 && request[0] == 0 && request[1] == 2) {
        const uint32_t port = Read16(request, 4), suggested = Read16(request, 6), asked = Read32(request, 8);
        pcp->asked.push_back("map " + std::to_string(port) + " " + std::to_string(suggested) + " " +
                             std::to_string(asked));
        std::vector<uint8_t> out{0, 0x82};
        Put16(out, pcp->result);
        Put32(out, pcp->epoch);
        Put16(out, port);
        // A removal is answered with port 0 and lifetime 0. Otherwise the configured outside port
        // wins over the one asked for.
        Put16(out, asked == 0 ? 0 : (pcp->outsidePort != 0 ? pcp->outsidePort : port));
        Put32(out, asked == 0 ? 0 : pcp->lifetime);
        return out;
    }
    pcp->asked.push_back("unreadable request");
    return {};
}

FakePcp::Socket& SocketOf(void* socket) {
    return *static_cast<FakePcp::Socket*>(socket);
}

// One socket per address family: opening again wipes its pending answers and read count. Without a
// gateway it returns null and counts nothing as opened.
void* PcpOpen(bool ipv6, const std::string&) {
    if (!(ipv6 ? pcp->gateway6 : pcp->gateway)) return nullptr;
    ++pcp->opened;
    FakePcp::Socket& socket = pcp->sockets[ipv6 ? 1 : 0];
    socket = FakePcp::Socket{};
    socket.ipv6 = ipv6;
    return &socket;
}

void PcpClose(void*) {
    ++pcp->closed;
}

bool PcpLocal(void* socket, WireAddress& address) {
    if (SocketOf(socket).ipv6) {
        address = WireAddress{0x20, 0x01, 0x0d, 0xb8, 0, 0x77, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10};
    } else {
        const uint8_t home[4] = {192, 168, 77, 10};
        address = MappedIPv4(home);
    }
    return true;
}

// The answer is fixed here, so later changes to the configured result or lifetime don't touch one
// already queued. Even a silent router logs the request, since silence is applied on reading.
bool PcpSend(void* handle, const std::vector<uint8_t>& bytes) {
    ++pcp->sent;
    FakePcp::Socket& socket = SocketOf(handle);
    std::vector<uint8_t> answer = Answer(bytes, socket.ipv6);
    if (answer.empty()) return true;
    socket.pending.push_back(std::move(answer));
    socket.readsLeft = pcp->readsBeforeAnswer;
    return true;
}

// The order matters: `gone` beats everything, and strays arrive even from a silent router, on
// whichever socket reads first.
PcpCalls::Received PcpReceive(void* handle, std::vector<uint8_t>& bytes) {
    FakePcp::Socket& socket = SocketOf(handle);
    if (pcp->gone) return PcpCalls::Gone;
    if (!pcp->strays.empty()) {
        bytes = pcp->strays.front();
        pcp->strays.pop_front();
        return PcpCalls::Datagram;
    }
    // The countdown runs only while an answer is pending and the router isn't silent. With
    // readsBeforeAnswer = 1 the first read finds nothing and the second gets the answer.
    if (pcp->silent || socket.pending.empty() || socket.readsLeft-- > 0) return PcpCalls::Nothing;
    bytes = socket.pending.front();
    socket.pending.pop_front();
    return PcpCalls::Datagram;
}

// Takes the lock itself, so a caller that already holds it would deadlock: std::mutex is not
// recursive.
void Note(const std::string& what) {
    std::lock_guard<std::mutex> hold(upnp->lock);
    upnp->asked.push_back(what);
}

void* UpFind(int delay, bool ipv6, UpnpGatewayFound* found) {
    std::unique_lock<std::mutex> hold(upnp->lock);
    ++upnp->finds;
    upnp->asked.push_back(std::string("find ") + (ipv6 ? "ipv6 " : "ipv4 ") + std::to_string(delay));
    // Waiting lets go of the lock, so the test can still read the log and call Release(). The find
    // is already counted and logged by now.
    upnp->released.wait(
        hold, [ipv6] { return !upnp->holdFind && !(ipv6 && upnp->holdFind6) && !(!ipv6 && upnp->holdFind4); });
    ++upnp->findsDone;
    *found = ipv6 ? upnp->v6 : upnp->v4;
    if (found->kind == UpnpGatewayKind::None) return nullptr;
    // Raised under the same hold of the lock as findsDone, so Idle() can't see the find finished
    // and its gateway not yet counted.
    ++upnp->gatewaysOut;
    return &gatewayToken;
}

void UpRelease(void*) {
    std::lock_guard<std::mutex> hold(upnp->lock);
    --upnp->gatewaysOut;
    ++upnp->releases;
}

int UpOutside(void*, std::string* address) {
    std::lock_guard<std::mutex> hold(upnp->lock);
    *address = upnp->outside;
    return 0;
}

int UpAdd(void*, uint16_t outsidePort, uint16_t port, const std::string& lan, uint32_t lease) {
    std::unique_lock<std::mutex> hold(upnp->lock);
    upnp->asked.push_back("add " + std::to_string(outsidePort) + " " + std::to_string(port) + " " + lan + " " +
                          std::to_string(lease));
    // Logged before the wait, so a test can see an add that is still held. The result code is
    // taken only after it.
    upnp->released.wait(hold, [] { return !upnp->holdAdd; });
    if (upnp->addCodes.empty()) return 0;
    const int code = upnp->addCodes.front();
    upnp->addCodes.pop_front();
    return code;
}

// Unlike UpAdd it neither waits on holdAdd nor uses up addCodes, and it fills in the port even
// when the code is a failure.
int UpAddAny(void*, uint16_t outsidePort, uint16_t port, const std::string& lan, uint32_t lease, uint16_t* given) {
    std::lock_guard<std::mutex> hold(upnp->lock);
    upnp->asked.push_back("addany " + std::to_string(outsidePort) + " " + std::to_string(port) + " " + lan + " " +
                          std::to_string(lease));
    *given = upnp->addAnyPort;
    return upnp->addAnyCode;
}

int UpMappingAt(void*, int index, UpnpEntry* entry) {
    std::lock_guard<std::mutex> hold(upnp->lock);
    ++upnp->listed;
    // An index past the end returns 713 and leaves the entry alone, which ends a walk up from 0:
    // with two entries, index 2 stops it.
    if (index < 0 || static_cast<std::size_t>(index) >= upnp->entries.size()) return 713;
    *entry = upnp->entries[static_cast<std::size_t>(index)];
    return 0;
}

// Only written down: `entries` keeps its mappings.
int UpDelete(void*, uint16_t outsidePort) {
    Note("delete " + std::to_string(outsidePort));
    return 0;
}

int UpAddPinhole(void*, const std::string& address, uint16_t port, uint32_t lease, std::string* id) {
    std::lock_guard<std::mutex> hold(upnp->lock);
    upnp->asked.push_back("pinhole " + address + " " + std::to_string(port) + " " + std::to_string(lease));
    *id = upnp->pinholeCode == 0 ? upnp->pinholeId : "";
    return upnp->pinholeCode;
}

int UpUpdatePinhole(void*, const std::string& id, uint32_t lease) {
    Note("update pinhole " + id + " " + std::to_string(lease));
    return 0;
}

int UpDeletePinhole(void*, const std::string& id) {
    Note("delete pinhole " + id);
    return 0;
}

}  // namespace

PcpCalls FakePcp::Calls() {
    pcp = this;
    return PcpCalls{PcpOpen, PcpClose, PcpLocal, PcpSend, PcpReceive};
}

UpnpCalls FakeUpnp::Calls() {
    upnp = this;
    UpnpCalls calls{UpFind,   UpRelease,   UpOutside,    UpAdd,           UpAddAny,
                    UpDelete, UpMappingAt, UpAddPinhole, UpUpdatePinhole, UpDeletePinhole};
    // Read once, here: refuseThreads has to be set before Calls() to have an effect.
    if (refuseThreads) calls.startThread = RefuseThread;
    return calls;
}

void RefuseThread(std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

// The flags change under the lock, so a waiting call can't miss the wake-up. Finds and adds share
// one condition, hence notify_all.
void FakeUpnp::Release() {
    std::lock_guard<std::mutex> hold(lock);
    holdFind = false;
    holdFind4 = false;
    holdFind6 = false;
    holdAdd = false;
    released.notify_all();
}

std::vector<std::string> FakeUpnp::Asked() {
    std::lock_guard<std::mutex> hold(lock);
    return asked;
}

int FakeUpnp::Finds() {
    std::lock_guard<std::mutex> hold(lock);
    return finds;
}

bool FakeUpnp::GatewaysReleased() {
    std::lock_guard<std::mutex> hold(lock);
    return gatewaysOut == 0;
}

// A held find shows as finds ahead of findsDone; a call on a gateway shows as that gateway still
// out. True before the first find as well.
bool FakeUpnp::Idle() {
    std::lock_guard<std::mutex> hold(lock);
    return findsDone == finds && gatewaysOut == 0;
}

void FakeUpnp::Finish() {
    // Without this a held call would never end and the loop below would use up its 5 s.
    Release();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Idle() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int FakeUpnp::Releases() {
    std::lock_guard<std::mutex> hold(lock);
    return releases;
}

// Adds already past their wait are not held back.
void FakeUpnp::HoldAdds() {
    std::lock_guard<std::mutex> hold(lock);
    holdAdd = true;
}
