/*
 * Switches the working directory of the whole process, not of one thread, so nested folders must
 * be destroyed in reverse order of creation.
 */
#include "support/TempFolder.h"

#include <fstream>
#include <random>
#include <system_error>

TempFolder::TempFolder(const std::string& prefix) : _home(std::filesystem::current_path()) {
    // Tests run side by side, each in a folder no other one can pick.
    std::random_device random;
    // An existing name makes create_directory return false and new numbers are drawn; other errors
    // throw and end the loop.
    do {
        _path = std::filesystem::temp_directory_path() /
                (prefix + "-" + std::to_string(random()) + "-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(_path));
    try {
        std::filesystem::current_path(_path);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the folder is removed here.
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
        throw;
    }
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Leave the folder before removing it, since Windows refuses to delete a current directory.
    std::filesystem::current_path(_home, ignored);
    std::filesystem::remove_all(_path, ignored);
}

bool WriteWholeFile(const std::filesystem::path& name, const std::string& bytes) {
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error still reaches the check below.
    file.close();
    return !file.fail();
}
