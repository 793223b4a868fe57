// The DSC comments of three files this program writes into a scratch folder: a two-page
// PostScript job, an EPS file of more than 10,000 bytes, and a text file that is not
// PostScript. QuickDSC reads comment lines only, never the PostScript itself.
#include <zrutil/zrutil.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

void write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// What a print server takes from a scan; false when the scan gave nothing.
bool show(const std::filesystem::path& path, int expectedPages, int expectedListed) {
  DSCInfo* info = QuickDSC(AFilePath(AString(path.c_str())));
  if (info == nullptr) {
    // Null: the file is missing, unreadable, under 128 bytes or not PostScript.
    std::printf("%s: no DSC record (%s)\n", path.filename().c_str(),
                QuickDSCFailureText(QuickDSCLastFailure()));
    return false;
  }
  std::printf("%s: %s, box %g %g %g %g, pages declared %d, listed:", path.filename().c_str(),
              info->isEPSF ? "EPS" : "PostScript", info->boundingBox[0], info->boundingBox[1],
              info->boundingBox[2], info->boundingBox[3], info->pageCount);
  int listed = 0;
  for (const DSCPage* page = info->pages; page != nullptr; page = page->next, ++listed) {
    std::printf(" \"%s\"", page->label ? page->label : "");
  }
  std::printf("%s\n", listed == 0 ? " none" : "");
  const bool ok = info->pageCount == expectedPages && listed == expectedListed;
  QuickDSCFree(info);  // the record and everything in it; never free() or delete
  return ok;
}

}  // namespace

int main() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("dsc-example-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);

  // The job: the high-resolution box wins over %%BoundingBox; a page's label is the whole
  // text after "%%Page:" (label and ordinal), or the string alone when it is written "( )".
  write(folder / "job.ps",
        "%!PS-Adobe-3.0\n"
        "%%Title: (Window banner)\n"
        "%%BoundingBox: 0 0 612 792\n"
        "%%HiResBoundingBox: 0 0 611.5 791.5\n"
        "%%Pages: 2\n"
        "%%EndComments\n"
        "%%BeginSetup\n"
        "%%EndSetup\n"
        "%%Page: 1 1\n"
        "showpage\n"
        "%%Page: (Back side) 2\n"
        "showpage\n"
        "%%Trailer\n"
        "%%EOF\n");

  // The EPS: its box is given at the end ("(atend)") and read from the trailer. Of an EPS over
  // 10,000 bytes only the header, the setup and the last 10,000 bytes are read (unless its
  // creator is Photoshop), so its "%%Page:" lines are not listed: the declared count remains.
  write(folder / "art.eps",
        "%!PS-Adobe-3.0 EPSF-3.0\n"
        "%%Creator: Example Designer\n"
        "%%BoundingBox: (atend)\n"
        "%%Pages: 1\n"
        "%%EndComments\n"
        "%%BeginSetup\n"
        "%%EndSetup\n"
        "%%Page: 1 1\n" +
            std::string(12000, ' ') +
            "\nshowpage\n"
            "%%Trailer\n"
            "%%BoundingBox: 10 20 300 400\n"
            "%%EOF\n");

  write(folder / "notes.txt", std::string(200, 'x'));

  const bool ok = show(folder / "job.ps", 2, 2) && show(folder / "art.eps", 1, 0) &&
                  !show(folder / "notes.txt", 0, 0) &&
                  QuickDSCLastFailure() == QuickDSCFailure::notPostScript;
  std::filesystem::remove_all(folder);
  return ok ? 0 : 1;
}
