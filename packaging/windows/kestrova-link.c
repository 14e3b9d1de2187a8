/* kestrova-link.exe: what Windows runs for a kestrova:// link, as the
 * installer registers it. It starts kestrova-cliente.exe from its own folder,
 * in that folder, with the arguments it was given. The client reads its font,
 * its sound and its settings from its working directory, and a browser starts
 * a link's program in a folder of its own choosing.
 *
 * Copyright (c) 2026 Kestrova developers. MIT licence (licenses\Kestrova.txt).
 */
#include <wchar.h>
#include <windows.h>

#define CLIENT L"kestrova-cliente.exe"

/* The command line after the program's own name, as Windows passed it. */
static const wchar_t* arguments(const wchar_t* line) {
    if (*line == L'"') {
        const wchar_t* end = wcschr(line + 1, L'"');
        line = end ? end + 1 : line + wcslen(line);
    } else {
        while (*line && *line != L' ' && *line != L'\t') ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    return line;
}

static int fail(const wchar_t* what) {
    wchar_t text[600];
    _snwprintf(text, 600, L"%ls (erro %lu)", what, (unsigned long)GetLastError());
    text[599] = 0;
    MessageBoxW(NULL, text, L"Kestrova", MB_OK | MB_ICONERROR);
    return 1;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR ignored, int show) {
    (void)instance;
    (void)previous;
    (void)ignored;
    (void)show;
    wchar_t folder[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return fail(L"Nao foi possivel achar a pasta do Kestrova.");
    wchar_t* slash = wcsrchr(folder, L'\\');
    if (!slash) return fail(L"Nao foi possivel achar a pasta do Kestrova.");
    *slash = 0;

    const wchar_t* rest = arguments(GetCommandLineW());
    size_t size = wcslen(folder) + wcslen(CLIENT) + wcslen(rest) + 8;
    wchar_t* line = HeapAlloc(GetProcessHeap(), 0, size * sizeof(wchar_t));
    if (!line) return fail(L"Sem memoria.");
    _snwprintf(line, size, L"\"%ls\\%ls\" %ls", folder, CLIENT, rest);
    line[size - 1] = 0;

    wchar_t program[MAX_PATH + 32];
    _snwprintf(program, MAX_PATH + 32, L"%ls\\%ls", folder, CLIENT);
    program[MAX_PATH + 31] = 0;

    /* The client's lines go where this program's would, when it has any. */
    STARTUPINFOW start;
    ZeroMemory(&start, sizeof start);
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION client;
    if (!CreateProcessW(program, line, NULL, NULL, TRUE, 0, NULL, folder, &start, &client))
        return fail(L"Nao foi possivel iniciar kestrova-cliente.exe.");
    CloseHandle(client.hThread);
    /* Its status is this program's: whoever started the link sees how the game ended. */
    WaitForSingleObject(client.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(client.hProcess, &status);
    CloseHandle(client.hProcess);
    return (int)status;
}
