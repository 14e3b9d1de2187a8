/*
 * Builds a Field with its font and hit sound absent, corrupt or present, and compares what its
 * constructor prints with the exact expected text. Output capture therefore has to start before
 * the Field is constructed and end right after it.
 */
#include "game/Field.h"
#include "game/Match.h"
#include "support/HeadlessTarget.h"
#include "support/WorkDirTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs each case in its own empty working directory, where the programs look for their assets.
class MissingAssets : public WorkDirTest {
protected:
    // The bare destination name resolves against the case's own working directory. A source that
    // isn't there makes copy_file throw, so the case fails instead of testing the wrong set of
    // assets.
    void CopyAsset(const char* name) { fs::copy_file(Home() / name, name); }
};

TEST_F(MissingAssets, BothMissingSoundLineComesBeforeFontLineAndTheFieldWorks) {
    HeadlessTarget target;
    testing::internal::CaptureStdout();
    Field field(target, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Nao foi possivel carregar som hit.wav\n\nNao foi possivel carregar fonte y2k.ttf\n\n");
    HeldKeys keys;
    keys.space = true;
    // One update with space held must set the ball moving, so play doesn't depend on either asset.
    field.SetKeySource(&keys);
    field.Update();
    EXPECT_TRUE(field.GetMatch().GetPeggle().IsMoving());
}

TEST_F(MissingAssets, OnlyTheMissingOneIsReported) {
    CopyAsset("y2k.ttf");
    HeadlessTarget target;
    testing::internal::CaptureStdout();
    Field field(target, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Nao foi possivel carregar som hit.wav\n\n");
}

TEST_F(MissingAssets, CorruptAssetsAreReportedAsMissing) {
    WriteFile("y2k.ttf", "this is not a font\n");
    // A WAV header cut off before its format chunk ends.
    const std::string truncatedWav("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0", 22);
    // The format chunk declares 16 bytes but only 2 follow. The explicit length of 22 keeps the
    // embedded zeros; without it the string would end after 5 bytes.
    WriteFile("hit.wav", truncatedWav);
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
