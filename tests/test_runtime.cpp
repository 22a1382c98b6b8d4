/*
 * Exercises the runtime support layer through what it does: fatal stops that print one line and
 * exit with a code for each kind, bounds-checked arrays with any lower bound, overflow-checked
 * integer arithmetic, a file wrapper that opens only regular files, and a seedable random
 * generator. Each EXPECT_EXIT runs the stopping call in a child process and matches its standard
 * error against a regular expression. Where the pattern is anchored with ^ and $, any extra output
 * fails the match. The file tests make and remove their own directories under the system temporary
 * directory.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "runtime/runtime.h"

namespace {

TEST(RuntimeStops, EachKindPrintsOneLineAndExitsWithItsCode) {
    // Each kind has a fixed exit code and message, and the anchors require stderr to be exactly
    // that one line.
    EXPECT_EXIT(rt::stop(rt::RunError::RangeCheck), testing::ExitedWithCode(201),
                "^Runtime error 201: range check\n$");
    EXPECT_EXIT(rt::stop(rt::RunError::Overflow), testing::ExitedWithCode(215),
                "^Runtime error 215: arithmetic overflow\n$");
    EXPECT_EXIT(rt::stop(rt::RunError::ReadError), testing::ExitedWithCode(100),
                "^Runtime error 100: read error\n$");
}

TEST(CheckedArray, HonoursItsBoundsWhateverTheLowerBound) {
    // Indexes 1..3 are stored from data()[0], so index 1 lands at offset 0 and index 3 at offset
    // 2.
    rt::Array<int, 1, 3> one{};
    one[1] = 10;
    one[3] = 30;
    EXPECT_EQ(one.data()[0], 10);
    EXPECT_EQ(one.data()[2], 30);
    EXPECT_EXIT(one[0] = 1, testing::ExitedWithCode(201), "range check");
    EXPECT_EXIT(one[4] = 1, testing::ExitedWithCode(201), "range check");

    rt::Array<int, 0, 500> zero{};
    zero[500] = 1;
    EXPECT_EXIT(zero[-1] = 1, testing::ExitedWithCode(201), "range check");
    // The long long index is checked as given: 501LL is past the upper bound 500 and stops.
    EXPECT_EXIT(zero[501LL] = 1, testing::ExitedWithCode(201), "range check");
}

TEST(RuntimeStops, ARangeStopSaysWhatValueAndRangeFirst) {
    // The context line comes before the generic stop line: the label, the value, then the
    // inclusive range written low..high. The dots are escaped in the pattern.
    EXPECT_EXIT(rt::check_range(501, 0, 500, "TEXTURELOADID: slot"), testing::ExitedWithCode(201),
                "^TEXTURELOADID: slot 501 outside 0\\.\\.500\nRuntime error 201: range check\n$");
    rt::Array<int, 1, 3> one{};
    // Without a caller label, an array stop begins with the word "index".
    EXPECT_EXIT(one[-7] = 1, testing::ExitedWithCode(201),
                "^index -7 outside 1\\.\\.3\nRuntime error 201: range check\n$");
}

TEST(CheckedArithmetic, OverflowStops) {
    // 2147483646 + 1 is exactly INT32_MAX and -65536 * 32768 is exactly INT32_MIN, so both edge
    // results pass, while one step further stops with code 215.
    EXPECT_EQ(rt::add<std::int32_t>(2147483646, 1), 2147483647);
    EXPECT_EQ(rt::mul<std::int32_t>(-65536, 32768), INT32_MIN);
    EXPECT_EXIT(rt::add<std::int32_t>(2147483647, 1), testing::ExitedWithCode(215), "overflow");
    EXPECT_EXIT(rt::mul<std::int32_t>(65536, 32768), testing::ExitedWithCode(215), "overflow");
    // Unsigned results below zero count as overflow: 0u - 1u stops instead of wrapping.
    EXPECT_EXIT(rt::sub<std::uint32_t>(0u, 1u), testing::ExitedWithCode(215), "overflow");
    std::uint32_t r = 0;
    // 65536 * 65536 is 2^32, one past the uint32 range; try_mul reports this by returning false
    // instead of stopping.
    EXPECT_FALSE(rt::try_mul<std::uint32_t>(65536u, 65536u, r));
}

TEST(Files, ExistsReadCountAndClose) {
    const auto dir = std::filesystem::temp_directory_path() / "kvx_runtime_test";
    std::filesystem::create_directories(dir);
    const auto path = (dir / "five.bin").string();
    { std::ofstream(path, std::ios::binary) << "abcde"; }

    EXPECT_TRUE(rt::file_exists(path.c_str()));
    EXPECT_FALSE(rt::file_exists(dir.string().c_str())) << "a directory is not a file";
    EXPECT_FALSE(rt::file_exists((dir / "missing").string().c_str()));
    EXPECT_FALSE(rt::file_exists(""));

    rt::File f;
    ASSERT_TRUE(f.open_read(path.c_str()));
    char buf[8] = {};
    // The file holds five bytes: reads of 3 and then 8 return 3 and the remaining 2, and a read at
    // the end returns 0.
    EXPECT_EQ(f.read(buf, 3), 3);
    EXPECT_EQ(f.read(buf, 8), 2) << "a short read reports how many bytes arrived";
    EXPECT_EQ(f.read(buf, 8), 0);
    f.close();
    EXPECT_FALSE(f.is_open());
    // open_read refuses a directory, just as file_exists does.
    EXPECT_FALSE(f.open_read(dir.string().c_str()));
    std::filesystem::remove_all(dir);
}

// Files that are not regular files are refused at once: a named pipe without
// a writer (whose open would wait for one), devices, a socket's directory.
TEST(Files, OnlyRegularFilesOpen) {
    const auto dir = std::filesystem::temp_directory_path() / "kvx_runtime_special";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto fifo = (dir / "pipe.tga").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto link = (dir / "zero.bmp").string();
    std::filesystem::create_symlink("/dev/zero", link);
    alarm(60);  // a blocking open ends the test instead of hanging it
    for (const std::string& path : {fifo, link, std::string("/dev/null"), std::string("/dev/zero")}) {
        rt::File f;
        EXPECT_FALSE(f.open_read(path.c_str())) << path;
        EXPECT_FALSE(f.is_open()) << path;
    }
    alarm(0);
    std::filesystem::remove_all(dir);
}

TEST(Random, UniformInRangeSeededAndVaried) {
    // 16000 draws over 16 values give an expected 1000 per bucket; the tolerance of 150 is 15 per
    // cent.
    rt::seed_random(42);
    std::set<int> seen;
    int counts[16] = {};
    for (int i = 0; i < 16000; ++i) {
        const int v = rt::random(16);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 16);
        ++counts[v];
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 16u);
    for (int c : counts) EXPECT_NEAR(c, 1000, 150);
    // A range of 0 or 1 yields 0.
    EXPECT_EQ(rt::random(0), 0);
    EXPECT_EQ(rt::random(1), 0);

    // Reseeding with the same value restarts the sequence, so the first draw repeats.
    rt::seed_random(7);
    const int a = rt::random(1 << 30);
    rt::seed_random(7);
    EXPECT_EQ(rt::random(1 << 30), a) << "the same seed gives the same sequence";
}

}  // namespace
