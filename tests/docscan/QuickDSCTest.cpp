// Tests of QuickDSC over small files written here: the binary header and Ctrl-D start, header
// values and their deferral to the trailer, the code-page rules of texts, custom colours and
// their merging, plate files, skipped data and resources, the setup, pages, the tail mode of
// large EPS files, previews, ICC profiles, the measurement chart and the separation rescan.
#include "zrutil/docscan/QuickDSC.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ScratchDir.h"
#include "zrutil/platform/os/FileSystem.h"

// Declared so that posix_spawnp can pass the test's environment on to the spawned process.
extern char** environ;

using zr::platform::FileSystem;

namespace {

// Lets Info release a record through QuickDSCFree, so every returned record is freed by the
// library's own routine.
struct InfoDeleter {
  void operator()(DSCInfo* info) const { QuickDSCFree(info); }
};
using Info = std::unique_ptr<DSCInfo, InfoDeleter>;

// Turns a null text field into "<null>", so a missing field fails an equality check visibly
// instead of being read through a null pointer.
std::string str(const char* s) {
  return s ? std::string(s) : std::string("<null>");
}

// A flattened DSCColor: its first count values are copied out of the record so that whole lists
// can be compared with ==.
struct Color {
  std::string name;
  int count;
  std::vector<double> values;
  bool operator==(const Color&) const = default;
};

// Walks customColors in list order, so comparisons also check the order in which colours were
// recorded.
std::vector<Color> colors(const DSCInfo& info) {
  std::vector<Color> out;
  for (const DSCColor* c = info.customColors; c; c = c->next) {
    out.push_back(
        {str(c->name), c->valueCount, std::vector<double>(c->values, c->values + c->valueCount)});
  }
  return out;
}

// Collects labels in list order; a page without a label shows as "<null>".
std::vector<std::string> pageLabels(const DSCInfo& info) {
  std::vector<std::string> out;
  for (const DSCPage* p = info.pages; p; p = p->next) out.push_back(str(p->label));
  return out;
}

class QuickDSCTest : public ::testing::Test {
 protected:
  // Each call writes over the same file name unless another one is given.
  std::string write(const std::string& bytes, const std::string& name = "job.ps") {
    const std::string path = scratch_.at(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Files shorter than 128 bytes are refused, so short fixtures get a padding line.
  Info scan(std::string bytes) {
    // The newline is added first so that the spaces form a line of their own instead of
    // lengthening the last line of the fixture.
    if (bytes.size() < 128) bytes += "\n" + std::string(128, ' ') + "\n";
    const std::string path = write(bytes);
    return Info(QuickDSC(AFilePath(FileSystem::fromNative(path).c_str())));
  }
  ScratchDir scratch_;
};

// Each refusal returns null and leaves a reason that QuickDSCLastFailure reports for the calling
// thread.
TEST_F(QuickDSCTest, RefusesWhatIsNotADscFileAndSaysWhy) {
  const std::string padding(200, ' ');
  const struct {
    std::string bytes;
    QuickDSCFailure why;
  } cases[] = {
      {"%!PS-Adobe-3.0\n", QuickDSCFailure::tooShort},             // under 128 bytes (not padded)
      {"%%Title: x\n" + padding, QuickDSCFailure::notPostScript},  // first comment not "%!"
      {" %!PS-Adobe-3.0\n%%EOF\n" + padding, QuickDSCFailure::notPostScript},  // not at 0
      {"no comment at all\n" + padding, QuickDSCFailure::notPostScript},
  };
  // Wraps the path as UTF-16, the form that AFilePath is given throughout these tests.
  auto quick = [](const std::string& path) {
    return QuickDSC(AFilePath(FileSystem::fromNative(path).c_str()));
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quick(write(c.bytes)), nullptr) << c.bytes;
    EXPECT_EQ(QuickDSCLastFailure(), c.why) << c.bytes;
  }
  EXPECT_EQ(quick(scratch_.at("missing.ps")), nullptr);
  EXPECT_EQ(QuickDSCLastFailure(), QuickDSCFailure::missing);
  EXPECT_STREQ(QuickDSCFailureText(QuickDSCFailure::missing), "no such file");
  // A folder opens as a path but cannot be read as a file, so it fails as unreadable rather than
  // as missing.
  EXPECT_EQ(quick(scratch_.path()), nullptr);  // a folder
  EXPECT_EQ(QuickDSCLastFailure(), QuickDSCFailure::unreadable);
  const std::string fifo = scratch_.at("pipe.ps");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO gives no positioned reads, so it also counts as unreadable.
  EXPECT_EQ(quick(fifo), nullptr);  // cannot be read at any position
  EXPECT_EQ(QuickDSCLastFailure(), QuickDSCFailure::unreadable);

  // A success clears it, and the reason belongs to the thread that called.
  DSCInfo* info = quick(write("%!PS-Adobe-3.0\n%%Pages: 1\n%%EOF\n" + padding));
  ASSERT_NE(info, nullptr);
  // The successful scan clears the failure left by the FIFO.
  EXPECT_EQ(QuickDSCLastFailure(), QuickDSCFailure::none);
  QuickDSCFree(info);
  // The failure in the other thread must not show up here: the reason stays none in this thread.
  std::thread([&] { EXPECT_EQ(quick(scratch_.at("other.ps")), nullptr); }).join();
  EXPECT_EQ(QuickDSCLastFailure(), QuickDSCFailure::none);
  // A null record is accepted and nothing is freed.
  QuickDSCFree(nullptr);
}

// A file with a binary header before its PostScript: offsets and lengths are taken from the
// header, and the PostScript section is scanned on its own.
TEST_F(QuickDSCTest, DosEpsHeaderWithTiffPreview) {
  std::string ps =
      "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 20\n%%EndComments\n"
      "%%BeginSetup\n%%EndSetup\n";
  // Lengthens the section so the file passes the 128-byte minimum without the fixture's own
  // padding, which would be appended after the preview.
  ps += std::string(100, ' ') + "\n%%Trailer\n%%EOF\n";
  // As the expectations below show, the second word gives psOffset 30, the third the section
  // length, and the sixth and seventh previewOffset 500 and previewLength 64; seven words fill 28
  // bytes, and the 30-byte header is padded with zeros.
  const uint32_t words[] = {0xC6D3D0C5u, 30, static_cast<uint32_t>(ps.size()), 0, 0, 500, 64};
  std::string bytes(30, '\0');
  std::memcpy(bytes.data(), words, sizeof words);
  // Fills the file with 'T' up to 600 bytes, so the range 500 to 564 given by the header lies
  // inside it.
  bytes += ps + std::string(600 - 30 - ps.size(), 'T');
  Info info = scan(bytes);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->psOffset, 30);
  EXPECT_EQ(info->psLength, static_cast<int64_t>(ps.size()));
  EXPECT_EQ(info->isEPSF, 1);
  EXPECT_EQ(info->previewType, 1);
  EXPECT_EQ(info->previewOffset, 500);
  EXPECT_EQ(info->previewLength, 64);
  EXPECT_EQ(info->boundingBox[3], 20);
  // Found with ps.find, not counted from the file start: the trailer offset counts from the start
  // of the PostScript section, 30 bytes in.
  EXPECT_EQ(info->trailerOffset, static_cast<int64_t>(ps.find("%%Trailer")));
}

TEST_F(QuickDSCTest, CtrlDStartsTheSectionAtOne) {
  const std::string bytes =
      "\x04%!PS-Adobe-3.0\n%%Pages: 2\n%%EndComments\n" + std::string(150, ' ') + "\n%%Trailer\n";
  Info info = scan(bytes);
  ASSERT_TRUE(info);
  // The Ctrl-D byte is passed over, so the section starts at 1 and its length is the file size
  // minus 1.
  EXPECT_EQ(info->psOffset, 1);
  EXPECT_EQ(info->psLength, static_cast<int64_t>(bytes.size()) - 1);
  EXPECT_EQ(info->pageCount, 2);
  EXPECT_EQ(info->isEPSF, 0);
}

// Values marked "(atend)" in the header are taken from the trailer; a high-resolution box and an
// imageable area fill the box in their own ways.
TEST_F(QuickDSCTest, DeferredValuesAndTheHighResolutionBox) {
  struct Row {
    const char* header;
    const char* trailer;
    double box[4];
    int pages;
  };
  const Row rows[] = {
      // A high-resolution box ends the deferral: the trailer's box is not taken.
      {"%%BoundingBox: (atend)\n%%HiResBoundingBox: 0.5 0.5 10.5 20.5\n",
       "%%BoundingBox: 1 2 3 4\n",
       {0.5, 0.5, 10.5, 20.5},
       0},
      {"%%BoundingBox: (atend)\n", "%%BoundingBox: 1 2 3 4\n", {1, 2, 3, 4}, 0},
      {"%%Pages: (atend)\n%%BoundingBox: 5 6 7 8\n", "%%Pages: 7\n", {5, 6, 7, 8}, 7},
      // Later box lines are ignored once a high-resolution box is known.
      {"%%HiResBoundingBox: 1 1 2 2\n%%BoundingBox: 0 0 3 3\n%ADO_ImageableArea: 0 0 9 9\n",
       "",
       {1, 1, 2, 2},
       0},
      {"%ADO_ImageableArea: 1 2 10 20\n", "", {0, 0, 11, 22}, 0},
      // An incomplete box leaves the box as it was.
      {"%%BoundingBox: 1 2 3\n", "", {0, 0, 0, 0}, 0},
  };
  for (const Row& r : rows) {
    // Every row ends with a trailer, so deferred values can be read from it; rows with no trailer
    // values add nothing after the "%%Trailer" line.
    const std::string bytes = std::string("%!PS-Adobe-3.0\n") + r.header +
                              "%%EndComments\n%%BeginSetup\n%%EndSetup\n%%Page: 1 1\n"
                              "%%Trailer\n" +
                              r.trailer + "%%EOF\n";
    Info info = scan(bytes);
    ASSERT_TRUE(info) << r.header;
    EXPECT_EQ(std::vector<double>(info->boundingBox, info->boundingBox + 4),
              std::vector<double>(r.box, r.box + 4))
        << r.header;
    // The page count stays 0 unless some line gives one; only the third row has one, taken from
    // its trailer.
    EXPECT_EQ(info->pageCount, r.pages) << r.header;
  }
}

TEST_F(QuickDSCTest, TitleIsUtf8AndOtherTextsAnsi) {
  // \351 is e-acute in Windows-1252, the default ANSI code page.
  Info plain = scan(
      "%!PS-Adobe-3.0\n%%Title: (Caf\\351 \\(1\\))\n%%Creator: (Caf\\351)\n"
      "%%For: <4A6F65>\n%%EndComments\n");
  ASSERT_TRUE(plain);
  // Without an encoding line the title is turned into UTF-8, so \351 becomes the two bytes C3 A9,
  // and escaped parentheses become plain ones, while the creator keeps the single byte E9.
  EXPECT_EQ(str(plain->title), "Caf\xC3\xA9 (1)");
  EXPECT_EQ(str(plain->creator), "Caf\xE9");
  // A hex string is decoded byte by byte: 4A 6F 65 is "Joe".
  EXPECT_EQ(str(plain->forWhom), "Joe");
  EXPECT_EQ(plain->utf8, 0);

  // With the UTF-8 encoding line the title stays UTF-8, texts other than the title are converted
  // from UTF-8 to the ANSI code page, and a text that is not valid UTF-8 is kept as it is.
  Info utf8 = scan(
      "%!PS-Adobe-3.0\n%ADO_DSC_Encoding: UTF8\n%%Title: (Caf\\303\\251)\n"
      "%%Creator: Caf\xC3\xA9\n%%For: Bad \xE9 byte\n%%EndComments\n");
  ASSERT_TRUE(utf8);
  EXPECT_EQ(utf8->utf8, 1);
  EXPECT_EQ(str(utf8->title), "Caf\xC3\xA9");
  EXPECT_EQ(str(utf8->creator), "Caf\xE9");
  EXPECT_EQ(str(utf8->forWhom), "Bad \xE9 byte");  // not UTF-8: kept as it is
}

TEST_F(QuickDSCTest, CustomColorsInAllFormsAndTheirMerging) {
  Info info = scan(
      "%!PS-Adobe-3.0\n"
      "%%DocumentCustomColors: (Gold)\n"
      "%%+ (Silver)\n"
      "%%CMYKCustomColor: 0.1 0.2 0.3 0.4 (Spot A)\n"
      "%%+ 0 0 0 1 (Spot B)\n"
      "%%CMYKCustomColor: 0 0.5 1 0 (Gold)\n"
      "%%CMYKCustomColor: 1 1 1 1 Plain Name \n"
      "%%RGBCustomColor: 1 0 0.5 (Rose)\n"
      "%%RGBCustomColor: 1 0 0 NoParen\n"
      "%%DocumentCustomColors: (Spot A)\n"
      "%%CMYKCustomColor: 0 0 0 0 (Spot A)\n"
      "%%EndComments\n");
  ASSERT_TRUE(info);
  // Names stay in the order they first appear: Gold and Silver come from the first colour list,
  // with Gold's values filled in later by its CMYK line; continuation lines add Spot B, trailing
  // blanks are cut from "Plain Name", and the RGB line without parentheses adds nothing.
  const std::vector<Color> expected = {
      {"Gold", 4, {0, 0.5, 1, 0}},         {"Silver", 0, {}},
      {"Spot A", 4, {0.1, 0.2, 0.3, 0.4}}, {"Spot B", 4, {0, 0, 0, 1}},
      {"Plain Name", 4, {1, 1, 1, 1}},     {"Rose", 3, {1, 0, 0.5}},
  };
  // Spot A keeps the values it got first: neither the second list naming it nor the later 0 0 0 0
  // line adds a second entry or changes its values.
  EXPECT_EQ(colors(*info), expected);
}

// A colour line deferred with "(atend)" is read from the trailer.
TEST_F(QuickDSCTest, DeferredColorsAreCollectedAfterTheTrailer) {
  Info info = scan(
      "%!PS-Adobe-3.0\n%%CMYKCustomColor: (atend)\n%%EndComments\n%%BeginSetup\n%%EndSetup\n"
      "%%Page: 1 1\n%%Trailer\n%%CMYKCustomColor: 0 1 0 0 (Late)\n%%EOF\n");
  ASSERT_TRUE(info);
  EXPECT_EQ(colors(*info), (std::vector<Color>{{"Late", 4, {0, 1, 0, 0}}}));
}

TEST_F(QuickDSCTest, PlateFilesWithOffsetsAndWithFileNames) {
  Info info = scan(
      "%!PS-Adobe-3.0\n"
      "%%PlateFile: (Cyan) EPS #1200 3400\n"
      "%%PlateFile: (Spot \\(1\\)) EPS Local job.C.eps\n"
      "%%PlateFile: (Black) EPS #12\n"   // the length is missing: no entry
      "%%PlateFile: Magenta EPS #1 2\n"  // no name in parentheses: no entry
      "%%EndComments\n");
  ASSERT_TRUE(info);
  // Only two of the four lines make entries: "#offset length" fills both numbers, and a file name
  // gives offset 0 and length -1 with the name kept.
  const DSCPlateFile* a = info->plateFiles;
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(str(a->name), "Cyan");
  EXPECT_EQ(a->offset, 1200);
  EXPECT_EQ(a->length, 3400);
  EXPECT_EQ(a->fileName, nullptr);
  const DSCPlateFile* b = a->next;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(str(b->name), "Spot (1)");
  EXPECT_EQ(b->offset, 0);
  EXPECT_EQ(b->length, -1);
  EXPECT_EQ(str(b->fileName), "job.C.eps");
  EXPECT_EQ(b->next, nullptr);
}

TEST_F(QuickDSCTest, BinaryDataAndResourcesAreSkipped) {
  // Its own lines would add a page and a plate colour if the scanner read them; BeginData with the
  // exact byte count makes it skip them.
  const std::string data = "\n%%Page: hidden 1\n\r%%PlateColor: X\n";
  // Hex data, a negative count, a resource, an MSEPS span and a 17-byte BeginBinary each get a
  // line for whether they hide a page; the BeginBinary count is exactly the length of its hidden
  // page line with its newline.
  const std::string bytes =
      "%!PS-Adobe-3.0\n%%EndComments\n%%BeginSetup\n%%EndSetup\n%%Page: 1 1\n"
      "%%BeginData: " +
      std::to_string(data.size()) + " Binary Bytes\n" + data +
      "\n%%EndData\n"
      "%%BeginData: 1 Hex Lines\n%%Page: 2 2\n%%EndData\n"  // hex data is not skipped
      "%%BeginResource: font X\n%%Page: hidden 2\n%%EndResource\n"
      "%MSEPS Preamble 1\n%%Page: hidden 3\n%MSEPS Trailer\n"
      "%%BeginBinary: 17\n%%Page: hidden 4\n\n%%EndBinary\n"
      "%%BeginData: -200 Binary\n"  // a negative count skips nothing
      "%%Page: 3 3\n%%Trailer\n";
  Info info = scan(bytes);
  ASSERT_TRUE(info);
  EXPECT_EQ(pageLabels(*info), (std::vector<std::string>{"1 1", "2 2", "3 3"}));
  // The plate colour inside the skipped data is never seen, so page 1 has none.
  EXPECT_EQ(info->pages->plateColor, nullptr);
}

// A byte count past the end of the file ends the scan, so page 2 and the trailer are never
// reached.
TEST_F(QuickDSCTest, DataCountBeyondTheEndOfTheFileEndsTheScan) {
  Info info = scan(
      "%!PS-Adobe-3.0\n%%Pages: (atend)\n%%EndComments\n%%BeginSetup\n%%EndSetup\n"
      "%%Page: 1 1\n%%BeginData: 99999999999999999999999 Binary\n%%Page: 2 2\n"
      "%%Trailer\n%%Pages: 2\n");
  ASSERT_TRUE(info);
  EXPECT_EQ(pageLabels(*info), std::vector<std::string>{"1 1"});
  EXPECT_EQ(info->pageCount, 0);
  // No trailer was seen, so its offset stays 0 and the deferred page count is never filled in.
  EXPECT_EQ(info->trailerOffset, 0);
}

// Copies come from the NumCopies feature line, and driver parameters are kept in the list newest
// first, with each value trimmed at both ends.
TEST_F(QuickDSCTest, SetupCopiesAndDriverParameters) {
  Info info = scan(
      "%!PS-Adobe-3.0\n%%EndComments\n%%BeginProlog\n%%EndProlog\n%%BeginSetup\n"
      "%%BeginNonPPDFeature: NumCopies 3\n"
      "%%CRVN_DriverParam:   first \n"
      "%%+ more\n"
      "%%+ , end\n"
      "%%CRVN_DriverParam: second\n"
      "%%BeginFeature: x\n"
      "%%+ not appended\n"
      "%%CRVN_DriverParam:    \n"
      "%%EndSetup\n");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->numCopies, 3);
  std::vector<std::string> params;
  for (const DSCDriverParam* p = info->driverParams; p; p = p->next) params.push_back(p->text);
  // "%%+" lines are joined to the parameter they follow with no separator, unless a BeginFeature
  // line came between them; a parameter with nothing but blanks adds no entry.
  EXPECT_EQ(params, (std::vector<std::string>{"second", "firstmore, end"}));

