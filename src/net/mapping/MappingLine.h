#pragma once

#include "net/mapping/MappingResult.h"

#include <string>

// The waiting screen's one line about internet play: where players outside
// can connect, or in a few words why they cannot this way.
std::string MappingLine(const MappingResult& result);

// Said on standard output at the end when the router may still hold the
// mapping of `port`: its removal went unanswered within the bound on ending
// (a call that stalled), so the player knows to look. The next start takes
// such a leftover away where the router lists it.
std::string MayStayLine(uint16_t port);
