#include "net/mapping/FakeRouters.h"

#include <system_error>

namespace {

FakeNatPmp* natpmp = nullptr;
FakeUpnp* upnp = nullptr;
int gatewayToken = 0;

void* NatOpen() {
    if (!natpmp->gateway) return nullptr;
    ++natpmp->opened;
    return natpmp;
}
void NatClose(void*) {
    ++natpmp->closed;
}

void Expect(const NatPmpAnswer& answer) {
    natpmp->pending.clear();
    natpmp->pending.push_back(answer);
    natpmp->readsLeft = natpmp->readsBeforeAnswer;
}

bool NatAskAddress(void*) {
    natpmp->asked.push_back("address");
    Expect(natpmp->address);
    return true;
}

bool NatAskMapping(void*, uint16_t port, uint16_t outsidePort, uint32_t lifetime) {
    natpmp->asked.push_back("map " + std::to_string(port) + " " + std::to_string(outsidePort) + " " +
                            std::to_string(lifetime));
    NatPmpAnswer answer{NatPmpAnswer::Mapping, "", 0, 0};
    if (lifetime != 0) answer = natpmp->mappingsAsked++ == 0 ? natpmp->mapping : natpmp->renewal;
    // Unless told otherwise, the router gives the outside port asked for.
    if (answer.kind == NatPmpAnswer::Mapping && answer.outsidePort == 0 && lifetime != 0)
        answer.outsidePort = outsidePort;
    Expect(answer);
    return true;
}

NatPmpAnswer NatRead(void*) {
    if (natpmp->silent || natpmp->pending.empty()) return NatPmpAnswer{};
    if (natpmp->readsLeft-- > 0) return NatPmpAnswer{};
    NatPmpAnswer answer = natpmp->pending.front();
    natpmp->pending.pop_front();
    return answer;
}

void Note(const std::string& what) {
    std::lock_guard<std::mutex> hold(upnp->lock);
    upnp->asked.push_back(what);
}

void* UpFind(int delay, bool ipv6, UpnpGatewayFound* found) {
    std::unique_lock<std::mutex> hold(upnp->lock);
    ++upnp->finds;
    upnp->asked.push_back(std::string("find ") + (ipv6 ? "ipv6 " : "ipv4 ") + std::to_string(delay));
    upnp->released.wait(
        hold, [ipv6] { return !upnp->holdFind && !(ipv6 && upnp->holdFind6) && !(!ipv6 && upnp->holdFind4); });
    ++upnp->findsDone;
    *found = ipv6 ? upnp->v6 : upnp->v4;
    if (found->kind == UpnpGatewayKind::None) return nullptr;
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
    upnp->released.wait(hold, [] { return !upnp->holdAdd; });
    if (upnp->addCodes.empty()) return 0;
    const int code = upnp->addCodes.front();
    upnp->addCodes.pop_front();
    return code;
}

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
    if (index < 0 || static_cast<std::size_t>(index) >= upnp->entries.size()) return 713;
    *entry = upnp->entries[static_cast<std::size_t>(index)];
    return 0;
}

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

NatPmpCalls FakeNatPmp::Calls() {
    natpmp = this;
    return NatPmpCalls{NatOpen, NatClose, NatAskAddress, NatAskMapping, NatRead};
}

UpnpCalls FakeUpnp::Calls() {
    upnp = this;
    UpnpCalls calls{UpFind,   UpRelease,   UpOutside,    UpAdd,           UpAddAny,
                    UpDelete, UpMappingAt, UpAddPinhole, UpUpdatePinhole, UpDeletePinhole};
    if (refuseThreads) calls.startThread = RefuseThread;
    return calls;
}

void RefuseThread(std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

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

bool FakeUpnp::Idle() {
    std::lock_guard<std::mutex> hold(lock);
    return findsDone == finds && gatewaysOut == 0;
}

int FakeUpnp::Releases() {
    std::lock_guard<std::mutex> hold(lock);
    return releases;
}

void FakeUpnp::HoldAdds() {
    std::lock_guard<std::mutex> hold(lock);
    holdAdd = true;
}