  // The other form of the feature line, with its asterisk before NumCopies, also sets the copy
  // count.
  Info rbi = scan(
      "%!PS-Adobe-3.0\n%%EndComments\n%%BeginSetup\n"
      "%RBIBeginNonPPDFeature: *NumCopies 12\n%%EndSetup\n");
  ASSERT_TRUE(rbi);
  EXPECT_EQ(rbi->numCopies, 12);
}

// With no setup section, pages are looked for straight after the header, and the copy count stays
// -1.
TEST_F(QuickDSCTest, PostScriptWithoutSetupIsReadOnFromTheEndOfTheHeader) {
  Info info = scan(
      "%!PS-Adobe-3.0\n%%Pages: (atend)\n%%EndComments\n%%Page: 1 1\n"
      "%%Trailer\n%%Pages: 1\n%%EOF\n");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->numCopies, -1);
  EXPECT_EQ(pageLabels(*info), std::vector<std::string>{"1 1"});
  EXPECT_EQ(info->pageCount, 1);
  // Lines of 15, 17, 14 and 12 bytes come before "%%Trailer", which therefore starts at 58.
  EXPECT_EQ(info->trailerOffset, 58);
}

// A 4-page document as Ghostscript's ps2write writes it: no setup section, the page count in the
// header. Every page is listed at its "%%Page:" line and the trailer is found.
void expectPs2writeShape(const std::string& path) {
  const std::string bytes = readAll(path);
  Info info(QuickDSC(AFilePath(FileSystem::fromNative(path).c_str())));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->pageCount, 4);
  EXPECT_EQ(info->numCopies, -1);
  EXPECT_EQ(pageLabels(*info), (std::vector<std::string>{"1 1", "2 2", "3 3", "4 4"}));
  const size_t trailer = bytes.find("\n%%Trailer\n");
  ASSERT_NE(trailer, std::string::npos);
  EXPECT_EQ(info->trailerOffset, static_cast<int64_t>(trailer + 1));
  int n = 1;
  for (const DSCPage* p = info->pages; p; p = p->next, ++n) {
    const std::string line = "\n%%Page: " + std::to_string(n) + " " + std::to_string(n) + "\n";
    EXPECT_EQ(p->position, static_cast<int64_t>(bytes.find(line) + 1)) << "page " << n;
    const int64_t end = p->next ? p->next->position : info->trailerOffset;
    EXPECT_EQ(p->length, end - p->position) << "page " << n;
  }
}

