// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-cli on files: show, diff, set, and its answers to bad usage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliProcess.h"

namespace {

namespace fs = std::filesystem;

// Runs quorvane-cli as a separate process on configuration files and compares exit codes, standard
// output and standard error with literal text. Each test gets a fresh folder holding site.eep, a
// copy of site-a.eep, so set may rewrite the copy while the fixture stays the reference for a
// later diff. The tests go from reading (show, diff) through writing (set) to refused values,
// unusable files and bad usage. In the cases here, exit code 1 stands for differences, 2 for a bad
// command line or value, and 3 for a file that cannot be loaded or saved.
class FileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so the pattern has to be a writable array and not a
    // pointer to a literal; after the call it holds the folder's real name.
    char pattern[] = "/tmp/quorvane-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    copy = folder + "/site.eep";
    fs::copy_file(fixture("site-a.eep"), copy);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string folder;
  std::string copy;
};

TEST_F(FileCommandsTest, ShowPrintsEveryParameterAsTheGoldenFile) {
  const CliRun run = runCli({"show", fixture("site-a.eep")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, fileText(fixture("site-a.show.txt")));
  EXPECT_EQ(run.err, "");
}

TEST_F(FileCommandsTest, ShowJsonIsOneObjectWithTheTableKeys) {
  const CliRun run = runCli({"show", "--json", fixture("site-a.eep")});
  EXPECT_EQ(run.exitCode, 0);
  // Fatal, because front() and the substr below need text to work on.
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.front(), '{');
  EXPECT_EQ(run.out.substr(run.out.size() - 2), "}\n");
  // The fragments carry the line break and the indent, two blanks for a top-level member and four
  // for a nested one, so find checks the nesting too. The last fragment runs to the closing
  // braces, which makes morse_dot_duration the last member of the whole object.
  for (const char* member :
       {"\n  \"timeout\": 1800,", "\n    \"ptt_level\": \"High\",", "\n    \"cw\": false,",
        "\n  \"call_sign\": \"DB0XYZ\",", "\n  \"dtmf_pin\": \"1234\",",
        "\n  \"crystal_frequency\": 8000000,", "\n    \"roger_beep_frequency\": 1008,",
        "\n    \"morse_dot_duration\": 30\n  }\n}\n"}) {
    EXPECT_NE(run.out.find(member), std::string::npos) << member;
  }
}

TEST_F(FileCommandsTest, AReadoutThatIsAMessageCarriesNoUnit) {
  // Crystal 0 leaves the RogerBeep tone without a valid value; control 0 switches Morse off.
  ASSERT_EQ(runCli({"set", copy, "crystal_frequency=0", "morse_beep_control=0"}).exitCode, 0);
  const CliRun run = runCli({"show", copy});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.out.find("RogerBeep Frequenz                       No valid value\n"),
            std::string::npos)
      << run.out;
  // A unit put behind a message would give "No valid value Hz", so the test looks for the seam
  // between the message's last word and the unit.
  EXPECT_EQ(run.out.find("value Hz"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("disabled ms"), std::string::npos) << run.out;
}

// The program's own set cannot store a control byte, so the test patches the hex text by hand. It
// has to keep the record's checksum right, or the file could be refused before show prints
// anything.
TEST_F(FileCommandsTest, ShowEscapesControlBytesOfACharacterField) {
  // A call sign of "A", ESC, "[2J" would clear the terminal if printed as it stands.
  ASSERT_EQ(runCli({"set", copy, "call_sign=AB"}).exitCode, 0);
  std::string text = fileText(copy);
  const std::string record = ":10002000";  // bytes 0x20 to 0x2F: the call sign starts here
  const size_t at = text.find(record);
  ASSERT_NE(at, std::string::npos);
  // The nine characters of the record's head are followed by two digits per byte. Skipping two
  // digits passes the A (41) and lands on the digits of the B (42).
  text.replace(at + record.size() + 2, 2, "1B");  // the B becomes ESC
  // Its checksum grows by what the byte lost: 0x42 - 0x1B.
  const size_t checksumAt = text.find('\r', at) - 2;
  // An Intel HEX checksum is the two's complement of the sum of the record's bytes, so a byte that
  // falls by 0x27 raises the checksum by 0x27. The mask keeps the result to one byte: 0xF0 + 0x27
  // = 0x117 becomes 0x17.
  const unsigned checksum = std::stoul(text.substr(checksumAt, 2), nullptr, 16);
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", (checksum + 0x42 - 0x1B) & 0xFFu);
  text.replace(checksumAt, 2, digits);
  // Binary mode keeps the CR LF line ends as they were read, and fclose flushes the text before
  // the child process opens the file.
  std::FILE* file = std::fopen(copy.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);

  const CliRun run = runCli({"show", copy});
  EXPECT_NE(run.out.find("Morsekennung                             A\\x1B\n"), std::string::npos);
  // The raw byte is searched for in the whole output, so an escape sequence would be found outside
  // the call sign's row as well.
  EXPECT_EQ(run.out.find('\x1B'), std::string::npos);
  EXPECT_NE(runCli({"show", "--json", copy}).out.find("\"call_sign\": \"A\\u001B\""),
            std::string::npos);
}

