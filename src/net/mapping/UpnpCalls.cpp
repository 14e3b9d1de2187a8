// The UPnP machine's calls into miniupnpc, all blocking; they run on its
// worker thread.
#include "net/mapping/SsdpSearch.h"
#include "net/mapping/UpnpGateway.h"

#include <miniupnpc/upnpcommands.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// What the machine holds as a void* between calls: Find makes it, Release frees it. The members
// start zeroed, so a URL miniupnpc does not fill stays a null pointer.
struct Gateway {
    UPNPUrls urls{};
    IGDdatas data{};
};

Gateway* Of(void* gateway) {
    return static_cast<Gateway*>(gateway);
}

// The internet gateways and their connection services, asked for all at
// once: the discovery then waits its delay once, not once a type.
const char* const kGatewayTypes[] = {
    "urn:schemas-upnp-org:device:InternetGatewayDevice:1", "urn:schemas-upnp-org:device:InternetGatewayDevice:2",
    "urn:schemas-upnp-org:service:WANIPConnection:1",      "urn:schemas-upnp-org:service:WANIPConnection:2",
    "urn:schemas-upnp-org:service:WANPPPConnection:1",     nullptr,
};

// The answers as miniupnpc's own discovery lists them, in memory as it
// allocates it (one block a device, freed by freeUPNPDevlist).
UPNPDev* DeviceList(const std::vector<SsdpAnswer>& answers) {
    // Each device is put in front of the list, so the last answer becomes its head. No answers
    // give a null list, which Find takes as no gateway.
    UPNPDev* list = nullptr;
    for (const SsdpAnswer& answer : answers) {
        // The three texts lie one after another behind the struct, and the 3 is for their
        // terminators. With a URL of 30 characters and an ST of 10, st starts at offset 31 of the
        // buffer and usn at 42.
        const std::size_t size = answer.location.size() + answer.st.size() + answer.usn.size() + 3;
        UPNPDev* device = static_cast<UPNPDev*>(std::malloc(sizeof(UPNPDev) + size));
        // Out of memory ends the list early; the devices already linked are still returned and
        // used.
        if (!device) break;
        device->pNext = list;
        device->descURL = device->buffer;
        device->st = device->descURL + answer.location.size() + 1;
        device->usn = device->st + answer.st.size() + 1;
        device->scope_id = 0;
        std::memcpy(device->descURL, answer.location.c_str(), answer.location.size() + 1);
        std::memcpy(device->st, answer.st.c_str(), answer.st.size() + 1);
        std::memcpy(device->usn, answer.usn.c_str(), answer.usn.size() + 1);
        list = device;
    }
    return list;
}

UPNPDev* Discover(int delayMilliseconds, bool ipv6) {
    // IPv4, where the internet line waits for it: the game's own search,
    // over at the first gateway's answer.
    if (!ipv6) return DeviceList(SearchGateways(kGatewayTypes, std::chrono::milliseconds(delayMilliseconds)));
    // The IPv6 pinhole: miniupnpc's discovery, which knows the scopes. No
    // minissdpd: the answer must come from the network the game is on.
    int error = 0;
    // After the local port come IPv6 on, a TTL of 2, the error slot and the flag to search for all
    // the types. The error is not passed on: a failure shows only as a null list.
    return upnpDiscoverDevices(kGatewayTypes, delayMilliseconds, nullptr, "", UPNP_LOCAL_PORT_ANY, 1, 2, &error, 1);
}