TEST_F(QuickDSCTest, Ps2writeFixtureWithoutSetupListsItsPages) {
  // The same checks run on a file kept in the source tree, so they do not depend on an installed
  // interpreter.
  expectPs2writeShape(std::string(ZRUTIL_TEST_SOURCE_DIR) +
                      "/tests/docscan/data/ps2write-no-setup.ps");
}

TEST_F(QuickDSCTest, GhostscriptPs2writeOutputListsItsPages) {
  // Produces four pages of text so that the output has four "%%Page:" lines.
  const std::string source = write(
      "%!PS\n1 1 4 { /Helvetica findfont 24 scalefont setfont 72 720 moveto (Page) show "
      "showpage } for\n",
      "in.ps");
  const std::string out = scratch_.at("out.ps");
  std::vector<std::string> args = {
      "gs",  "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=ps2write", "-sOutputFile=" + out,
      source};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // A failed spawn or a missing interpreter skips the test instead of failing it.
  if (posix_spawnp(&pid, "gs", nullptr, nullptr, argv.data(), environ) != 0) {
    GTEST_SKIP() << "Ghostscript (gs) is not installed";
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Some implementations report an exec failure as the child exiting with status 127, so that
  // status also skips.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) GTEST_SKIP() << "gs could not be run";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "gs failed";
  expectPs2writeShape(out);
}

// Pages, trailers and setup lines inside an embedded document, including one nested in another,
// are not taken for the outer file's own; the plate colour inside a.eps is the one recorded for
// page one, and a page line inside a colour-space section is not counted.
TEST_F(QuickDSCTest, PagesPlateColorsAndEmbeddedDocuments) {
  const std::string bytes =
      "%!PS-Adobe-3.0\n%%EndComments\n%%BeginSetup\n%%EndSetup\n"
      "%%Page: (One) 1\n%%PlateColor: Cyan\n"
      "%%BeginDocument: a.eps\n%!PS-Adobe-3.0 EPSF-3.0\n%%Page: inner 1\n"
      "%%BeginDocument: b.eps\n%%Trailer\n%%EndDocument\n"
      "%%PlateColor: Magenta\n%%CMYKCustomColor: 0 0 1 0 (Inner)\n"
      "%%CMYKCustomColor: (atend)\n%%Trailer\n%%EndDocument\n"
      "%%Page: 2 2\n%%PlateColor: (Black)\n"
      "%%BeginSetColorSpace: x\n%%Page: hidden\n%%EndSetColorSpace\n"
      "%%Trailer\n%%EOF\n";
  Info info = scan(bytes);
  ASSERT_TRUE(info);
  EXPECT_EQ(pageLabels(*info), (std::vector<std::string>{"One", "2 2"}));
  const DSCPage* one = info->pages;
  const DSCPage* two = one->next;
  EXPECT_EQ(str(one->plateColor), "Magenta");
  // The parentheses around "Black" are removed.
  EXPECT_EQ(str(two->plateColor), "Black");
  // The last "%%Trailer": the two inside the embedded documents are not taken.
  const int64_t trailer = static_cast<int64_t>(bytes.rfind("%%Trailer"));
  EXPECT_EQ(info->trailerOffset, trailer);
  EXPECT_EQ(one->position, static_cast<int64_t>(bytes.find("%%Page: (One)")));
  EXPECT_EQ(one->length, two->position - one->position);
  EXPECT_EQ(two->length, trailer - two->position);
  // The first page's plate colour comes from inside the embedded document, and the second page has
  // its own, so every page has one.
  EXPECT_EQ(info->allPagesHavePlateColor, 1);
  EXPECT_EQ(info->hasSetColorSpace, 1);
  // A colour defined inside the embedded document is still collected, while its "(atend)" marker
  // defers nothing.
  EXPECT_EQ(colors(*info), (std::vector<Color>{{"Inner", 4, {0, 0, 1, 0}}}));
}

// Page-setup spans are recorded only when the header has the target-device line as well as the
// creator line, as the second scan without it shows.
TEST_F(QuickDSCTest, PageSetupOfKestrelvueIllustratorFiles) {
  const std::string body =
      "%%EndComments\n%%BeginSetup\n%%EndSetup\n%%Page: 1 1\n%%BeginPageSetup\n%%EndPageSetup\n"
      "%%Page: 2 2\n%%BeginPageSetup\n%%Page: 3 3\n%%Trailer\n";
  const std::string marked =
      "%!PS-Adobe-3.0\n%%Creator: Adobe Illustrator(R) 24.0\n%%TargetDevice: (Kestrelvue 2)\n" +
      body;
  Info info = scan(marked);
  ASSERT_TRUE(info);
  ASSERT_EQ(pageLabels(*info), (std::vector<std::string>{"1 1", "2 2", "3 3"}));
  EXPECT_EQ(info->pages->pageSetupStart, static_cast<int64_t>(marked.find("%%BeginPageSetup")));
  EXPECT_EQ(info->pages->pageSetupEnd, static_cast<int64_t>(marked.find("%%EndPageSetup")));
  // The second page has a begin line but no end line, so its start is set and its end stays 0.
  EXPECT_EQ(info->pages->next->pageSetupStart,
            static_cast<int64_t>(marked.rfind("%%BeginPageSetup")));
  EXPECT_EQ(info->pages->next->pageSetupEnd, 0);
  // No page has a plate colour, so the flag stays 0.
  EXPECT_EQ(info->allPagesHavePlateColor, 0);

  Info plain = scan("%!PS-Adobe-3.0\n%%Creator: Adobe Illustrator(R) 24.0\n" + body);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->pages->pageSetupStart, 0);
}