TEST_F(FileCommandsTest, DiffListsWhatDiffersAndExitsOneThenZeroForEqualFiles) {
  const CliRun differ = runCli({"diff", fixture("site-a.eep"), fixture("site-b.eep")});
  EXPECT_EQ(differ.exitCode, 1);
  EXPECT_EQ(differ.out,
            "Timeout (1/10 s)                         1800 -> 1200 (1/10) s\n"
            "Aktivpegel PTT                           High -> Low\n"
            "Feature Control CW                       off -> on\n"
            "Morsekennung                             DB0XYZ -> DB0ABC\n");

  // The copy has another path but the same bytes, so the empty output shows that diff compares the
  // contents and prints no heading for equal files.
  const CliRun same = runCli({"diff", fixture("site-a.eep"), copy});
  EXPECT_EQ(same.exitCode, 0);
  EXPECT_EQ(same.out, "");
}

// The values sit at the ends of their ranges: 65535 is the largest timeout, -2147483648 the
// smallest crystal frequency, and DL0ABCDEF fills all nine characters of the call sign.
TEST_F(FileCommandsTest, SetChangesOnlyTheNamedParametersAndDiffShowsThem) {
  // cw and ptt_level hold these values already: an assignment sets its bit, never flips it.
  const CliRun set =
      runCli({"set", copy, "timeout=65535", "crystal_frequency=-2147483648", "call_sign=DL0ABCDEF",
              "squelch_level=low", "beacon=on", "cw=off", "ptt_level=High"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  // The untouched fixture is the left side, so each line reads old -> new. The two assignments
  // that repeat the present value, cw and ptt_level, must not show up here.
  const CliRun diff = runCli({"diff", fixture("site-a.eep"), copy});
  EXPECT_EQ(diff.exitCode, 1);
  EXPECT_EQ(diff.out,
            "Timeout (1/10 s)                         1800 -> 65535 (1/10) s\n"
            "Aktivpegel Squelch                       High -> Low\n"
            "Feature Control Bakenkennung             off -> on\n"
            "Morsekennung                             DB0XYZ -> DL0ABCDEF\n"
            "Quarzfrequenz                            8000000 -> -2147483648 Hz\n");
  // A shorter text fills the rest of its field with 0 bytes, as the form stores it.
  ASSERT_EQ(runCli({"set", copy, "call_sign=DB0XYZ"}).exitCode, 0);
  // Without the zero fill, the last three characters of DL0ABCDEF would survive behind the six new
  // ones and the call sign would read DB0XYZDEF, which diff would list.
  EXPECT_EQ(runCli({"diff", fixture("site-a.eep"), copy}).out.find("Morsekennung"),
            std::string::npos);
}

TEST_F(FileCommandsTest, SetRefusesABadValueWithItsRangeAndWritesNothing) {
  struct Case {
    std::vector<std::string> assignments;
    // Searched for inside standard error, so a fragment is enough; the first case spells out a
    // whole line with its ending.
    const char* message;
  };
  // The numbers lie one past a bound where they can: 65536, 256 and 2147483648, and ten characters
  // for a field of nine. "12abc" and the empty value check that a number must be there and must
  // use up the whole text.
  const Case cases[] = {
      {{"timeout=65536"}, "timeout=65536 refused: timeout takes 0 to 65535; nothing written\n"},
      {{"time_until_announcement=256"}, "time_until_announcement takes 0 to 255"},
      {{"timeout=-1"}, "timeout takes 0 to 65535"},
      {{"timeout=12abc"}, "timeout takes 0 to 65535"},
      {{"timeout="}, "timeout takes 0 to 65535"},
      {{"crystal_frequency=2147483648"}, "crystal_frequency takes -2147483648 to 2147483647"},
      {{"call_sign=DB0XYZABCD"}, "call_sign takes text of 0 to 9 characters"},
      {{"dtmf_pin=12345"}, "dtmf_pin takes text of 0 to 4 characters"},
      // Five letters in ten bytes: the character is the fault, not the length.
      {{"call_sign=\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84"},
       "call_sign takes printable ASCII characters only (no umlauts)"},
      {{"call_sign=DB0\tX"}, "call_sign takes printable ASCII characters only (no umlauts)"},
      {{"squelch_level=medium"}, "squelch_level takes High|Low"},
      {{"cw=yes"}, "cw takes on|off"},
      {{"Timeout=5"}, "unknown key \"Timeout\""},
      {{"levels=3"}, "unknown key \"levels\""},
      {{"timeout"}, "\"timeout\" is not KEY=VALUE"},
      // One refused assignment stops the valid ones before it too.
      {{"start_delay=1", "timeout=70000"}, "timeout takes 0 to 65535"},
  };
  // Read once before the loop: as no case may change the file, every case can use the same copy
  // and be compared with the same text.
  const std::string before = fileText(copy);
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"set", copy};
    arguments.insert(arguments.end(), c.assignments.begin(), c.assignments.end());
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitCode, 2) << c.assignments.back();
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(fileText(copy), before) << c.assignments.back();
  }
  EXPECT_EQ(fs::directory_iterator(folder)->path(), copy);  // no temporary left behind
}

