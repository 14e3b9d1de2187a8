// POSIX only: it points the process's standard output at a pipe of its own.

#include "support/WorkDirTest.h"

#include "net/Connection.h"
#include "net/SocketsUtil.h"
#include "screen/Words.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

// Standard output on a pipe, fully buffered as the C library makes it for any
// pipe or file. What Delivered() gives back is only what reached the pipe: a
// line left in the buffer is what a player reading the output would miss while
// the program waits for its peer.
class StdoutOnAPipe {
public:
    StdoutOnAPipe() {
        std::fflush(stdout);
        _ready = pipe(_pipe) == 0 && (_saved = dup(STDOUT_FILENO)) >= 0;
        if (!_ready) return;
        std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
        dup2(_pipe[1], STDOUT_FILENO);
    }

    ~StdoutOnAPipe() {
        Restore();
        if (_ready) close(_pipe[0]);
    }

    bool Ready() const { return _ready; }

    std::string Delivered() {
        Restore();
        std::string text;
        char chunk[256];
        ssize_t got = 0;
        while ((got = read(_pipe[0], chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(got));
        return text;
    }

private:
    // Puts the real output back without flushing, then closes the pipe's last
    // writer so that reading it ends.
    void Restore() {
        if (!_ready || _saved < 0) return;
        dup2(_saved, STDOUT_FILENO);
        close(_saved);
        close(_pipe[1]);
        _saved = -1;
        std::setvbuf(stdout, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    }

    bool _ready = false;
    int _pipe[2] = {-1, -1};
    int _saved = -1;
};

struct DiagnosticCase {
    const char* name;
    void (*say)();
    const char* line;
};

void PrintTo(const DiagnosticCase& c, std::ostream* out) {
    *out << c.name;
}

const DiagnosticCase kDiagnosticCases[] = {
    {"NoPortFile", [] { SocketsUtil().CarregaPortaDoArquivo(); }, "Erro ao abrir o arquivo PORTA.txt !\n"},
    {"NoAddressFile", [] { SocketsUtil().CarregaIPDoArquivo(); }, "Erro ao abrir o arquivo IP-SERVIDOR.txt !\n"},
    {"ClienteStartFailure", [] { OpenEndpointSocket(kClienteStartFailure, [] { return false; }); },
     "Falha ao inicializar WSA\r\n"},
    {"ServidorStartFailure", [] { OpenEndpointSocket(kServidorStartFailure, [] { return false; }); },
     "Falha ao inicializar WSA!\r\n"},
    // What every diagnostic goes through adds no line end of its own: each
    // text carries its own (one, a blank line, "\r\n"), or none.
    {"TextAsGiven", [] { PrintDiagnostic("sem fim de linha"); }, "sem fim de linha"},
};

class DiagnosticsFlushTest : public WorkDirTest, public ::testing::WithParamInterface<DiagnosticCase> {};

// Each of these lines comes just before the program waits in accept or
// connect, or just before its game ends: it must be out before that.
TEST_P(DiagnosticsFlushTest, LineIsOutBeforeTheCallReturns) {
    StdoutOnAPipe output;
    ASSERT_TRUE(output.Ready());
    GetParam().say();
    EXPECT_EQ(output.Delivered(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Cases, DiagnosticsFlushTest, ::testing::ValuesIn(kDiagnosticCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