// An EPS file of 1 MiB or more is read only at its head and its trailer, unless its creator is one
// of the two listed; the deferred trailer values are found in every row.
TEST_F(QuickDSCTest, LargeEpsIsReadAtHeadAndTailUnlessTheCreatorNeedsTheBody) {
  struct Row {
    const char* creator;
    bool bodyScanned;
  };
  const Row rows[] = {
      {"Adobe Photoshop 25", true}, {"KXi Design Application 9", true}, {"Other Tool", false}};
  for (const Row& r : rows) {
    std::string bytes = std::string("%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: ") + r.creator +
                        "\n%%BoundingBox: (atend)\n%%Pages: (atend)\n%%EndComments\n"
                        "%%BeginSetup\n%%EndSetup\n";
    const std::string filler = "0 0 moveto 100 100 lineto stroke\n";
    // Adds pages of 300 filler lines each until the file reaches at least 1 MiB.
    for (int page = 1; bytes.size() < (1 << 20); ++page) {
      bytes += "%%Page: " + std::to_string(page) + " " + std::to_string(page) + "\n";
      for (int i = 0; i < 300; ++i) bytes += filler;
    }
    // Taken before the trailer is appended; the section starts at byte 0, so this is also its
    // offset within the section.
    const size_t trailer = bytes.size();
    bytes += "%%Trailer\n%%BoundingBox: 0 0 612 792\n%%Pages: 3\n%%EOF\n";
    Info info = scan(bytes);
    ASSERT_TRUE(info) << r.creator;
    EXPECT_EQ(info->pages != nullptr, r.bodyScanned) << r.creator;
    EXPECT_EQ(info->trailerOffset, static_cast<int64_t>(trailer)) << r.creator;
    EXPECT_EQ(info->boundingBox[3], 792) << r.creator;
    EXPECT_EQ(info->pageCount, 3) << r.creator;
  }
}

