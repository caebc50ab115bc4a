/*
 * Checks how JobFileParser turns a job's text into a JobSpec and how it refuses a bad one. Every
 * test but the last hands its text straight to ParseText with a job path, which serves for error
 * messages and for finding files relative to the job, so no job file has to exist. A refusal
 * arrives as a JobFileError, whose file, field and problem are checked apart from each other.
 * Tests that need image files write them into a TempDir, which must outlive the parsing because
 * the files' sizes are examined.
 */
#include "sim/job/JobFileParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "sim/job/JobFileError.h"
#include "tests/job/JobTestFiles.h"

namespace {

using simjob::JobFileError;
using simjob::JobFileParser;
using simjob::JobOperation;
using simjob::JobSpec;

// The two members a job cannot do without, written without the outer braces so that Job can add
// more. The tests of the defaults count on the two pattern blocks and the single erase step.
constexpr const char* kMinimal = R"("image": {"pattern": {"blocks": 2}}, "operations": ["erase"])";

// Puts the braces round kMinimal and adds the further members after a comma; for an empty text the
// comma is left out, as JSON allows none at the end. A key given twice is refused, so a case that
// needs another image or other operations writes its whole object instead of calling this.
std::string Job(const std::string& more) { return "{" + std::string(kMinimal) + (more.empty() ? "" : ", " + more) + "}"; }

// One job text and the refusal expected for it. The field has to match exactly, while the problem
// only has to occur in the message, so the rest of the wording may change without touching the
// cases.
struct BadJob {
  const char* name;
  std::string text;
  const char* field;    // expected field ("" = the whole file)
  const char* problem;  // expected part of the problem
};

// GoogleTest finds this through the argument's type; a failing case then prints its short name
// instead of the raw bytes of the struct.
void PrintTo(const BadJob& c, std::ostream* os) { *os << c.name; }

class JobFileRejects : public ::testing::TestWithParam<BadJob> {};

// FAIL leaves the test at once when the parser accepts the text. An exception of another type
// passes the handler by and GoogleTest counts it as a failure, so JobFileError is the only refusal
// that passes.
TEST_P(JobFileRejects, NamesTheFileTheFieldAndTheProblem) {
  const BadJob& c = GetParam();
  try {
    // No such file exists, but the folder in the path matters: the case ImageMissingFile expects
    // its image to be looked for as "jobs/no-such.bin".
    JobFileParser::ParseText(c.text, "jobs/bad.json");
    FAIL() << "accepted: " << c.text;
  } catch (const JobFileError& e) {
    EXPECT_EQ(e.File(), "jobs/bad.json");
    EXPECT_EQ(e.Field(), c.field);
    EXPECT_NE(e.Problem().find(c.problem), std::string::npos) << e.Problem();
    // A caller that prints only what() must still see which file is meant.
    EXPECT_NE(std::string(e.what()).find("jobs/bad.json: "), std::string::npos);
  }
}

// Several image cases also have an empty operations list, which is an error of its own, so they
// pin that the image is checked first. The limit of 4093 random bad blocks is 4096 less the two
// listed ones and less block 0, which is bad only when listed. The cases with invisible characters
// use ordinary literals, which put the character itself into the job. The last argument names each
// test after its case, so the names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, JobFileRejects,
    ::testing::Values(
        BadJob{"NotJson", "{\"image\": ", "", "not JSON"},
        BadJob{"NotAnObject", "[1, 2]", "", "must be a JSON object"},
        BadJob{"UnknownKey", Job(R"("speed": 3)"), "speed", "unknown key"},
        BadJob{"MissingImage", R"({"operations": []})", "image", "missing"},
        BadJob{"MissingOperations", R"({"image": {"pattern": {"blocks": 1}}})", "operations", "missing"},
        // A job that would do nothing at all.
        BadJob{"NoOperations", R"({"image": {"pattern": {"blocks": 1}}, "operations": []})", "operations",
               "empty: a job needs at least one of \"id check\""},
        BadJob{"NoSocketPopulated",
               Job(R"("sockets": {"1": {"populated": false}, "2": {"populated": false}, "3": {"populated": false},
                                  "4": {"populated": false}})"),
               "sockets", "no socket is populated"},
        BadJob{"SeedWrongType", Job(R"("seed": "one")"), "seed", "whole number"},
        BadJob{"SeedNegative", Job(R"("seed": -1)"), "seed", "not -1"},
        BadJob{"SeedFraction", Job(R"("seed": 1.5)"), "seed", "fraction"},
        BadJob{"SpreadTooWide", Job(R"("busy_spread": 21)"), "busy_spread", "0 to 20"},
        BadJob{"FpgaVersionTooLarge", Job(R"("fpga": {"version": 65536})"), "fpga.version", "0 to 65535"},
        BadJob{"FpgaRevisionNotHex", Job(R"("fpga": {"revision": "0xZZ"})"), "fpga.revision", "\"0xZZ\""},
        BadJob{"FpgaUnknownKey", Job(R"("fpga": {"build": 1})"), "fpga.build", "unknown key"},
        BadJob{"SocketZero", Job(R"("sockets": {"0": {}})"), "sockets.0", "\"1\" to \"4\""},
        BadJob{"SocketFive", Job(R"("sockets": {"5": {}})"), "sockets.5", "\"1\" to \"4\""},
        BadJob{"SocketName", Job(R"("sockets": {"one": {}})"), "sockets.one", "\"1\" to \"4\""},
        BadJob{"SocketNotObject", Job(R"("sockets": {"1": true})"), "sockets.1", "must be an object"},
        BadJob{"SocketUnknownKey", Job(R"("sockets": {"2": {"bad": []}})"), "sockets.2.bad", "unknown key"},
        BadJob{"PopulatedNotFlag", Job(R"("sockets": {"1": {"populated": 1}})"), "sockets.1.populated",
               "true or false"},
        BadJob{"BadBlockPastDevice", Job(R"("sockets": {"3": {"bad_blocks": [5, 4096]}})"),
               "sockets.3.bad_blocks[1]", "outside 0 to 4095"},
        BadJob{"BadBlockNegative", Job(R"("sockets": {"3": {"bad_blocks": [-1]}})"), "sockets.3.bad_blocks[0]",
               "outside 0 to 4095"},
        BadJob{"BadBlockRangePastDevice", Job(R"("sockets": {"1": {"bad_blocks": ["4000-4096"]}})"),
               "sockets.1.bad_blocks[0]", "outside 0 to 4095"},
        BadJob{"BadBlockRangeBackwards", Job(R"("sockets": {"1": {"bad_blocks": ["9-3"]}})"),
               "sockets.1.bad_blocks[0]", "ends before it starts"},
        BadJob{"BadBlockNotNumber", Job(R"("sockets": {"1": {"bad_blocks": ["x"]}})"), "sockets.1.bad_blocks[0]",
               "not a number"},
        BadJob{"BadBlocksNotList", Job(R"("sockets": {"1": {"bad_blocks": 7}})"), "sockets.1.bad_blocks",
               "must be a list"},
        BadJob{"TooManyRandomBadBlocks", Job(R"("sockets": {"4": {"bad_blocks": [1, 2], "random_bad_blocks": 4094}})"),
               "sockets.4.random_bad_blocks", "0 to 4093"},
        BadJob{"FaultUnknownKind", Job(R"("sockets": {"1": {"faults": [{"kind": "melt"}]}})"),
               "sockets.1.faults[0].kind", "unknown fault kind \"melt\""},
        BadJob{"FaultWithoutKind", Job(R"("sockets": {"1": {"faults": [{"block": 1}]}})"), "sockets.1.faults[0].kind",
               "missing"},
        BadJob{"FaultBadField", Job(R"("sockets": {"2": {"faults": [{"kind": "program_fail", "colour": 1}]}})"),
               "sockets.2.faults[0]", "colour"},
        BadJob{"FaultMissingField", Job(R"("sockets": {"2": {"faults": [{"kind": "stuck_bit", "block": 1}]}})"),
               "sockets.2.faults[0]", "page"},
        BadJob{"FaultFieldList", Job(R"("sockets": {"2": {"faults": [{"kind": "program_fail", "block": [1]}]}})"),
               "sockets.2.faults[0].block", "a list"},
        BadJob{"ImageBoth", R"({"image": {"file": "a", "pattern": {"blocks": 1}}, "operations": []})", "image",
               "one of"},
        BadJob{"ImageNeither", R"({"image": {}, "operations": []})", "image", "one of"},
        BadJob{"ImageMissingFile", R"({"image": {"file": "no-such.bin"}, "operations": []})", "image.file",
               "cannot open \"jobs/no-such.bin\""},
        BadJob{"PatternZero", R"({"image": {"pattern": {"blocks": 0}}, "operations": []})", "image.pattern.blocks",
               "1 to 4096"},
        BadJob{"PatternTooLarge", R"({"image": {"pattern": {"blocks": 4097}}, "operations": []})",
               "image.pattern.blocks", "1 to 4096"},
        BadJob{"PatternUnknownKey", R"({"image": {"pattern": {"pages": 3}}, "operations": []})",
               "image.pattern.pages", "unknown key"},
        BadJob{"EraseRangePastDevice", Job(R"("ranges": {"erase": [4096]})"), "ranges.erase[0]", "outside 0 to 4095"},
        BadJob{"ProgramRangePastOtp", Job(R"("ranges": {"program": ["4100-4126"]})"), "ranges.program[0]",
               "outside 0 to 4125"},
        BadJob{"ProtectWord", Job(R"("ranges": {"protect": "all"})"), "ranges.protect", "\"otp\""},
        BadJob{"ProtectArrayBlock", Job(R"("ranges": {"protect": [5]})"), "ranges.protect[0]", "outside 4096 to 4125"},
        BadJob{"WindowZero", Job(R"("ranges": {"window_blocks": 0})"), "ranges.window_blocks", "1 to 4096"},
        BadJob{"RangesUnknownKey", Job(R"("ranges": {"verify": []})"), "ranges.verify", "unknown key"},
        BadJob{"WorkSpaceTooLarge", Job(R"("work_space": 67108865)"), "work_space", "0 to 67108864"},
        BadJob{"WorkSpaceNegative", Job(R"("work_space": -1)"), "work_space", "not -1"},
        BadJob{"WorkSpaceText", Job(R"("work_space": "84480")"), "work_space", "whole number"},
        BadJob{"ParamList", Job(R"("params": {"Bad block handling type": [1]})"), "params.\"Bad block handling type\"",
               "whole number or a text"},
        BadJob{"ParamTooLarge", Job(R"("params": {"x": 4294967296})"), "params.\"x\"", "32-bit"},
        BadJob{"ParamFraction", Job(R"("params": {"x": 0.5})"), "params.\"x\"", "whole number or a text"},
        BadJob{"AnswerUnknown", Job(R"("answer": "maybe")"), "answer", "\"go on\" or \"stop\""},
        BadJob{"OperationUnknown",
               R"({"image": {"pattern": {"blocks": 1}}, "operations": ["erase", "format"]})", "operations[1]",
               "unknown operation \"format\""},
        BadJob{"OperationNotText", R"({"image": {"pattern": {"blocks": 1}}, "operations": [3]})", "operations[0]",
               "must be a text"},
        // Found while the text is read: the field is where the reading stood.
        BadJob{"DuplicateDeepInAList",
               Job(R"("sockets": {"1": {"faults": [{"kind": "otp_locked"}, {"kind": "wrong_id", "kind": "x"}]}})"),
               "sockets.1.faults[1].kind", "given twice"},
        BadJob{"DuplicateEmptyKey", Job(R"("params": {"": 1, "": 2})"), "params.\"\"", "given twice"},
        BadJob{"OverflowInNestedList", Job(R"("ranges": {"erase": [[1], 2, 1e309]})"), "ranges.erase[2]",
               "out of range"},
        BadJob{"OverflowAtTheTop", "1e999", "", "out of range"},
        BadJob{"NulAtTheStart", std::string(1, '\0') + Job(""), "", "NUL byte at byte 0"},
        BadJob{"FaultFieldWithControlCharacter",
               Job(R"("sockets": {"1": {"faults": [{"kind": "program_fail", "block\t": [1]}]}})"),
               "sockets.1.faults[0].\"block\\t\"", "a list"},
        BadJob{"ParamNameWithInvisibleCharacter", Job("\"params\": {\"Bad\u00A0block\": [1]}"),
               "params.\"Bad\\u00a0block\"", "whole number or a text"},
        BadJob{"AnswerWithInvisibleCharacter", Job("\"answer\": \"stop\u200B\""), "answer",
               "not \"stop\\u200b\""}),
    [](const ::testing::TestParamInfo<BadJob>& info) { return info.param.name; });

