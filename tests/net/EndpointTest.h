#pragma once

// A game's connection on the loopback address, for the endpoints' tests: the
// settings files point at a free port, StartGame opens the game as the two
// programs do, and the receives are polled the way each side's frame does.

#include "support/Deadline.h"
#include "support/RawPeer.h"
#include "support/Settings.h"
#include "support/WorkDirTest.h"

#include "net/Cliente.h"
#include "net/Servidor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

constexpr std::chrono::seconds kConnectLimit(5);
constexpr std::chrono::seconds kArrivalLimit(2);

class EndpointTest : public WorkDirTest {
protected:
    void SetUp() override {
        WorkDirTest::SetUp();
        _port = FreePort();
        ASSERT_NE(_port, 0);
        WriteSettings("127.0.0.1", _port);
    }

    // Connects a fresh client as soon as something listens on the port; each
    // failed attempt uses up its Cliente, as in the game.
    static std::unique_ptr<Cliente> ConnectWhenListening() {
        std::unique_ptr<Cliente> connected;
        WaitFor(
            [&] {
                auto cliente = std::make_unique<Cliente>();
                if (ConnectAsTheSettingsSay(*cliente) != 0) return false;
                connected = std::move(cliente);
                return true;
            },
            kConnectLimit);
        return connected;
    }

    // The game's opening: the server waits in escutar, the client connects,
    // both where the settings files say.
    void StartGame() {
        _servidor = std::make_shared<Servidor>();
        std::thread listening([servidor = _servidor] { ListenAsTheSettingsSay(*servidor); });
        _cliente = ConnectWhenListening();
        FinishListening(listening, _cliente != nullptr);
        ASSERT_TRUE(_cliente) << "no server came up on port " << _port;
    }

    // A server that nobody reached is still waiting in accept, maybe on a port
    // it should not have chosen; it is left there so the failure shows at once.
    static void FinishListening(std::thread& listening, bool reached) {
        if (reached)
            listening.join();
        else
            listening.detach();
    }

    // One frame's exchange over the game's connection: the first state each
    // way, then the client's action back.
    void ExchangeFirstFrame(const char* action) {
        ASSERT_EQ(_servidor->enviar("2,32,97,32,50,37,0,0,0,666\r\n"), 0);
        std::vector<std::size_t> pieces;
        EXPECT_EQ(ClientReceives(28, pieces), "2,32,97,32,50,37,0,0,0,666\r\n");
        ASSERT_EQ(_cliente->enviar(action), 0);
        EXPECT_EQ(_servidor->receber(), action);
    }

    // The client never waits, so it polls until the bytes are in or time is up.
    std::string ClientReceives(std::size_t size, std::vector<std::size_t>& pieces) {
        std::string all;
        WaitFor(
            [&] {
                std::string piece = _cliente->receber();
                if (!piece.empty()) pieces.push_back(piece.size());
                all += piece;
                return all.size() >= size;
            },
            kArrivalLimit);
        return all;
    }

    // The server waits on each receive; an empty text means it gave up.
    std::string ServerReceives(std::size_t size, std::vector<std::size_t>& pieces) {
        std::string all;
        while (all.size() < size) {
            std::string piece = _servidor->receber();
            if (piece.empty()) break;
            pieces.push_back(piece.size());
            all += piece;
        }
        return all;
    }

    std::uint16_t _port = 0;
    std::shared_ptr<Servidor> _servidor;
    std::unique_ptr<Cliente> _cliente;
};