// Two validation marker lines give validationFile 2; the preview starts at its begin line and ends
// just before the newline in front of "%%EndPreview".
TEST_F(QuickDSCTest, EpsiPreviewAndValidationMarker) {
  const std::string bytes =
      "%!PS-Adobe-3.0 EPSF-3.0\n%%KXi Output Validation Target File\n"
      "%%KXi Output Validation Master File\n%%EndComments\n"
      "%%BeginPreview: 8 2 1 2\n% FF00\n% 00FF\n%%EndPreview\n%%BeginSetup\n%%EndSetup\n";
  Info info = scan(bytes);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->validationFile, 2);
  EXPECT_EQ(info->previewType, 3);
  const size_t begin = bytes.find("%%BeginPreview");
  EXPECT_EQ(info->previewOffset, static_cast<int64_t>(begin));
  EXPECT_EQ(info->previewLength, static_cast<int64_t>(bytes.find("\n%%EndPreview") - begin));
}

// Only the first profile is kept, the later "second" one being ignored. In hex the digit left over
// on its own is dropped; in the ASCII85 row "~>" ends the data, the line after it is not read, and
// nine bytes are kept even though the header declares twelve.
TEST_F(QuickDSCTest, IccProfilesInHexAndAscii85) {
  struct Row {
    const char* profile;
    std::string expected;
  };
  const Row rows[] = {
      {"%%BeginICCProfile: (sRGB \\) x) -1 Hex\n% 00 01 0a\n% FF7\n%%EndICCProfile\n",
       std::string("\x00\x01\x0A\xFF", 4)},
      // "9jqo^" is "Man ", "z" four zero bytes, "/c" the final partial group "."
      {"%%BeginICCProfile: <73524742> 12 ASCII\n% 9jqo^z\n% /c~>\n% 9jqo^\n%%EndICCProfile\n",
       std::string("Man \0\0\0\0.", 9)},
  };
  for (const Row& r : rows) {
    Info info = scan(std::string("%!PS-Adobe-3.0\n%%EndComments\n%%BeginSetup\n%%EndSetup\n") +
                     r.profile + "%%BeginICCProfile: second Hex\n% 4142\n%%EndICCProfile\n");
    ASSERT_TRUE(info);
    ASSERT_NE(info->iccProfile, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info->iccProfile), info->iccProfileLength),
              r.expected);
  }
}

