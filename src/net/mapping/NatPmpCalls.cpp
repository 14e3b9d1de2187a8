// The NAT-PMP machine's calls into libnatpmp. Its socket never blocks:
// readnatpmpresponseorretry reads what has come and sends the question again
// when getnatpmprequesttimeout's moment has passed; the machine's own
// patience ends the asking long before the library's two minutes would.
#include "net/mapping/NatPmpMapping.h"

#include <natpmp.h>

#include <cstdio>
#include <new>

namespace {

void* Open() {
    natpmp_t* router = new (std::nothrow) natpmp_t{};
    if (!router) return nullptr;
    if (initnatpmp(router, 0, 0) != 0) {
        delete router;
        return nullptr;
    }
    return router;
}

void Close(void* router) {
    closenatpmp(static_cast<natpmp_t*>(router));
    delete static_cast<natpmp_t*>(router);
}

bool AskAddress(void* router) {
    return sendpublicaddressrequest(static_cast<natpmp_t*>(router)) >= 0;
}

bool AskMapping(void* router, uint16_t port, uint16_t outsidePort, uint32_t lifetime) {
    return sendnewportmappingrequest(static_cast<natpmp_t*>(router), NATPMP_PROTOCOL_TCP, port, outsidePort,
                                     lifetime) >= 0;
}

NatPmpAnswer Read(void* router) {
    natpmp_t* natpmp = static_cast<natpmp_t*>(router);
    NatPmpAnswer answer;
    // Asked only to keep the library's own resending on its schedule: the
    // machine looks again on its next pulse in any case.
    struct timeval timeout;
    if (getnatpmprequesttimeout(natpmp, &timeout) != 0) {
        answer.kind = NatPmpAnswer::Failed;
        return answer;
    }
    natpmpresp_t response{};
    const int code = readnatpmpresponseorretry(natpmp, &response);
    if (code == NATPMP_TRYAGAIN) return answer;
    if (code < 0) {
        answer.kind = NatPmpAnswer::Failed;
        answer.failure = NatPmpFailure(code);
        return answer;
    }
    if (response.type == NATPMP_RESPTYPE_PUBLICADDRESS) {
        char text[16];
        const uint32_t a = ntohl(response.pnu.publicaddress.addr.s_addr);
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", (a >> 24) & 255u, (a >> 16) & 255u, (a >> 8) & 255u, a & 255u);
        answer.kind = NatPmpAnswer::Address;
        answer.address = text;
    } else {
        answer.kind = NatPmpAnswer::Mapping;
        answer.outsidePort = response.pnu.newportmapping.mappedpublicport;
        answer.lifetime = response.pnu.newportmapping.lifetime;
    }
    return answer;
}

}  // namespace

NatPmpCalls LibNatPmpCalls() {
    return NatPmpCalls{Open, Close, AskAddress, AskMapping, Read};
}

ProtocolState NatPmpFailure(int code) {
    switch (code) {
        // The router said no.
        case NATPMP_ERR_NOTAUTHORIZED:
        case NATPMP_ERR_OUTOFRESOURCES:
        case NATPMP_ERR_UNSUPPORTEDOPCODE: return ProtocolState::Refused;
        // The router has no outside address of its own to map to: it sits
        // behind another NAT (miniupnpd answers so on a reserved address).
        case NATPMP_ERR_NETWORKFAILURE: return ProtocolState::NotPublic;
        // No gateway, nothing listening (port unreachable), a stranger
        // answering, an old protocol version: no NAT-PMP router to ask.
        default: return ProtocolState::NoAnswer;
    }
}
