#pragma once

// The endpoints take plain values: the game's opening reads where to connect
// and which port to open from the settings files, and so do the tests that
// point both files at a loopback port (WorkDirTest::WriteSettings).

#include "net/Cliente.h"
#include "net/Connection.h"
#include "net/Servidor.h"
#include "net/SocketsUtil.h"

#include <string>

inline std::uint16_t SettingsPort() {
    return PortNumber(SocketsUtil().CarregaPortaDoArquivo());
}

inline int ConnectAsTheSettingsSay(Cliente& cliente, const KeepWaiting& keepWaiting = {}) {
    const std::string host = SocketsUtil().CarregaIPDoArquivo();
    return cliente.conectar(host, SettingsPort(), keepWaiting);
}

inline void ListenAsTheSettingsSay(Servidor& servidor, const KeepWaiting& keepWaiting = {}) {
    servidor.escutar(SettingsPort(), keepWaiting);
}
