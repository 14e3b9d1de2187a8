#include "game/Field.h"
#include "pieces/Peggle.h"
#include "support/HeadlessTarget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs each case in its own empty working directory, where the programs look for their assets.
class MissingAssets : public testing::Test {
protected:
    void SetUp() override {
        _home = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "kestrova-assets-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _dir = pattern;
        fs::current_path(_dir);
    }

    void TearDown() override {
        fs::current_path(_home);
        fs::remove_all(_dir);
    }

    void CopyAsset(const char* name) { fs::copy_file(_home / name, _dir / name); }

    fs::path _home;
    fs::path _dir;
};

TEST_F(MissingAssets, BothMissingSoundLineComesBeforeFontLineAndTheFieldWorks) {
    HeadlessTarget target;
    testing::internal::CaptureStdout();
    Field field(target, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Nao foi possivel carregar som hit.wav\n\nNao foi possivel carregar fonte y2k.ttf\n\n");
    HeldKeys keys;
    keys.space = true;
    field.SetKeySource(&keys);
    field.Update();
    EXPECT_TRUE(field.GetPeggle().IsMoving());
}

TEST_F(MissingAssets, OnlyTheMissingOneIsReported) {
    CopyAsset("y2k.ttf");
    HeadlessTarget target;
    testing::internal::CaptureStdout();
    Field field(target, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Nao foi possivel carregar som hit.wav\n\n");
}

TEST_F(MissingAssets, CorruptAssetsAreReportedAsMissing) {
    std::ofstream("y2k.ttf") << "this is not a font\n";
    // A WAV header cut off before its format chunk ends.
    const std::string truncatedWav("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0", 22);
    std::ofstream("hit.wav", std::ios::binary) << truncatedWav;
    HeadlessTarget target;
    testing::internal::CaptureStdout();
    Field field(target, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Nao foi possivel carregar som hit.wav\n\nNao foi possivel carregar fonte y2k.ttf\n\n");
}

TEST_F(MissingAssets, BothPresentSayNothing) {
    CopyAsset("y2k.ttf");
    CopyAsset("hit.wav");
    HeadlessTarget target;
    testing::internal::CaptureStdout();
    Field field(target, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