// 2000 lines of eight bytes give a 16000-byte profile, enough to outgrow whatever size the first
// buffer has.
TEST_F(QuickDSCTest, IccProfileLargerThanItsFirstBufferGrows) {
  std::string bytes =
      "%!PS-Adobe-3.0\n%%EndComments\n%%BeginSetup\n%%EndSetup\n"
      "%%BeginICCProfile: big Hex\n";
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    bytes += "% 0123456789ABCDEF\n";
    expected += std::string("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8);
  }
  Info info = scan(bytes);  // the profile never ends: the end of the file closes it
  ASSERT_TRUE(info);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(info->iccProfile), info->iccProfileLength),
            expected);
}

// A chart is kept only if every patch line is valid: a "%%" line, after the count, at most as many
// lines as the count, at most 50 numbers each, and as many lines as the count.
TEST_F(QuickDSCTest, MeasurementChart) {
  const std::string head =
      "%!PS-Adobe-3.0\n%%KXi DCS Chart\n%%ChartType: Sprint\n"
      "%%ColorMode: CMYKOG\n%%PageTitle: Chart 1\n%%PageWidth: 8.5\n"
      "%%GapHeight: 0.25\n%%Top: 1.5\n%%First Patch: 3\n";
  struct Row {
    std::string rows;
    bool kept;
  };
  // The numbers 0 to 49 separated by spaces: 50 values, the most a patch line may hold.
  const std::string fifty = [] {
    std::string s;
    for (int i = 0; i < 50; ++i) s += (i ? " " : "") + std::to_string(i);
    return s;
  }();
  const Row rows[] = {
      {"%%Patch Count: 2\n%%Patch: 1 2.5 3\n%%Other: x\n%%Patch: " + fifty + "\n", true},
      {"%%Patch Count: 2\n%%Patch: 1\n%%Patch: 2\n%%Patch: 3\n", false},  // beyond the count
      {"%%Patch Count: 1\n%%Patch: " + fifty + " 50\n", false},           // 51 numbers
      {"%%Patch: 1\n%%Patch Count: 1\n", false},                          // row before count
      {"%%Patch Count: 1\n%%Patch: 1 x\n", false},                        // not a number
      {"%%Patch Count: 1\n%Patch: 1\n", false},                           // not "%%"
      {"%%Patch Count: 2000000000\n%%Patch: 1\n", false},  // more rows than the file holds
      {"%%Patch Count: 1\n", false},
  };
  for (const Row& r : rows) {
    Info info = scan(head + r.rows + "%%End Chart\n%%EndComments\n");
    ASSERT_TRUE(info) << r.rows;
    ASSERT_EQ(info->chart != nullptr, r.kept) << r.rows;
    if (!r.kept) continue;
    const DSCChart& c = *info->chart;
    EXPECT_EQ(c.chartType, 1);
    EXPECT_EQ(c.colorMode, 2);
    EXPECT_EQ(str(c.pageTitle), "Chart 1");
    EXPECT_FLOAT_EQ(c.pageWidth, 8.5f);
    EXPECT_FLOAT_EQ(c.gapHeight, 0.25f);
    EXPECT_FLOAT_EQ(c.top, 1.5f);
    EXPECT_EQ(c.marginsGiven, 1);
    EXPECT_EQ(c.firstPatch, 3);
    // patches holds 50 slots per row: patches[1] is the second value of row 0, patches[3] is an
    // unfilled slot left at 0, and patches[99] is the last value of row 1.
    ASSERT_EQ(c.patchCount, 2);
    EXPECT_FLOAT_EQ(c.patches[1], 2.5f);
    EXPECT_FLOAT_EQ(c.patches[3], 0.0f);
    EXPECT_FLOAT_EQ(c.patches[50 + 49], 49.0f);
  }
}