// A file that is refused is told once, by one line with its path: the file reader's own line is
// a diagnostic, shown only with --diagnostics.
TEST_F(FileCommandsTest, FilesThatCannotBeReadOrWrittenExitThreeWithOneLine) {
  const std::string missing = folder + "/missing.eep";
  const std::string binary = folder + "/binary.eep";
  {
    // The record's head announces 0x10 = 16 data bytes, but four raw bytes follow where digits
    // belong. None of them is zero, so fputs writes the whole string.
    std::FILE* file = std::fopen(binary.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(":10000000\x01\x02\x03\xFF\r\n:00000001FF\r\n", file);
    std::fclose(file);
  }
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  // Files whose colons pass for records, and binary ones: refused by their record headers.
  const std::string data = QUORVANE_TEST_DATA;
  const std::string passwd = data + "/passwd";
  const std::string table = data + "/table.csv";
  const std::string catalogue = data + "/catalogue.mo";
  const std::string module = data + "/module.pyc";
  // Both places of diff are tried, because either file may be the unusable one. The send case
  // names a port that does not exist and still expects the file's error, so the file has to be
  // loaded before the port is opened.
  const Case cases[] = {
      {{"show", missing}, "Error on open of file: " + missing + "\n"},
      {{"show", binary}, "Error on open of file: " + binary + "\n"},
      {{"show", passwd}, "Error on open of file: " + passwd + "\n"},
      {{"show", "--json", table}, "Error on open of file: " + table + "\n"},
      {{"show", catalogue}, "Error on open of file: " + catalogue + "\n"},
      {{"show", module}, "Error on open of file: " + module + "\n"},
      {{"diff", passwd, copy}, "Error on open of file: " + passwd + "\n"},
      {{"diff", copy, missing}, "Error on open of file: " + missing + "\n"},
      {{"set", missing, "timeout=1"}, "Error on open of file: " + missing + "\n"},
      {{"send", "--port", "/nonexistent/tty", missing}, "Error on open of file: " + missing + "\n"},
      {{"--diagnostics", "show", missing},
       "Error on open of file\nError on open of file: " + missing + "\n"},
  };
  for (const Case& c : cases) {
    const CliRun run = runCli(c.arguments);
    EXPECT_EQ(run.exitCode, 3) << c.arguments[0];
    // The whole stream is compared, so a second line about the same fault fails the test; the
    // --diagnostics case is the one that expects two.
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

// A file that cannot be written whole (here: files may not grow past 100 bytes, which holds for
// root too) keeps its old contents, and set says so.
TEST_F(FileCommandsTest, SetThatCannotWriteTheFileExitsThreeAndKeepsIt) {
  // The 52 configuration bytes take 104 hex digits alone, so the rewritten file cannot fit into
  // 100 bytes and the write has to fail part of the way.
  const CliRun run = runCliWithFileSizeLimit({"set", copy, "timeout=1"}, 100);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.err, "Error on save of file: " + copy + "\n");
  EXPECT_EQ(fileText(copy), fileText(fixture("site-a.eep")));
  EXPECT_EQ(fs::directory_iterator(folder)->path(), copy);  // no temporary left behind
}

TEST_F(FileCommandsTest, SetInAFolderThatMayNotBeWrittenExitsThree) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder all the same";
  // Without the folder's write permission no file can be created or renamed in it, although the
  // copy's own permissions stay as they are.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  const CliRun run = runCli({"set", copy, "timeout=1"});
  // Given back before the checks, so that TearDown can empty the folder whatever they find.
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.err, "Error on save of file: " + copy + "\n");
  EXPECT_EQ(fileText(copy), fileText(fixture("site-a.eep")));
}

