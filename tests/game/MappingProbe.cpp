// kestrova-mapping-probe PORT [IPV6 [SECONDS]]: asks the router as the server
// does, prints each new result with the time since the start, and on SIGINT,
// SIGTERM or after SECONDS (default 30) takes the mapping away and prints how
// long that took. For trying the mapping against a router in a network
// namespace by hand; it is never started by a test outside one.

#include "game/MappingLine.h"
#include "net/mapping/PortMapping.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

volatile std::sig_atomic_t stop = 0;

void Stop(int) {
    stop = 1;
}

double Since(MappingTime start) {
    return std::chrono::duration<double>(MappingClock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: kestrova-mapping-probe PORT [IPV6 [SECONDS]]\n");
        return 2;
    }
    const long port = std::strtol(argv[1], nullptr, 10);
    if (port < 1 || port > 65535) {
        std::fprintf(stderr, "kestrova-mapping-probe: %s is no port\n", argv[1]);
        return 2;
    }
    const std::string ipv6 = argc > 2 ? argv[2] : "";
    const double seconds = argc > 3 ? std::atof(argv[3]) : 30;
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);

    const MappingTime start = MappingClock::now();
    PortMapping mapping(static_cast<std::uint16_t>(port), ipv6);
    MappingResult last;
    last.outcome = MappingOutcome::NoRouter;
    while (!stop && Since(start) < seconds) {
        const MappingResult result = mapping.Pulse();
        if (result != last) {
            std::printf("%.3f %s%s\n", Since(start), MappingLine(result).c_str(),
                        result.pinholeOpen ? " (IPv6 pinhole open)" : "");
            std::fflush(stdout);
            last = result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const MappingTime ending = MappingClock::now();
    const bool removed = mapping.Remove(ending + kRemovalPatience);
    std::printf("%.3f removal %s in %.3f s\n", Since(start), removed ? "done" : "cut short", Since(ending));
    return 0;
}
