#pragma once

// The waiting screen's one line about internet play, made from what asking
// the router gave (net/mapping's plain result): where players outside can
// connect, or in a few words why they cannot this way.

#include "net/mapping/MappingResult.h"

#include <cstdint>
#include <string>

std::string MappingLine(const MappingResult& result);

// Said on standard output at the end when the router may still hold the
// mapping of `port`: its removal went unanswered within the bound on ending
// (a call that stalled), so the player knows to look. The next start takes
// such a leftover away where the router lists it.
std::string MayStayLine(std::uint16_t port);