// Every key that set takes, with what it takes and its label, in columns; the readouts, which
// nobody sets, are left out.
TEST_F(FileCommandsTest, ShowKeysListsWhatEachKeyTakes) {
  const CliRun run = runCli({"show", "--keys"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  // Each key takes one line, so the count of line breaks is the count of keys: 35 in all. A key
  // added to or removed from the table changes this sum.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 25 + 4 + 6);
  for (const char* line : {
           "timeout                      0 to 65535                 Timeout (1/10 s)\n",
           "squelch_level                High|Low                   Aktivpegel Squelch\n",
           "cw                           on|off                     Feature Control CW\n",
           "announcement_at_ptt_release  on|off                     Feature Control Ansage bei "
           "PTT-Abfall\n",
           "dtmf_pin                     text of 0 to 4 characters  DTMF-Pin-Code\n",
           "crystal_frequency            -2147483648 to 2147483647  Quarzfrequenz\n",
       }) {
    // The line break put in front of both texts ties each match to the start of a line and lets
    // the first line of the output match as well.
    EXPECT_NE(("\n" + run.out).find(std::string("\n").append(line)), std::string::npos) << line;
  }
  // rfind with position 0 can match at the very start alone, which makes it a test for a prefix.
  EXPECT_EQ(run.out.rfind("timeout ", 0), 0u) << "the first row of the form comes first";
  EXPECT_EQ(run.out.find("roger_beep_frequency"), std::string::npos);
}

TEST_F(FileCommandsTest, BadUsageExitsTwoWithAReason) {
  // The cases leave out a needed argument, give one too many, name an unknown command or word, or
  // pass show an option that belongs to the port commands. The empty list is the program called
  // with nothing at all.
  const std::vector<std::string> cases[] = {
      {},
      {"frobnicate"},
      {"show"},
      {"show", copy, "--port", "COM1"},
      {"diff", copy},
      {"diff", copy, copy, copy},
      {"set", copy},
      {"receive", "--port", "COM1"},
      {"ptt", "sideways"},
      {"test", "loud"},
      {"send"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitCode, 2) << (arguments.empty() ? "(none)" : arguments[0]);
    // Any reason will do here: the wording is left free, but it must go to standard error while
    // standard output stays empty.
    EXPECT_NE(run.err, "");
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(FileCommandsTest, EverySubcommandHasHelpAndTheProgramAVersion) {
  for (const char* command :
       {"ports", "show", "diff", "set", "receive", "send", "version", "reset", "ptt", "test"}) {
    const CliRun run = runCli({command, "--help"});
    EXPECT_EQ(run.exitCode, 0) << command;
    EXPECT_NE(run.out.find(std::string("Usage: quorvane-cli ") + command), std::string::npos)
        << run.out;
  }
  const CliRun version = runCli({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // Just the name in front is fixed, so a new version number does not break the test.
  EXPECT_EQ(version.out.rfind("quorvane-cli ", 0), 0u);
}

}  // namespace
