#pragma once

#include "net/mapping/MappingResult.h"

#include <string>

// The waiting screen's one line about internet play: where players outside
// can connect, or in a few words why they cannot this way.
std::string MappingLine(const MappingResult& result);
