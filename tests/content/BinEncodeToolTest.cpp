/*
 * Runs the encoder as a separate process on files in a temporary folder, then reads its output
 * back through the engine's own payload check, so the two sides are tested against each other.
 * Success is exit code 0 plus a decrypted payload equal to the input. Failures are told apart by
 * exit code, and the output path must stay absent after them.
 */
#include "../zek/crypto/TestCipherTable.h"
#include "engine/crypto/PayloadCheck.h"
#include "engine/file/FileFunctions.h"

#include "RunTool.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

int runTool(std::vector<std::string> arguments)
{
    return qvtest::runTool(QV_BIN_ENCODE, std::move(arguments));
}

TEST(BinEncodeToolTest, WritesAPayloadKeyedByTheOutputName)
{
    qvtest::TempDir dir;
    // The explicit length covers the whole literal: 8 signature bytes and 12 of text make 20.
    const std::string image("\x89PNG\r\n\x1a\n-image-bytes", 20);
    dir.write("in/logo.png", image);
    const std::string output = dir.str() + "/out/image_mask_1.bin";
    // The folder has to exist before the run, because the tool fails on a missing output folder.
    ASSERT_TRUE(zek::file::makeDirectories(dir.str() + "/out", 0755));
    ASSERT_EQ(runTool({ dir.str() + "/in/logo.png", output }), 0);

    Bytes file;
    ASSERT_TRUE(zek::file::readAll(output, file));
    // Decryption rewrites the buffer in place, so the second key needs its own copy of the
    // enciphered bytes.
    Bytes renamed = file;
    EXPECT_EQ(
        zek::crypto::verifyAndDecryptPayload("image_mask_1", file), static_cast<std::int32_t>(image.size()));
    EXPECT_EQ(std::string(file.begin(), file.end()), image);
    // Under another key the check passes but the bytes stay enciphered.
    zek::crypto::verifyAndDecryptPayload("logo", renamed);
    EXPECT_NE(std::string(renamed.begin(), renamed.end()), image);
}

TEST(BinEncodeToolTest, FailsWithoutWritingOnBadArguments)
{
    qvtest::TempDir dir;
    dir.write("empty.png", "");
    const std::string output = dir.str() + "/x.bin";
    // Exit code 2 answers a malformed command line, 1 a well-formed one whose files can't be used.
    EXPECT_EQ(runTool({}), 2);
    EXPECT_EQ(runTool({ dir.str() + "/missing.png", output }), 1);
    EXPECT_EQ(runTool({ dir.str() + "/empty.png", output }), 1);
    EXPECT_FALSE(zek::file::exists(output));
    dir.write("in.png", "data");
    EXPECT_EQ(runTool({ dir.str() + "/in.png", dir.str() + "/no/such/dir/x.bin" }), 1);
}

// The table and salt of a configured game, given as files.
TEST(BinEncodeToolTest, TakesTheTableAndSaltAsOptions)
{
    qvtest::TempDir dir;
    const zek::crypto::PayloadSettings own { zek::crypto::test::testCipherTable(),
        "another salt, 32 characters long" };
    std::string table;
    // Each word is written lowest byte first, so 0x11223344 becomes 44 33 22 11.
    for (const std::uint32_t word : own.table)
        for (int i = 0; i < 4; ++i)
            table.push_back(static_cast<char>(word >> (8 * i)));
    dir.write("table.bin", table);
    // The file ends in a newline that the salt itself lacks; decrypting with `own.salt` works only
    // if the tool drops it.
    dir.write("salt.txt", own.salt + "\n");
    dir.write("in.png", "picture bytes");
    const std::string output = dir.str() + "/tile.bin";
    ASSERT_EQ(runTool({ "--table", dir.str() + "/table.bin", "--salt", dir.str() + "/salt.txt",
                  dir.str() + "/in.png", output }),
        0);
    Bytes file;
    ASSERT_TRUE(zek::file::readAll(output, file));
    Bytes withDefaults = file;
    EXPECT_EQ(zek::crypto::verifyAndDecryptPayload("tile", file, own), 13);
    EXPECT_EQ(std::string(file.begin(), file.end()), "picture bytes");
    // Unlike a wrong name, a wrong table and salt already fail the digest check.
    EXPECT_EQ(
        zek::crypto::verifyAndDecryptPayload("tile", withDefaults), zek::crypto::kPayloadDigestMismatch);

    // Bad option files fail without writing.
    dir.write("short.bin", table.substr(0, 100));
    dir.write("empty-line.txt", "\n");
    const std::string other = dir.str() + "/other.bin";
    EXPECT_EQ(runTool({ "--table", dir.str() + "/short.bin", dir.str() + "/in.png", other }), 1);
    EXPECT_EQ(runTool({ "--salt", dir.str() + "/empty-line.txt", dir.str() + "/in.png", other }), 1);
    EXPECT_EQ(runTool({ "--salt", dir.str() + "/missing.txt", dir.str() + "/in.png", other }), 1);
    EXPECT_EQ(runTool({ "--table" }), 2);
    EXPECT_EQ(runTool({ "--key", "x", dir.str() + "/in.png", other }), 2);
    EXPECT_FALSE(zek::file::exists(other));
}

} // namespace
