// The operator's texts: file error table, notices, the error box text and caption.
#include "text/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace steptrace::messages {
namespace {

using namespace std::string_literals;

// Fixes the exact wording of the texts shown to the operator, so that a changed word, blank or
// full stop fails a test. The error codes, the endings of error box texts and the application
// titles are tables run through parameterized tests, the last two sharing TextCase and caseName.
// The notices are compared directly, with addresses, device names and errno values passed in, so
// no real port is touched.
struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
};

// googletest appends this to the test's name, so names must be unique within a suite and hold no
// blanks or punctuation.
std::string caseName(const testing::TestParamInfo<TextCase>& info) {
    return info.param.name;
}

// Has a struct of its own because the input is a number, where TextCase takes a text.
struct FileErrorCase {
    const char* name;
    int code;
    const char* expected;
};

class FileErrorText : public testing::TestWithParam<FileErrorCase> {};

TEST_P(FileErrorText, Names) {
    EXPECT_EQ(fileError(GetParam().code), GetParam().expected);
}

// Seven codes have words of their own. Any other value tried here, zero and negative ones
// included, falls back to "I/O error" and the number, so an unknown code still tells the operator
// something.
INSTANTIATE_TEST_SUITE_P(
    Codes, FileErrorText,
    testing::Values(FileErrorCase{"NotFound", 2, "File not found"},
                    FileErrorCase{"InvalidName", 3, "Invalid filename"},
                    FileErrorCase{"TooMany", 4, "Too many open files"},
                    FileErrorCase{"Denied", 5, "File access denied"},
                    FileErrorCase{"BeyondEnd", 100, "Read beyond end of file"},
                    FileErrorCase{"DiskFull", 101, "Disk full"},
                    FileErrorCase{"NumericInput", 106, "Invalid numeric input"},
                    FileErrorCase{"SharingViolation", 32, "I/O error 32"},
                    FileErrorCase{"One", 1, "I/O error 1"}, FileErrorCase{"Zero", 0, "I/O error 0"},
                    FileErrorCase{"Negative", -7, "I/O error -7"}),
    [](const auto& info) { return std::string(info.param.name); });

class ErrorBoxText : public testing::TestWithParam<TextCase> {};

TEST_P(ErrorBoxText, AddsAFullStopOnlyAfterCharactersAboveIt) {
    EXPECT_EQ(errorBoxText(GetParam().input), GetParam().expected);
}

// The last byte decides: a full stop is added only if it is greater than '.', which is 0x2E. The
// slash, 0x2F, is just above and gets one; the hyphen, 0x2D, is just below and does not. The byte
// 0xE9 has to be compared as unsigned, since as a negative char it would fall below the dot. An
// empty text stays empty, and the s suffix keeps the NUL in the last case.
INSTANTIATE_TEST_SUITE_P(
    Endings, ErrorBoxText,
    testing::Values(TextCase{"Letter", "File not found", "File not found."},
                    TextCase{"Quote", "'1a' is not a valid integer value",
                             "'1a' is not a valid integer value."},
                    TextCase{"Digit", "I/O error 32", "I/O error 32."},
                    TextCase{"Slash", "abc/", "abc/."}, TextCase{"FullStop", "abc.", "abc."},
                    TextCase{"Exclamation", "abc!", "abc!"}, TextCase{"Hyphen", "abc-", "abc-"},
                    TextCase{"Blank", "abc ", "abc "}, TextCase{"Empty", "", ""},
                    TextCase{"HighByte", "caf\xe9", "caf\xe9."},
                    TextCase{"NulLast", "abc\0"s, "abc\0"s}),
    caseName);

class ApplicationTitle : public testing::TestWithParam<TextCase> {};

TEST_P(ApplicationTitle, IsTheFileNameCutAndLowered) {
    EXPECT_EQ(applicationTitle(GetParam().input), GetParam().expected);
}