// A chart deferred with "(atend)" is read where it appears, before the trailer, and the trailer
// still gives the page count; no page list is expected here.
TEST_F(QuickDSCTest, DeferredChartIsReadBeforeTheTrailer) {
  Info info = scan(
      "%!PS-Adobe-3.0\n%%KXi DCS Chart: (atend)\n%%Pages: (atend)\n%%EndComments\n"
      "%%BeginSetup\n%%EndSetup\n%%Page: 1 1\n"
      "%%KXi DCS Chart\n%%ChartType: Eye One\n%%ColorMode: CMY\n%%Patch Count: 0\n%%End Chart\n"
      "%%Trailer\n%%Pages: 4\n");
  ASSERT_TRUE(info);
  ASSERT_NE(info->chart, nullptr);
  EXPECT_EQ(info->chart->colorMode, 1);
  EXPECT_EQ(info->pageCount, 4);
  EXPECT_EQ(info->pages, nullptr);
}

// Files with this creator line are rescanned in 65,536-byte chunks for separation colour spaces; a
// colour whose definition crosses a chunk boundary is still found.
TEST_F(QuickDSCTest, SeparationColorsOfSignLabFiles) {
  std::string bytes = "%!PS-Adobe-3.0\n%%Creator: SignLab 10\n%%EndComments\n";
  bytes += "[/Separation\r\n(Gold Foil)/DeviceCMYK {0 0.2 0.8 0.1} exec ] setcolorspace\n";
  // Put one colour across the first 65,536-byte chunk boundary.
  bytes.append(65536 - 20 - bytes.size(), ' ');
  bytes += "[/Separation\r\n(Red)/DeviceRGB {1 0 0} exec ] setcolorspace pad pad pad\n";
  bytes += "[/Separation\r\n(Gold Foil)/DeviceRGB {1 1 0} exec ] setcolorspace pad pad pad\n";
  bytes += "[/Separation\r\n(Short)/DeviceRGB {1 1 0}";  // fewer than 40 bytes after ')'
  Info info = scan(bytes);
  ASSERT_TRUE(info);
  // The second "Gold Foil" does not replace the first, and "Short" is not kept, having fewer than
  // 40 bytes after its ')'.
  const std::vector<Color> expected = {{"Gold Foil", 4, {0, 0.2, 0.8, 0.1}}, {"Red", 3, {1, 0, 0}}};
  EXPECT_EQ(colors(*info), expected);
}

// A second header inside the body still sets the title and page count.
TEST_F(QuickDSCTest, NestedHeaderInTheBody) {
  Info info = scan(
      "%!PS-Adobe-3.0\n%%EndComments\n%%BeginSetup\n%%EndSetup\n"
      "%!PS-Adobe-3.0\n%%Title: (Caf\\351)\n%%Pages: 5\n%%EndComments\n"
      "%%Page: 1 1\n%%Trailer\n");
  ASSERT_TRUE(info);
  // \351 stays the single byte E9 here, whereas a title in the first header would be turned into
  // UTF-8.
  EXPECT_EQ(str(info->title), "Caf\xE9");  // a nested title follows the rule of other texts
  EXPECT_EQ(info->pageCount, 5);
  EXPECT_EQ(pageLabels(*info), std::vector<std::string>{"1 1"});
}

// The duplicate "C7" at the end of the list adds no entry, so exactly kCount colours remain; the
// parameter's text is "p" plus "ab" for each of the kCount continuation lines.
TEST_F(QuickDSCTest, LongRunsOfRepeatedCommentsKeepEveryItem) {
  // 100,000 colour names and continuation lines: the lookups and appends must stay linear.
  constexpr int kCount = 100000;
  std::string bytes = "%!PS-Adobe-3.0\n%%DocumentCustomColors: (C0)\n";
  for (int i = 1; i < kCount; ++i) bytes += "%%+ (C" + std::to_string(i) + ")\n";
  bytes += "%%+ (C7)\n%%EndComments\n%%BeginSetup\n%%CRVN_DriverParam: p\n";
  for (int i = 0; i < kCount; ++i) bytes += "%%+ ab\n";
  bytes += "%%EndSetup\n";
  Info info = scan(bytes);
  ASSERT_TRUE(info);
  int colorCount = 0;
  for (const DSCColor* c = info->customColors; c; c = c->next) ++colorCount;
  EXPECT_EQ(colorCount, kCount);
  ASSERT_NE(info->driverParams, nullptr);
  EXPECT_EQ(std::strlen(info->driverParams->text), 1u + 2u * kCount);
}

// Every prefix from 128 bytes up to the whole file must still give a record, with deferred values,
// charts, data counts and profiles cut off anywhere.
TEST_F(QuickDSCTest, EveryTruncationOfAFileScansSafely) {
  const std::string bytes =
      "%!PS-Adobe-3.0 EPSF-3.0\n%%Title: (a\\(b)\n%%BoundingBox: (atend)\n"
      "%%CMYKCustomColor: 0 0 0 1 (K)\n%%+ 1 0 0 0 (C)\n%%KXi DCS Chart\n%%Patch Count: 1\n"
      "%%Patch: 1 2\n%%End Chart\n%%EndComments\n%%BeginSetup\n%%CRVN_DriverParam: x\n%%+ y\n"
      "%%EndSetup\n%%Page: 1 1\n%%BeginData: 5 Binary\n%%%%%\n%%BeginICCProfile: p\n% 87cURD]i\n"
      "%%EndICCProfile\n%%Trailer\n%%BoundingBox: 0 0 1 1\n%%EOF\n";
  for (size_t n = 128; n <= bytes.size(); ++n) {
    const std::string path = write(bytes.substr(0, n));
    Info info(QuickDSC(AFilePath(FileSystem::fromNative(path).c_str())));
    EXPECT_TRUE(info) << n;
  }
}

