#pragma once

// The lines the client's window shows under its connecting notice, and
// prints on standard output: where it connects, where that address came
// from, and why it could not.

#include "net/Cliente.h"

#include <cstdint>
#include <string>

enum class AddressSource { Link, Argument, File, Default };

// "Conectando a HOST:PORTA...", or "Conectando a HOST..." while the port is
// still to be read.
std::string TryingLine(const std::string& host, bool hasPort, std::uint16_t port);
std::string SourceLine(AddressSource source);
// `systemText`, the system's words, for a problem the game has none of its own for.
std::string FailureLine(Cliente::Problem problem, const std::string& systemText);
