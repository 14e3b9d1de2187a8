#pragma once

// The opening of a game's connection, before the first frame: the server
// listens and shows where a client can reach it, the client connects where
// its argument or its settings files say; an argument that cannot be used is
// refused with a notice. Once open, the opening keeps the connection's
// endpoint (and, with internet play, what the router was asked for) until
// the run ends.

#include "game/Notices.h"
#include "game/WaitingScreen.h"
#include "net/Arguments.h"
#include "net/Endpoints.h"
#include "net/Waiting.h"
#include "net/mapping/PortMapping.h"
#include "screen/Media.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Cliente;
class InternetPlay;
class Servidor;

// What the program prints for --help or --version, ending its run with status
// 0 before any window opens; empty when it was started to play.
std::string CommandLineAnswer(int amIServer, const Launch& launch);

// The exit status of a program started with an argument it cannot use.
constexpr int kBadArgumentsStatus = 2;

// The notice for a client's argument that cannot be used; empty for None.
std::string LinkNotice(LinkProblem problem);

enum class Opened { Yes, No, BadArguments };

// What the opening needs of the field's window.
// The texts are set for the next drawing; a wait's tending draws again
// every 250 ms.
struct OpeningScreen {
    std::function<void(const std::string&)> notice;  // sets the general message
    std::function<void(const std::string&)> lines;   // sets the smaller lines under it
    std::function<void()> draw;                      // draws the field with its texts, no pieces
    KeepWaiting tend;                                // between the slices of every wait
    std::function<bool()> playerLeft;                // whether the player left in a wait
    NoticeSeam notices;
};

class Opening {
public:
    Opening(int amIServer, const Launch& launch, const OpeningScreen& screen);
    ~Opening();
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;

    // Yes once connected (or, for a server whose port could not be bound,
    // at once: its first send then ends the game, as it always has).
    Opened Open();
    Servidor& GetServidor();
    Cliente& GetCliente();

    // Every window event while the program runs: Ctrl+C copies the join link.
    void Take(const WindowEvent& event);

    // Where internet play hooks in. While the server waits, every slice of
    // its wait calls Pulse, and so does every frame of the game after it:
    // the pulse (when set) may change the screen's inputs (the router's
    // outside address and port, the internet line), and the lines and the
    // link are made again whenever they change. It must never block.
    // WantsInternet says whether the server was started with --internet.
    void SetPulse(const std::function<void(WaitingInputs&)>& pulse);
    bool WantsInternet() const;
    void Pulse();

    // The waiting screen's inputs; tests hand in their own addresses.
    void SetAddressSource(std::vector<LocalAddress> (*find)());
    // The calls internet play asks the router with; tests hand in fake routers.
    void SetMappingCalls(const PortMapping::Calls& calls);
    const WaitingLines& GetWaitingLines() const;

private:
    Opened Refuse(const std::string& notice, const char* usage, Opened status = Opened::BadArguments);
    void ShowJoinLines(const std::string& trying, const std::string& failure);
    Opened Serve();
    Opened Join();
    static std::uint16_t ReadPortFile();
    void ShowLines();
    void EndFlash();

    int _amIServer;
    Launch _launch;
    OpeningScreen _screen;
    std::unique_ptr<Servidor> _servidor;
    // With --internet, from the bound port to the end of the run.
    std::unique_ptr<InternetPlay> _internet;
    PortMapping::Calls _mappingCalls = PortMapping::Libraries();
    std::unique_ptr<Cliente> _cliente;
    std::function<void(WaitingInputs&)> _pulse;
    std::vector<LocalAddress> (*_findAddresses)();
    bool _waiting = false;
    WaitingInputs _inputs;
    WaitingLines _lines;
    // What Ctrl+C said, under the lines until _flashEnd.
    std::string _flash;
    // The client's lines: where it connects from, and what it last printed.
    std::string _joinSource;
    std::string _printedJoin;
    std::chrono::steady_clock::time_point _flashEnd;
};
