// The client's argument comes from a chat or a web page. Any bytes must be
// refused, or give a host of at most 253 characters of a name's or an
// address's own, and a port from 1 to 65535; and the link the server would
// make of what was accepted must read back the same.

#include "FuzzSupport.h"

#include "net/Arguments.h"
#include "net/Endpoints.h"

namespace {

bool HostCharactersOnly(const std::string& host) {
    for (char c : host) {
        const bool allowed = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == ':';
        if (!allowed || static_cast<unsigned char>(c) > 127) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = Bytes(data, size);
    JoinTarget target;
    if (ParseJoinTarget(text, target) != LinkProblem::None) return 0;

    FUZZ_CHECK(!target.host.empty() && target.host.size() <= kMaxHostLength, "host of %zu characters",
               target.host.size());
    FUZZ_CHECK(HostCharactersOnly(target.host), "host \"%s\"", target.host.c_str());
    FUZZ_CHECK(!target.hasPort || target.port >= 1, "port %u", target.port);
    FUZZ_CHECK(text.find_first_of("@?#") == std::string::npos, "accepted \"%s\"", text.c_str());

    const std::uint16_t port = target.hasPort ? target.port : 27015;
    JoinTarget again;
    FUZZ_CHECK(ParseJoinTarget(JoinLink(target.host, port), again) == LinkProblem::None, "link of \"%s\"",
               target.host.c_str());
    FUZZ_CHECK(again.host == target.host && again.hasPort && again.port == port, "link of \"%s\" read back as \"%s\"",
               target.host.c_str(), again.host.c_str());
    return 0;
}