// The sign alone is no reason to refuse a number: -1 is rejected in both of these fields, but -0
// has the value 0, which lies in range.
TEST(JobFile, MinusZeroIsZero) {
  const JobSpec spec = JobFileParser::ParseText(Job(R"("seed": -0, "sockets": {"1": {"bad_blocks": [-0]}})"), "z.json");
  EXPECT_EQ(spec.qwSeed, 0u);
  EXPECT_EQ(spec.aSockets[0].vBadBlocks, (std::vector<uint32_t>{0}));
}

TEST(JobFile, FillsEveryDefault) {
  // With nothing added to kMinimal, whatever the spec holds beyond the image and the erase step is
  // a default.
  const JobSpec spec = JobFileParser::ParseText(Job(""), "a/b.json");
  EXPECT_EQ(spec.sJobFile, "a/b.json");
  EXPECT_EQ(spec.qwSeed, 1u);
  EXPECT_EQ(spec.dwBusySpreadPercent, 0u);
  EXPECT_EQ(spec.usFpgaVersion, JobSpec::kStandardFpgaVersion);
  for (const simjob::SocketSpec& s : spec.aSockets) {
    EXPECT_TRUE(s.bPopulated);
    EXPECT_TRUE(s.vBadBlocks.empty());
    EXPECT_TRUE(s.vFaults.empty());
  }
  // Two blocks of 64 raw pages of 2112 bytes, 270336 bytes in all.
  EXPECT_EQ(spec.qwImageBytes, 2u * 64 * 2112);
  EXPECT_EQ(spec.ImageBlocksGet(), 2u);
  // The erase range covers the whole array whatever the size of the image, while the program range
  // below follows the image. This is an ASSERT because back() on an empty list is undefined.
  ASSERT_EQ(spec.vEraseUnits.size(), 4096u);  // every block
  EXPECT_EQ(spec.vEraseUnits.back(), 4095u);
  EXPECT_EQ(spec.vProgramUnits, (std::vector<uint32_t>{0, 1}));  // the image's blocks
  EXPECT_TRUE(spec.vProtectUnits.empty());
  EXPECT_EQ(spec.dwWindowBlocks, 64u);
  EXPECT_EQ(spec.dwWorkSpaceBytes, 0u);  // no work space
  EXPECT_TRUE(spec.vParams.empty());
  EXPECT_TRUE(spec.bAnswerGoOn);
  EXPECT_EQ(spec.vOperations, std::vector<JobOperation>{JobOperation::kErase});
}