// The folder goes first, then everything from the first dot of the file name, and then all letters
// but the first are lowered: "/x/STEP.TRACE.exe" becomes "STEP" and then "Step". Because the
// folder goes first, the dot in "/home/a.b/PLOT" cuts nothing. The first letter is kept as it is,
// so "sTEP" gives "step". Only A to Z are lowered; the byte 0xC4 stays. A name that starts with a
// dot leaves nothing.
INSTANTIATE_TEST_SUITE_P(Paths, ApplicationTitle,
                         testing::Values(TextCase{"Installed", "/usr/bin/steptrace", "steptrace"},
                                         TextCase{"CutAtFirstDot", "/x/STEP.TRACE.exe", "Step"},
                                         TextCase{"NoFolder", "Steptrace", "Steptrace"},
                                         TextCase{"Relative", "./build/STEPTRACE", "Steptrace"},
                                         TextCase{"FirstKeepsItsCase", "/opt/sTEP", "step"},
                                         TextCase{"OnlyAsciiLowered", "/opt/S\xC4X", "S\xC4x"},
                                         TextCase{"DotInFolderIgnored", "/home/a.b/PLOT", "Plot"},
                                         TextCase{"HiddenFile", "/tmp/.hidden", ""},
                                         TextCase{"Empty", "", ""},
                                         TextCase{"FolderOnly", "/usr/bin/", ""}),
                         caseName);

// Only the digits are in upper case; the "0x" stays lower, as in 0x3BC. An empty reason still gets
// its parentheses.
TEST(Notices, NameTheirAddressesInUpperCaseHex) {
    EXPECT_EQ(simulatedPlotter(0x378, "no permission"),
              "No parallel port at 0x378 (no permission): using the simulated plotter");
    EXPECT_EQ(simulatedPlotter(0x3BC, "/dev/parport0 missing"),
              "No parallel port at 0x3BC (/dev/parport0 missing): using the simulated plotter");
    EXPECT_EQ(portInUse(0x3BC, "/dev/parport1"), "Parallel port at 0x3BC: /dev/parport1");
    // The device text comes from directPortDevice() and fills the place where a device path stands
    // otherwise.
    EXPECT_EQ(portInUse(0x268, directPortDevice()), "Parallel port at 0x268: direct port I/O");
    EXPECT_EQ(portAccessFailed(0x379, "device gone"), "Port access at 0x379 failed (device gone)");
    EXPECT_EQ(portAccessFailed(0x26A, ""), "Port access at 0x26A failed ()");
}

// Each port fault an operator can fix is one line that names the device and the way out.
TEST(Notices, PortFaultsSayHowToFixThem) {
    EXPECT_EQ(portHeldByAnotherDriver("/dev/parport0"),
              "/dev/parport0 is held by another driver, usually the lp printer module or CUPS: "
              "free it with 'sudo systemctl stop cups' and 'sudo modprobe -r lp'");
    // The errno is turned into the C library's words, here "Permission denied" for EACCES. The
    // expected text is the English one, which a program gets as long as it sets no other locale.
    EXPECT_EQ(portOpenRefused("/dev/parport1", EACCES),
              "/dev/parport1: Permission denied: add your user to the lp group "
              "('sudo adduser $USER lp') and log in again");
    // The record number appears exactly as passed in, with nothing added to it.
    EXPECT_EQ(portFailedAtRecord("/dev/parport0", 255, ENODEV),
              "/dev/parport0 failed at record 255 (No such device): the run stopped there");
    EXPECT_EQ(portNotUsable(0x278, "held"),
              "Parallel port at 0x278 not used (held): using the simulated plotter");
    EXPECT_EQ(cannotPlotOnPort(0x3BC, "none"),
              "Cannot plot on the parallel port at 0x3BC (none); --simulated plots on the "
              "simulated plotter");
}

// Two different capacities show that the number comes from the argument and is not fixed in the
// text.
TEST(Notices, TooManyRecordsNamesTheCapacity) {
    EXPECT_EQ(tooManyRecords(64770),
              "The plot has more than 64770 records, the most the record table holds");
    EXPECT_EQ(tooManyRecords(3),
              "The plot has more than 3 records, the most the record table holds");
}

// Quotes inside the text are not escaped or doubled, so "it's" ends up between two more of them.
// It is the same sentence that the strToInt tests expect from ConversionError.
TEST(Notices, ConversionErrorQuotesTheTextAsItIs) {
    EXPECT_EQ(notAValidInteger("5 "), "'5 ' is not a valid integer value");
    EXPECT_EQ(notAValidInteger(""), "'' is not a valid integer value");
    EXPECT_EQ(notAValidInteger("it's"), "'it's' is not a valid integer value");
}

}  // namespace
}  // namespace steptrace::messages
