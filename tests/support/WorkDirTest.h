#pragma once

// The C++ tests' fixture for anything that reads the working directory, as
// both programs do: each test runs in an empty folder of its own.

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

class WorkDirTest : public ::testing::Test {
protected:
    static void WriteFile(const char* name, const std::string& text) {
        ASSERT_TRUE(WriteWholeFile(name, text)) << name;
    }

    // The endpoints read both settings files; this points them at a loopback port.
    static void WriteSettings(const std::string& address, long long port) {
        WriteFile("IP-SERVIDOR.txt", address + "\n");
        WriteFile("PORTA.txt", std::to_string(port) + "\n");
    }

    // Where the test started: the build directory, with the game's assets.
    const std::filesystem::path& Home() const { return _folder.Home(); }

private:
    TempFolder _folder{"kestrova-test"};
};