TEST(JobFile, ReadsEveryKey) {
  // Numbers appear both plain and as hex text, and the lists are out of order with an overlap, so
  // the checks below also see how the parser normalises them.
  const JobSpec spec = JobFileParser::ParseText(R"({
    "seed": 77, "busy_spread": 20,
    "fpga": {"version": "0xF117", "revision": 3},
    "sockets": {"2": {"populated": false},
                "3": {"bad_blocks": [9, "3-5", 4], "faults": [{"kind": "program_fail", "block": 5, "page": "0x7", "mode": "once"}]}},
    "image": {"pattern": {"blocks": 3}},
    "ranges": {"erase": ["10-12", 0], "program": [2, "4096-4097"], "protect": "otp", "window_blocks": 2},
    "work_space": 67108864,
    "params": {"Bad block handling type": 1, "Spare area": "0x10", "Name": "Fred", "Minus": -1, "Decimal text": "42"},
    "answer": "stop",
    "operations": ["id check", "blank check", "erase", "program", "verify", "read", "protect"]
  })",
                                                "j.json");
  EXPECT_EQ(spec.qwSeed, 77u);
  EXPECT_EQ(spec.dwBusySpreadPercent, 20u);
  EXPECT_EQ(spec.usFpgaVersion, 0xF117);
  EXPECT_EQ(spec.ucFpgaRevision, 3);
  // The array counts from 0 and the job's sockets from 1: socket "2" is entry 1 and socket "3" is
  // entry 2.
  EXPECT_FALSE(spec.aSockets[1].bPopulated);
  // The job gives 9, 3 to 5 and 4. The list comes out ascending, and 4, which is given twice,
  // appears once.
  EXPECT_EQ(spec.aSockets[2].vBadBlocks, (std::vector<uint32_t>{3, 4, 5, 9}));
  ASSERT_EQ(spec.aSockets[2].vFaults.size(), 1u);
  EXPECT_EQ(spec.aSockets[2].vFaults[0].sKind, "program_fail");
  // Fault fields are kept as text: the number 5 becomes "5", and "0x7" stays as written instead of
  // turning into 7.
  EXPECT_EQ(spec.aSockets[2].vFaults[0].fields.at("block"), "5");
  EXPECT_EQ(spec.aSockets[2].vFaults[0].fields.at("page"), "0x7");
  // Ranges are expanded and sorted as well, so "10-12" followed by 0 gives four entries starting
  // with 0.
  EXPECT_EQ(spec.vEraseUnits, (std::vector<uint32_t>{0, 10, 11, 12}));
  // Units from 4096 up are OTP pages and may stand in the same list as array blocks.
  EXPECT_EQ(spec.vProgramUnits, (std::vector<uint32_t>{2, 4096, 4097}));
  // The word "otp" stands for all 30 OTP pages, the last being 4096 + 30 - 1 = 4125.
  ASSERT_EQ(spec.vProtectUnits.size(), 30u);
  EXPECT_EQ(spec.vProtectUnits.front(), 4096u);
  EXPECT_EQ(spec.vProtectUnits.back(), 4125u);
  EXPECT_EQ(spec.dwWindowBlocks, 2u);
  // 67108864 is the largest size accepted; the case WorkSpaceTooLarge asks for one byte more.
  EXPECT_EQ(spec.dwWorkSpaceBytes, 64u << 20);
  EXPECT_FALSE(spec.bAnswerGoOn);
  EXPECT_EQ(spec.vOperations.size(), 7u);

  // A parameter can have a number, a text or both, so each form has its own flag, and its value is
  // compared only when the flag is set.
  struct Param {
    const char* name;
    bool number;
    uint32_t value;
    bool text;
    const char* textValue;
  };
  // These stand in order of name, not in the job's order. A text that reads as a number fills both
  // forms, "0x10" giving 16 beside the unchanged text, while "Fred" stays text only. The number -1
  // is held as its 32-bit pattern, 0xFFFFFFFF.
  const Param expected[] = {
      {"Bad block handling type", true, 1, false, ""},
      {"Decimal text", true, 42, true, "42"},
      {"Minus", true, 0xFFFFFFFFu, false, ""},
      {"Name", false, 0, true, "Fred"},
      {"Spare area", true, 0x10, true, "0x10"},
  };
  // The loop uses one index for both lists, so a difference in length has to stop the test here.
  ASSERT_EQ(spec.vParams.size(), std::size(expected));
  for (size_t i = 0; i < spec.vParams.size(); ++i) {
    const simjob::ParamSpec& p = spec.vParams[i];
    SCOPED_TRACE(p.sName);
    EXPECT_EQ(p.sName, expected[i].name);
    EXPECT_EQ(p.bHasNumber, expected[i].number);
    if (p.bHasNumber) { EXPECT_EQ(p.dwNumber, expected[i].value); }
    EXPECT_EQ(p.bHasText, expected[i].text);
    if (p.bHasText) { EXPECT_EQ(p.sText, expected[i].textValue); }
  }
}