// Gives a handle the caller must pass to Release, or nullptr with nothing left to free. A handle
// also comes back for kinds such as NotGateway or Disconnected, so the caller has to look at
// found->kind before mapping.
void* Find(int delayMilliseconds, bool ipv6, UpnpGatewayFound* found) {
    UPNPDev* devices = Discover(delayMilliseconds, ipv6);
    if (!devices) return nullptr;
    Gateway* gateway = new (std::nothrow) Gateway;
    if (!gateway) {
        freeUPNPDevlist(devices);
        return nullptr;
    }
    char lan[64] = "";
    found->kind = FindValidGateway(devices, &gateway->urls, &gateway->data, lan, sizeof lan, &found->wanAddress);
    // The list is needed only until the gateway is chosen, so it is freed here, ahead of both ways
    // out below.
    freeUPNPDevlist(devices);
    // For None the URLs were not filled, so deleting the struct is enough; any other kind needs
    // FreeUPNPUrls too, which Release calls.
    if (found->kind == UpnpGatewayKind::None) {
        delete gateway;
        return nullptr;
    }
    found->lanAddress = lan;
    // Pinholes need both a control URL and a service type for the IPv6 firewall service. The
    // pointer is tested before its first character because it can be null.
    found->hasPinholes = gateway->urls.controlURL_6FC && gateway->urls.controlURL_6FC[0] != '\0' &&
                         gateway->data.IPv6FC.servicetype[0] != '\0';
    return gateway;
}

// The gateway must not be null. The URL strings are freed first, since the struct that points to
// them goes next.
void Release(void* gateway) {
    FreeUPNPUrls(&Of(gateway)->urls);
    delete Of(gateway);
}

// The address is passed on just as the router wrote it; Map puts it through CanonicalIPv4 before
// using it, and clears it when the code is not 0.
int OutsideAddress(void* gateway, std::string* address) {
    char text[40] = "";
    const int code = UPNP_GetExternalIPAddress(Of(gateway)->urls.controlURL, Of(gateway)->data.first.servicetype, text);
    *address = text;
    return code;
}

// The two ports are separate because a renewal repeats the outside port the router gave, which may
// differ from the game's own. A lease of 0 asks for a mapping without end. The code goes back
// unchanged, as Map chooses its next step by it.
int AddMapping(void* gateway, std::uint16_t outsidePort, std::uint16_t port, const std::string& lanAddress,
               std::uint32_t lease) {
    const std::string outside = std::to_string(outsidePort), inside = std::to_string(port),
                      leaseText = std::to_string(lease);
    return UPNP_AddPortMapping(Of(gateway)->urls.controlURL, Of(gateway)->data.first.servicetype, outside.c_str(),
                               inside.c_str(), lanAddress.c_str(), kUpnpDescription, "TCP", nullptr, leaseText.c_str());
}

// Used when the wanted outside port is already taken: the router may choose another and names it
// in the reply. Map counts a given port of 0 as a refusal even when the code is 0.
int AddAnyMapping(void* gateway, std::uint16_t outsidePort, std::uint16_t port, const std::string& lanAddress,
                  std::uint32_t lease, std::uint16_t* given) {
    const std::string outside = std::to_string(outsidePort), inside = std::to_string(port),
                      leaseText = std::to_string(lease);
    char reserved[8] = "";
    const int code = UPNP_AddAnyPortMapping(Of(gateway)->urls.controlURL, Of(gateway)->data.first.servicetype,
                                            outside.c_str(), inside.c_str(), lanAddress.c_str(), kUpnpDescription,
                                            "TCP", nullptr, leaseText.c_str(), reserved);
    // The router's answer is text from the network: a port, or nothing.
    unsigned long value = 0;
    int digits = 0;
    // Stops at the first character that is not a digit, so an empty reply leaves 0. "50123" is
    // given as it is, while "70000" is over 65535 and becomes 0.
    for (const char* c = reserved; *c >= '0' && *c <= '9' && digits < 5; ++c, ++digits) value = value * 10 + (*c - '0');
    *given = (value >= 1 && value <= 65535) ? static_cast<std::uint16_t>(value) : 0;
    return code;
}

// Text from the router: a number of at most `digits` digits, else 0.
unsigned long Number(const char* text, int digits) {
    unsigned long value = 0;
    int read = 0;
    for (const char* c = text; *c != '\0'; ++c, ++read) {
        // One digit too many refuses the whole text instead of cutting it: with a limit of 5,
        // "65535" is read, and "123456" and "12a" both give 0.
        if (*c < '0' || *c > '9' || read == digits) return 0;
        value = value * 10 + static_cast<unsigned long>(*c - '0');
    }
    return read == 0 ? 0 : value;
}

