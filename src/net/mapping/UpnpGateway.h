#pragma once

#include "net/mapping/UpnpMapping.h"

#include <miniupnpc/miniupnpc.h>

#include <string>

// UPNP_GetValidIGD, whose arguments and answers differ between miniupnpc's
// API versions, read the same way for all of them. The URLs and data are
// filled (and must be freed) whenever the answer is not None.
UpnpGatewayKind FindValidGateway(UPNPDev* devices, UPNPUrls* urls, IGDdatas* data, char* lanAddress, int lanAddressSize,
                                 std::string* wanAddress);