TEST(JobFile, RandomBadBlocksAreDistinctFurtherBlocksFromTheSeedAndTheSocket) {
  // Only the seed changes from draw to draw. The sockets stay the same, so a difference in one
  // socket's blocks can come from nothing else.
  auto draw = [](uint64_t seed) {
    return JobFileParser::ParseText(Job(R"("seed": )" + std::to_string(seed) +
                                        R"(, "sockets": {"1": {"bad_blocks": [0, 7], "random_bad_blocks": 40},
                                                         "2": {"random_bad_blocks": 40}})"),
                                    "r.json");
  };
  const JobSpec a = draw(5);
  const JobSpec again = draw(5);
  const JobSpec other = draw(6);
  for (int n : {0, 1}) {
    const std::vector<uint32_t>& blocks = a.aSockets[n].vBadBlocks;
    // Drawn blocks come on top of the listed ones: socket 1 has 2 + 40 = 42, socket 2 only its 40.
    EXPECT_EQ(blocks.size(), n == 0 ? 42u : 40u);
    // A set drops duplicates, so equal sizes mean that no block occurs twice, be it among the
    // drawn ones or between drawn and listed.
    EXPECT_EQ(std::set<uint32_t>(blocks.begin(), blocks.end()).size(), blocks.size());
    for (uint32_t b : blocks) EXPECT_LE(b, 4095u);
    // The same seed has to give the same blocks, or a run could not be repeated from its job file;
    // another seed has to give others.
    EXPECT_EQ(blocks, again.aSockets[n].vBadBlocks);
    EXPECT_NE(blocks, other.aSockets[n].vBadBlocks);
  }
  // The listed blocks stay, block 0 only when listed.
  EXPECT_EQ(a.aSockets[0].vBadBlocks.front(), 0u);
  // The list is ascending, so a first entry other than 0 means that block 0 is nowhere in it.
  EXPECT_NE(a.aSockets[1].vBadBlocks.front(), 0u);
  EXPECT_TRUE(std::count(a.aSockets[0].vBadBlocks.begin(), a.aSockets[0].vBadBlocks.end(), 7u));
  EXPECT_NE(a.aSockets[0].vBadBlocks, a.aSockets[1].vBadBlocks);
  // The job does not mention socket 3, so nothing is drawn for it.
  EXPECT_TRUE(a.aSockets[2].vBadBlocks.empty());

  // Every block but 0 drawn: exactly 1 to 4095.
  const JobSpec all = JobFileParser::ParseText(Job(R"("sockets": {"1": {"random_bad_blocks": 4095}})"), "all.json");
  // Blocks are distinct, ascending and at most 4095, so a list of 4095 entries that starts at 1
  // can only be 1 to 4095.
  ASSERT_EQ(all.aSockets[0].vBadBlocks.size(), 4095u);
  EXPECT_EQ(all.aSockets[0].vBadBlocks.front(), 1u);
}