// Reads one row of the router's table. A code other than 0 leaves the entry untouched and ends the
// caller's walk, which is how the end of the table is noticed.
int MappingAt(void* gateway, int index, UpnpEntry* entry) {
    const std::string indexText = std::to_string(index);
    char outside[6] = "", client[16] = "", inside[6] = "", protocol[4] = "", description[80] = "", enabled[4] = "",
         remote[64] = "", duration[16] = "";
    const int code = UPNP_GetGenericPortMappingEntry(Of(gateway)->urls.controlURL, Of(gateway)->data.first.servicetype,
                                                     indexText.c_str(), outside, client, inside, protocol, description,
                                                     enabled, remote, duration);
    if (code != 0) return code;
    // Each field as miniupnpc cut it to its buffer; a UDP mapping is not one of ours.
    const unsigned long outsidePort = Number(outside, 5), port = Number(inside, 5);
    // Five digits can still exceed a port: "65536" passes Number and becomes 0 here, where a bare
    // cast would wrap it.
    entry->outsidePort = outsidePort <= 65535 ? static_cast<std::uint16_t>(outsidePort) : 0;
    entry->port = port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
    entry->lanAddress.assign(client, strnlen(client, sizeof client));
    entry->description.assign(description, strnlen(description, sizeof description));
    // Nine digits at most keep the value under 32 bits.
    entry->lease = static_cast<std::uint32_t>(Number(duration, 9));
    // An empty description can't equal kUpnpDescription, so the search for leftovers passes this
    // entry by.
    if (std::string(protocol, strnlen(protocol, sizeof protocol)) != "TCP") entry->description.clear();
    return 0;
}

// Takes the outside port, not the game's: after AddAnyMapping the two can differ. Protocol and
// remote host are the same as when the mapping was added.
int DeleteMapping(void* gateway, std::uint16_t outsidePort) {
    const std::string outside = std::to_string(outsidePort);
    return UPNP_DeletePortMapping(Of(gateway)->urls.controlURL, Of(gateway)->data.first.servicetype, outside.c_str(),
                                  "TCP", nullptr);
}

int AddPinhole(void* gateway, const std::string& address, std::uint16_t port, std::uint32_t lease, std::string* id) {
    const std::string inside = std::to_string(port), leaseText = std::to_string(lease);
    char unique[8] = "";
    // Any remote host and port; protocol 6 is TCP.
    const int code = UPNP_AddPinhole(Of(gateway)->urls.controlURL_6FC, Of(gateway)->data.IPv6FC.servicetype, "empty",
                                     "0", address.c_str(), inside.c_str(), "6", leaseText.c_str(), unique);
    *id = code == 0 ? unique : "";
    return code;
}

// Needs the gateway the pinhole was opened on and the id it returned; the pinhole stays the same
// and gets a new lease.
int UpdatePinhole(void* gateway, const std::string& id, std::uint32_t lease) {
    const std::string leaseText = std::to_string(lease);
    return UPNP_UpdatePinhole(Of(gateway)->urls.controlURL_6FC, Of(gateway)->data.IPv6FC.servicetype, id.c_str(),
                              leaseText.c_str());
}

int DeletePinhole(void* gateway, const std::string& id) {
    return UPNP_DeletePinhole(Of(gateway)->urls.controlURL_6FC, Of(gateway)->data.IPv6FC.servicetype, id.c_str());
}

}  // namespace

// Sent with each mapping and pinhole-free comparison alike: TakeAwayLeftovers knows the game's own
// entries by this text, so after a change it would no longer recognise mappings left under the old
// one.
const char kUpnpDescription[] = "Kestrova";

// The list is filled by position, so its order must follow the members of UpnpCalls.
UpnpCalls MiniupnpcCalls() {
    return UpnpCalls{Find,          Release,   OutsideAddress, AddMapping,    AddAnyMapping,
                     DeleteMapping, MappingAt, AddPinhole,     UpdatePinhole, DeletePinhole};
}