// Four threads scan the same file ten times each; every scan must give the full record, so all 40
// are counted as good.
TEST(QuickDSCThreadTest, ConcurrentScansGiveTheSameRecord) {
  ScratchDir scratch;
  const std::string path = scratch.at("job.ps");
  {
    std::ofstream out(path, std::ios::binary);
    out << "%!PS-Adobe-3.0\n%%Title: (T\\351)\n%%Pages: (atend)\n%%EndComments\n%%BeginSetup\n"
           "%%EndSetup\n";
    for (int i = 1; i <= 200; ++i) out << "%%Page: " << i << " " << i << "\n0 0 moveto\n";
    out << "%%Trailer\n%%Pages: 200\n";
  }
  const std::u16string wide = FileSystem::fromNative(path);
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        Info info(QuickDSC(AFilePath(wide.c_str())));
        if (info && info->pageCount == 200 && pageLabels(*info).size() == 200 &&
            str(info->title) == "T\xC3\xA9") {
          ++good;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(good.load(), 40);
}

// The string has room for the text and its closing zero, so "abcd" needs a size of 5; with utf8
// set the text is converted to the ANSI code page.
TEST(ScanPSStringTest, DecodesValues) {
  struct Row {
    const char* src;
    bool utf8;
    unsigned size;
    int result;
    const char* expected;
  };
  const Row rows[] = {
      {"  (a\\n\\t\\\\\\(b\\)) tail", false, 64, 1, "a\n\t\\(b)"},
      {"(x(y)z) (second)", false, 64, 1, "x(y)z"},
      {"(\\101\\0601\\q)", false, 64, 1, "A01\\q"},
      {"<48 65 6C6C 6F 7>", false, 64, 1, "Hello"},
      {" \tplain text\t ", false, 64, 1, "plain text"},
      {"(unclosed", false, 64, 1, "unclosed"},
      {"(caf\xC3\xA9)", true, 64, 1, "caf\xE9"},
      {"(caf\xC3\xA9)", false, 64, 1, "caf\xC3\xA9"},
      {"abcd", false, 5, 1, "abcd"},
      {"abcd", false, 4, 0, ""},  // does not fit
      {"   ", false, 64, 0, ""},  // no text
      {"()", false, 64, 0, ""},
  };
  for (const Row& r : rows) {
    char dst[64] = {0};
    EXPECT_EQ(ScanPSString(r.src, dst, r.size, r.utf8), r.result) << r.src;
    EXPECT_STREQ(dst, r.expected) << r.src;
  }
}

// Valid UTF-8 is turned into Windows-1252: U+00E9 becomes E9 and the euro sign becomes 80, and a
// character with no Windows-1252 byte becomes '?'; invalid, overlong and empty input, and null,
// give null, and a result is freed with free.
TEST(ConvertFromUtf8Test, ConvertsToTheAnsiCodePage) {
  struct Row {
    const char* src;
    const char* expected;  // null: no result
  };
  const Row rows[] = {
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80"},
      {"\xE4\xB8\xAD", "?"},  // not in Windows-1252
      {"bad \xE9", nullptr},
      {"\xC0\xAF", nullptr},  // overlong
      {"", nullptr},
  };
  for (const Row& r : rows) {
    char* out = convertFromUTF8(r.src);
    if (r.expected) {
      ASSERT_NE(out, nullptr) << r.src;
      EXPECT_STREQ(out, r.expected);
    } else {
      EXPECT_EQ(out, nullptr) << r.src;
    }
    std::free(out);
  }
  EXPECT_EQ(convertFromUTF8(nullptr), nullptr);
}

// The screen of a named ink is read only from the byte range given: a frequency and an angle in
// front of "setscreen", a spot function given as a procedure included.
TEST(ReadAdobeScreenSettingsTest, FindsTheScreenOfANamedInk) {
  ScratchDir scratch;
  const std::string text =
      "/Cyan { 120 15 /Round setscreen } def\n"
      "/Spot1 {\n  150 45 {dup mul exch dup mul add 1 exch sub}\n bind setscreen } def\n"
      "/Magenta { 150.5 75.25 /Ellipse setscreen } def\n/Yellow { x 0 Dot setscreen }\n";
  const std::string path = scratch.at("sep.ps");
  std::ofstream(path, std::ios::binary) << text;
  const std::u16string wide = FileSystem::fromNative(path);
  struct Row {
    const char* name;
    int64_t start, end;
    int result;
    double frequency, angle;
  };
  const Row rows[] = {
      {"Magenta", 0, 10000, 1, 150.5, 75.25},
      {"Cyan", 0, static_cast<int64_t>(text.size()), 1, 120, 15},
      {"Yellow", 0, 10000, 0, 0, -1},  // the frequency is not a number
      {"Black", 0, 10000, 0, 0, -1},
      {"Magenta", 0, 100, 0, 0, -1},  // "setscreen" lies outside the range
      {"Cyan", 50, 50, 0, -1, -1},    // empty range: nothing read
  };
  for (const Row& r : rows) {
    double frequency = -1, angle = -1;
    EXPECT_EQ(readAdobeScreenSettings(wide.c_str(), r.name, r.start, r.end, &frequency, &angle),
              r.result)
        << r.name;
    EXPECT_EQ(frequency, r.frequency) << r.name;
    EXPECT_EQ(angle, r.angle) << r.name;
  }
}

}  // namespace