TEST(JobFile, ImageFilesAreRelativeToTheJobAndHoldWholeRawPages) {
  const testjob::TempDir dir;
  dir.FileWrite("img/two-pages.bin", std::string(2 * 2112, 'A'));
  // One byte more than a page, so the size is no multiple of 2112.
  dir.FileWrite("img/ragged.bin", std::string(2112 + 1, 'A'));
  dir.FileWrite("otp.bin", std::string(3 * 2112, 'O'));
  // One page more than the 30 that the OTP area holds.
  dir.FileWrite("otp-large.bin", std::string(31 * 2112, 'O'));
  // Only the folder of this path is used, to find the image files; job.json itself is never
  // written.
  const std::string job = dir.Path() + "/job.json";

  const JobSpec spec = JobFileParser::ParseText(
      R"({"image": {"file": "img/two-pages.bin", "otp": "otp.bin"}, "operations": ["id check"]})", job);
  EXPECT_EQ(spec.sImageFile, dir.Path() + "/img/two-pages.bin");
  EXPECT_EQ(spec.qwImageBytes, 2u * 2112);
  EXPECT_EQ(spec.ImageBlocksGet(), 1u);  // a partial block counts
  EXPECT_EQ(spec.dwOtpPages, 3u);
  // The default program range: the image's blocks and the OTP pages given.
  EXPECT_EQ(spec.vProgramUnits, (std::vector<uint32_t>{0, 4096, 4097, 4098}));

  // The members of the image object without its braces, then the field and a part of the problem
  // expected in the refusal.
  struct Case {
    const char* image;
    const char* field;
    const char* problem;
  };
  // The path "img" exists, but it is the folder that FileWrite made for the images. In the two OTP
  // cases the main image is a good one, which leaves the OTP file as the only cause of the
  // refusal.
  const Case cases[] = {
      {R"("file": "img/ragged.bin")", "image.file", "not whole raw pages"},
      {R"("file": "img")", "image.file", "is not a file"},
      {R"("file": "img/two-pages.bin", "otp": "otp-large.bin")", "image.otp", "at most 30"},
      {R"("file": "img/two-pages.bin", "otp": "none.bin")", "image.otp", "cannot open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    try {
      JobFileParser::ParseText(std::string(R"({"image": {)") + c.image + R"(}, "operations": ["id check"]})", job);
      // ADD_FAILURE notes the failure and lets the loop go on, so one case accepted by mistake
      // does not hide the results of those after it.
      ADD_FAILURE() << "accepted";
    } catch (const JobFileError& e) {
      EXPECT_EQ(e.Field(), c.field);
      EXPECT_NE(e.Problem().find(c.problem), std::string::npos) << e.Problem();
    }
  }
}

