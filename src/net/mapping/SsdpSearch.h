#pragma once

// UPnP's discovery, over with the first gateway's answer. miniupnpc's own
// discovery waits at least a second after the last answer (its delay is a
// whole wait); a home router answers within milliseconds. So the game sends
// the M-SEARCH itself and hands the answers' description URLs to miniupnpc,
// which reads the device description and makes the calls as before.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

struct SsdpAnswer {
    std::string location;  // the device description's URL
    std::string st;        // the search target it answers
    std::string usn;       // its unique service name, where given
};

// Reads one answer to an M-SEARCH: "HTTP/1.1 200", an ST, and an http://
// LOCATION of printable characters. False for anything else, which is no
// answer (text from the network: bounded, never trusted further).
bool ReadSsdpAnswer(const char* data, std::size_t size, SsdpAnswer* answer);

// The M-SEARCH for one search target, over IPv4.
std::string SsdpSearchText(const char* target);

// Asks the home network over IPv4 for each of `targets` (ended by nullptr)
// and gives the answers of whatever gateway answered first, with those that
// came within a short grace after it, one per description URL; none after
// `patience`. Blocks: it runs
// on the UPnP worker.
std::vector<SsdpAnswer> SearchGateways(const char* const* targets, std::chrono::milliseconds patience);
