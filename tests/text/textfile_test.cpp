// Reading plot files: line joining rules, whole-file reads and the file errors.
#include "text/textfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "text/fileerror.h"

namespace steptrace {
namespace {

using namespace std::string_literals;

// Covers the way from a plot file to one joined text, and the errors on that way. joinLines is
// tested on byte strings alone; readFileBytes gets real files, folders, pipes and devices, most of
// them made in a folder that the fixture creates and removes around each test. Refusals go through
// expectFileError, which compares both code and message. The last tests check how
// FileError::fromErrno turns system error numbers into the program's codes and texts.
struct JoinCase {
    const char* name;
    std::string bytes;
    std::string expected;
};

class JoinLines : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinLines, Joins) {
    EXPECT_EQ(joinLines(GetParam().bytes), GetParam().expected);
}

// A CR ends a line and takes at most one LF after it, so "a\r\n\nb" keeps the second LF; an LF
// without a CR before it is ordinary text. Line ends vanish without a blank in their place, so a
// number split as "1" and "2" joins to 12. The byte 0x1A ends the text wherever it stands. It is a
// separate literal before "abc" because the hex escape would otherwise take in those letters as
// digits.
INSTANTIATE_TEST_SUITE_P(
    Rules, JoinLines,
    testing::Values(JoinCase{"Empty", "", ""}, JoinCase{"OneLineNoEnd", "PD+3,+4;", "PD+3,+4;"},
                    JoinCase{"CrLfLines", "PD+3,+4;\r\nPU+1,+1;\r\n", "PD+3,+4;PU+1,+1;"},
                    JoinCase{"CrLines", "PD+3,+4;\rPU+1,+1;\r", "PD+3,+4;PU+1,+1;"},
                    JoinCase{"LfIsOrdinary", "PD+3,+4;\nPU+1,+1;\n", "PD+3,+4;\nPU+1,+1;\n"},
                    JoinCase{"LfCrEndsOnlyAtCr", "a\n\rb", "a\nb"},
                    JoinCase{"OnlyOneLfBelongsToTheEnd", "a\r\n\nb", "a\nb"},
                    JoinCase{"EmptyLines", "\r\r\n\r", ""},
                    JoinCase{"RecordSplitAcrossLines", "PD+1\r\n2,+4;", "PD+12,+4;"},
                    JoinCase{"CrAtVeryEnd", "abc\r", "abc"},
                    JoinCase{"EndOfTextStopsReading", "PD+3,+4;\x1aPU+1,+1;", "PD+3,+4;"},
                    JoinCase{"EndOfTextFirst",
                             "\x1a"
                             "abc",
                             ""},
                    JoinCase{"EndOfTextAfterCr", "abc\r\x1a\ndef", "abc"},
                    JoinCase{"CrLfBeforeEndOfText", "abc\r\n\x1a", "abc"},
                    JoinCase{"NulIsOrdinary", "a\0b\r\nc\0"s, "a\0bc\0"s},
                    JoinCase{"HighBytesKept", "\xe4\xff\r\n\x80", "\xe4\xff\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two lines of 300000 characters would show a fixed line buffer, either by a cut or by an extra
// break.
TEST(JoinLinesLong, HasNoLineLengthLimit) {
    const std::string longLine(300000, 'x');
    EXPECT_EQ(joinLines(longLine + "\r\n" + longLine), longLine + longLine);
}

// A private folder for the files a test writes.
class TextFileTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/steptrace-textfile-XXXXXX";
        // A fatal failure in SetUp makes googletest skip the test body, so no test writes with an
        // empty folder_.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = folder_ + "/" + name;
        // Binary mode and the explicit length in fwrite put the bytes on disk unchanged, NUL
        // included. The checks are EXPECT because the ASSERT macros return without a value and
        // cannot stand in a function that returns a string.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        EXPECT_EQ(std::fclose(file), 0);
        return path;
    }
    // The count includes "." and ".." and the descriptor that opendir itself holds. These are the
    // same on each call, so only the comparison of two counts means anything.
    static int openDescriptors() {
        int count = 0;
        DIR* fds = opendir("/proc/self/fd");
        while (readdir(fds) != nullptr) ++count;
        closedir(fds);
        return count;
    }
    // Only a FileError is caught; any other exception leaves the helper and fails the test.
    static void expectFileError(const std::string& path, int code, const std::string& message) {
        try {
            readFileBytes(path);
            FAIL() << "read " << path;
        } catch (const FileError& error) {
            EXPECT_EQ(error.code(), code);
            EXPECT_EQ(std::string(error.what()), message);
        }
    }

    std::string folder_;
};

TEST_F(TextFileTest, ReadsEveryByte) {
    std::string bytes;
    // 7 and 256 have no common factor, so the bytes run through all 256 values, CR, NUL and 0x1A
    // among them: reading must not apply the rules of joinLines. 70000 bytes also exceed a 64 KiB
    // buffer.
    for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i * 7 % 256);
    EXPECT_EQ(readFileBytes(write("all.mind", bytes)), bytes);
}

TEST_F(TextFileTest, ReadsAnEmptyFile) {
    EXPECT_EQ(readFileBytes(write("empty.txt", "")), "");
}

TEST_F(TextFileTest, ReadsAFileWhoseSizeIsNotKnownInAdvance) {
    // /proc files report size 0 but have content: the read must not trust the size.
    const std::string status = readFileBytes("/proc/self/status");
    EXPECT_NE(status.find("Name:"), std::string::npos);
}

TEST_F(TextFileTest, MissingFileIsFileNotFound) {
    expectFileError(folder_ + "/missing.mind", 2, "File not found");
}

// The system reports ENOTDIR when a plain file stands where a folder is needed, and that maps to
// code 3, not to "File not found".
TEST_F(TextFileTest, PathThroughAFileIsInvalidFilename) {
    const std::string file = write("plain.txt", "x");
    expectFileError(file + "/inner.mind", 3, "Invalid filename");
}

// Linux file systems commonly allow 255 bytes for a name, so 300 gives ENAMETOOLONG.
TEST_F(TextFileTest, OverlongNameIsInvalidFilename) {
    expectFileError(folder_ + "/" + std::string(300, 'n'), 3, "Invalid filename");
}

// What is not a plain file is refused for what it is, at once and without reading: a folder
// reads as nothing, /dev/zero never ends, and a pipe without a writer blocks its opener for ever.
TEST_F(TextFileTest, FolderIsRefusedAndLeavesNoDescriptorOpen) {
    const int before = openDescriptors();
    // The refusal carries EISDIR itself as its code and has its own text, whereas
    // fromErrno(EISDIR) gives the program's code 5.
    expectFileError(folder_, EISDIR, "File is a folder, not a regular file");
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(TextFileTest, EndlessDeviceIsRefused) {
    expectFileError("/dev/zero", EINVAL, "File is a device, not a regular file");
}

TEST_F(TextFileTest, PipeWithoutWriterIsRefusedWithoutWaiting) {
    const std::string path = folder_ + "/pipe.mind";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int before = openDescriptors();
    // If the kind were checked only after a blocking open, this call would not return and the test
    // would hang.
    expectFileError(path, EINVAL, "File is a pipe, not a regular file");
    EXPECT_EQ(openDescriptors(), before);
}

// The kind is judged after following the link, so a link is neither refused for being one nor a
// way around the check.
TEST_F(TextFileTest, LinkToADeviceIsRefusedAsTheDevice) {
    const std::string path = folder_ + "/zero.mind";
    ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
    expectFileError(path, EINVAL, "File is a device, not a regular file");
}

// A gigabyte of nothing (sparse: it takes no room on the disk) is refused by its size, before
// a byte of it is read; a file one byte within the cap is read whole.
TEST_F(TextFileTest, FileBeyondTheCapIsRefusedByItsSize) {
    const std::string huge = write("huge.mind", "");
    // truncate extends the empty file to 2 to the power of 30 bytes without writing them. off_t{1}
    // does the shift in the type of the size.
    ASSERT_EQ(truncate(huge.c_str(), off_t{1} << 30), 0);
    expectFileError(huge, EFBIG, "File is larger than 64 MiB");

    const std::string justOver = write("over.mind", "");
    // One byte over the cap marks the limit from above, where the file before it would also be
    // caught by a much looser one.
    ASSERT_EQ(truncate(justOver.c_str(), static_cast<off_t>(kMaxPlotFileBytes) + 1), 0);
    expectFileError(justOver, EFBIG, "File is larger than 64 MiB");

    const std::string atCap = write("cap.mind", "");
    // A file of exactly the cap must pass, so the limit is inclusive. The unwritten bytes read as
    // zeros and count in full.
    ASSERT_EQ(truncate(atCap.c_str(), static_cast<off_t>(kMaxPlotFileBytes)), 0);
    EXPECT_EQ(readFileBytes(atCap).size(), kMaxPlotFileBytes);
}

TEST_F(TextFileTest, UnreadableFileIsAccessDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
    const std::string path = write("locked.mind", "PD+1,+1;");
    // Mode 0 takes the right to read from the owner too. TearDown can still delete the file, since
    // that needs rights on the folder only.
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    expectFileError(path, 5, "File access denied");
}

TEST_F(TextFileTest, FailingReadIsReported) {
    // Reading this process's memory at address 0 opens fine and then fails with EIO (5).
    const int before = openDescriptors();
    // The system shows this path as a regular file of size 0, so neither the check of the kind nor
    // that of the size stops it and the error comes from the read itself.
    expectFileError("/proc/self/mem", EIO, "I/O error 5");
    EXPECT_EQ(openDescriptors(), before);
}

struct ErrnoCase {
    const char* name;
    int err;
    int code;
};

class FileErrorFromErrno : public testing::TestWithParam<ErrnoCase> {};

TEST_P(FileErrorFromErrno, MapsToTheProgramsCode) {
    EXPECT_EQ(FileError::fromErrno(GetParam().err).code(), GetParam().code);
}

// Several system errors share one program code: a full process table and a full system table of
// open files both give 4. Errors without a code of their own keep their number, and EIO is 5 on
// Linux, so code() alone cannot tell it from "File access denied".
INSTANTIATE_TEST_SUITE_P(
    Mapping, FileErrorFromErrno,
    testing::Values(ErrnoCase{"NoEntry", ENOENT, 2}, ErrnoCase{"NotADirectory", ENOTDIR, 3},
                    ErrnoCase{"NameTooLong", ENAMETOOLONG, 3}, ErrnoCase{"ProcessFiles", EMFILE, 4},
                    ErrnoCase{"SystemFiles", ENFILE, 4}, ErrnoCase{"Access", EACCES, 5},
                    ErrnoCase{"Permission", EPERM, 5}, ErrnoCase{"IsADirectory", EISDIR, 5},
                    ErrnoCase{"NoSpaceKeepsItsValue", ENOSPC, ENOSPC},
                    ErrnoCase{"BusyKeepsItsValue", EBUSY, EBUSY},
                    ErrnoCase{"InputOutputKeepsItsValue", EIO, EIO}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileErrorMessage, UnknownErrnoNamesTheNumber) {
    // EXPECT_STREQ compares the characters and not the pointers. The temporary FileError lives
    // until the end of the statement, so the pointer from what() is still valid during the
    // comparison.
    EXPECT_STREQ(FileError::fromErrno(ENOSPC).what(),
                 ("I/O error " + std::to_string(ENOSPC)).c_str());
    // EIO has the number of "File access denied" but must not read as it.
    EXPECT_STREQ(FileError::fromErrno(EIO).what(), "I/O error 5");
}

}  // namespace
}  // namespace steptrace