TEST(JobFile, ImagePartsLieAtTheirBlocksApartFromTheImageAndJoinTheDefaultRange) {
  const testjob::TempDir dir;
  dir.FileWrite("page.bin", std::string(2112, 'P'));
  // 65 pages are one block and one page, so this part reaches into a second block.
  dir.FileWrite("block-and-page.bin", std::string(65 * 2112, 'B'));
  dir.FileWrite("ragged.bin", std::string(100, 'R'));
  const std::string job = dir.Path() + "/job.json";
  // The parts are listed with the higher block first, and one block number is hex text, so both
  // the sorting and the reading of numbers are put to use.
  const JobSpec spec = JobFileParser::ParseText(R"({
    "image": {"pattern": {"blocks": 2},
              "parts": [{"block": 4094, "file": "block-and-page.bin"}, {"block": "0x10", "file": "page.bin"}]},
    "operations": ["id check"]})",
                                                job);
  ASSERT_EQ(spec.vImageParts.size(), 2u);  // by block
  EXPECT_EQ(spec.vImageParts[0].dwBlock, 16u);
  EXPECT_EQ(spec.vImageParts[0].sFile, dir.Path() + "/page.bin");
  EXPECT_EQ(spec.vImageParts[0].qwBytes, 2112u);
  EXPECT_EQ(spec.vImageParts[1].dwBlock, 4094u);
  EXPECT_EQ(spec.vImageParts[1].qwBytes, 65u * 2112);
  // This counts the blocks of the pattern alone, without those of the parts.
  EXPECT_EQ(spec.ImageBlocksGet(), 2u);
  // The image size reaches the end of the last part's data.
  EXPECT_EQ(spec.ImageSizeGet(), 4095u * 64 * 2112 + 2112);
  // The default range: the blocks that hold data, not the erased ones between.
  EXPECT_EQ(spec.vProgramUnits, (std::vector<uint32_t>{0, 1, 16, 4094, 4095}));

  // The text in parts goes into the job as it stands, so a case can also give something that is
  // not a list.
  struct Case {
    const char* parts;
    const char* field;
    const char* problem;
  };
  // The pattern fills blocks 0 and 1, so a part at block 1 collides with it. The 65 pages from
  // block 8 on run into block 9, and the error names the second part by its place in the job. From
  // block 4095 on there is room for one block only, 64 pages, which is one too few for the 65.
  const Case cases[] = {
      {R"([{"block": 1, "file": "page.bin"}])", "image.parts[0]", "blocks 1-1 overlap blocks 0-1 of the image"},
      {R"([{"block": 8, "file": "block-and-page.bin"}, {"block": 9, "file": "page.bin"}])", "image.parts[1]",
       "of another part"},
      {R"([{"block": 4095, "file": "block-and-page.bin"}])", "image.parts[0].file", "at most 64"},
      {R"([{"block": 4096, "file": "page.bin"}])", "image.parts[0].block", "0 to 4095"},
      {R"([{"file": "page.bin"}])", "image.parts[0].block", "missing"},
      {R"([{"block": 5}])", "image.parts[0].file", "missing"},
      {R"([{"block": 5, "file": "ragged.bin"}])", "image.parts[0].file", "not whole raw pages"},
      {R"([{"block": 5, "file": "page.bin", "at": 1}])", "image.parts[0].at", "unknown key"},
      {R"({"block": 5})", "image.parts", "must be a list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts);
    try {
      JobFileParser::ParseText(
          std::string(R"({"image": {"pattern": {"blocks": 2}, "parts": )") + c.parts +
              R"(}, "operations": ["id check"]})",
          job);
      ADD_FAILURE() << "accepted";
    } catch (const JobFileError& e) {
      EXPECT_EQ(e.Field(), c.field);
      EXPECT_NE(e.Problem().find(c.problem), std::string::npos) << e.Problem();
    }
  }
}

// Parse opens the job file itself, so this refusal comes before there is any text to examine, and
// it carries the path just as the caller gave it.
TEST(JobFile, AJobFileThatCannotBeReadIsNamed) {
  try {
    JobFileParser::Parse("/no/such/job.json");
    FAIL();
  } catch (const JobFileError& e) {
    EXPECT_EQ(e.File(), "/no/such/job.json");
    EXPECT_NE(e.Problem().find("cannot open"), std::string::npos);
  }
}

}  // namespace
