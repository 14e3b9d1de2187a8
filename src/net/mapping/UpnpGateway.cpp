// The one place that knows miniupnpc's versions. From API 18 (Debian 13,
// unstable) UPNP_GetValidIGD also hands back the outside address, and its
// return codes shift: 2 became "connected, but the outside address is private
// or reserved", 3 "disconnected", 4 "not a gateway". With API 17 (Debian 12)
// 2 is "says it is not connected", which is also how a router on a reserved
// outside address answers, and 3 "not a gateway".
#include "net/mapping/UpnpGateway.h"

UpnpGatewayKind FindValidGateway(UPNPDev* devices, UPNPUrls* urls, IGDdatas* data, char* lanAddress, int lanAddressSize,
                                 std::string* wanAddress) {
#if MINIUPNPC_API_VERSION >= 18
    char wan[64] = "";
    const int code = UPNP_GetValidIGD(devices, urls, data, lanAddress, lanAddressSize, wan, sizeof wan);
    *wanAddress = wan;
    switch (code) {
        case 1: return UpnpGatewayKind::Connected;
        case 2: return UpnpGatewayKind::NotPublic;
        case 3: return UpnpGatewayKind::Disconnected;
        case 4: return UpnpGatewayKind::NotGateway;
        default: return UpnpGatewayKind::None;
    }
#else
    wanAddress->clear();
    switch (UPNP_GetValidIGD(devices, urls, data, lanAddress, lanAddressSize)) {
        case 1: return UpnpGatewayKind::Connected;
        case 2: return UpnpGatewayKind::Disconnected;
        case 3: return UpnpGatewayKind::NotGateway;
        default: return UpnpGatewayKind::None;
    }
#endif
}
