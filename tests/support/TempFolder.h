#pragma once

// An empty folder of the test's own, made the working directory for as long as
// the object lives: the programs read their settings files and assets from the
// working directory. On destruction the previous working directory comes back
// and the folder goes, with everything in it. Needs no test framework, so the
// fuzz targets use it too; a folder that cannot be made or entered throws
// std::filesystem::filesystem_error naming it.

#include <filesystem>
#include <string>

class TempFolder {
public:
    // The folder is made under the system's temporary directory, its name
    // starting with `prefix`.
    explicit TempFolder(const std::string& prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return _path; }
    // The working directory before this one: for tests, the build directory,
    // where the game's assets are.
    const std::filesystem::path& Home() const { return _home; }

private:
    std::filesystem::path _home;
    std::filesystem::path _path;
};

// Writes the bytes, zero bytes included, as the whole file, replacing it.
// False when the file could not be written.
bool WriteWholeFile(const std::filesystem::path& name, const std::string& bytes);
