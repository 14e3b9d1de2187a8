// The client's receive path fed by a peer that sends arbitrary bytes over a
// real loopback connection, in chunks, and then closes. Every text received
// goes to the state reader, as in a frame. The stream must come out in order
// and whole, cut only where a zero byte ends a text, and the endpoint must
// notice the close without ever blocking.
//
// Input: the first byte picks the chunk size, the rest is the stream.

#include "FuzzSupport.h"

#include "net/Cliente.h"
#include "net/Connection.h"
#include "net/Wire.h"

#include "support/Deadline.h"
#include "support/RawPeer.h"
#include "support/Settings.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// One listening peer for the whole run, its port in the private directory's
// settings files, where the client connects as they say.
RawPeer& Peer() {
    static RawPeer peer;
    static bool listening = false;
    if (!listening) {
        EnterPrivateDirectory();
        FUZZ_CHECK(peer.ListenOn(0), "the peer cannot listen: %d", LastSocketError());
        WriteFile("PORTA.txt", std::to_string(peer.Port()) + "\n");
        WriteFile("IP-SERVIDOR.txt", "127.0.0.1\n");
        listening = true;
    }
    return peer;
}

// Without zero bytes in the stream, the texts are the stream itself, cut
// wherever one receive ended: checks the next text against what is left.
bool Consume(const std::string& stream, std::size_t& at, const std::string& text) {
    if (stream.compare(at, text.size(), text) != 0) return false;
    at += text.size();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    RawPeer& peer = Peer();
    const std::size_t chunk = static_cast<std::size_t>(data[0]) * 16 + 1;
    const std::string stream = Bytes(data + 1, size - 1);
    const bool hasZero = stream.find('\0') != std::string::npos;

    Cliente cliente;
    FUZZ_CHECK(ConnectAsTheSettingsSay(cliente) == 0, "the client could not connect to the loopback peer");
    FUZZ_CHECK(
        WaitFor([&] { return peer.TakePendingConnection(); }, std::chrono::seconds(5), std::chrono::microseconds(100)),
        "the client's connection never reached the peer");

    std::size_t at = 0;
    auto take = [&] {
        std::string text = cliente.receber();
        FUZZ_CHECK(text.size() <= kReceiveSize, "a text of %zu bytes", text.size());
        FUZZ_CHECK(text.find('\0') == std::string::npos, "a text holding a zero byte");
        if (!hasZero) FUZZ_CHECK(Consume(stream, at, text), "a text out of order at byte %zu", at);
        WireState state;
        ParseStateMessage(text, state);
        return text;
    };

    // A frame's receive after each chunk, as the stream trickles in. The
    // loopback buffers hold far more than one input, so no send waits long.
    for (std::size_t sent = 0; sent < stream.size(); sent += chunk) {
        FUZZ_CHECK(peer.SendAll(stream.data() + sent, std::min(chunk, stream.size() - sent)), "peer send: %d",
                   LastSocketError());
        take();
    }
    peer.HangUp();

    // Drain. Without zero bytes the texts must add up to the whole stream; the
    // receive never waits, so bytes still in flight are polled for. A zero
    // byte hides the rest of its receive, so then only enough receives are
    // made to empty the buffer, each taking up to kReceiveSize bytes.
    if (hasZero) {
        for (std::size_t i = 0; i < stream.size() / kReceiveSize + 2; ++i) take();
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (at < stream.size()) {
            if (take().empty()) std::this_thread::sleep_for(std::chrono::microseconds(100));
            FUZZ_CHECK(std::chrono::steady_clock::now() < deadline, "only %zu of %zu bytes arrived", at, stream.size());
        }
    }
    // After the peer's close there is nothing more, and the endpoint's own
    // send finds the loss within a few tries, then keeps failing.
    if (!hasZero) FUZZ_CHECK(take().empty(), "a text after the end of the stream");
    int result = 0;
    for (int i = 0; i < 100 && result == 0; ++i) {
        result = cliente.enviar("0\r\n");
        if (result == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    FUZZ_CHECK(result == -1, "sends to a closed peer still succeed");
    FUZZ_CHECK(cliente.enviar("0\r\n") == -1 && cliente.receber().empty(), "a lost connection came back");
    return 0;
}
