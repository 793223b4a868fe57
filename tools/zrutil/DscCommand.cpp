// zrutil dsc: the DSC comments of PostScript and EPS files as the scanner reads them.
#include <string_view>

#include "Tool.h"
#include "ToolArgs.h"
#include "zrutil/docscan/QuickDSC.h"
#include "zrutil/platform/os/FileSystem.h"
#include "zrutil/platform/text/CodePage.h"

namespace tool {

namespace {

// Texts of the record are UTF-8 or in the ANSI code page; reports are UTF-8.
std::string text(const char* s) {
  if (!s) return std::string();
  const std::string_view bytes(s);
  // Well-formed UTF-8 is kept; anything else is taken as the ANSI code page.
  if (isUtf8(bytes)) return std::string(bytes);
  return utf8(zr::platform::CodePage::ansiToUtf16(bytes.data(), bytes.size()));
}

DumpNode report(const std::string& path, const DSCInfo& info) {
  DumpNode r("dsc", 0, false);
  r.add("file", path).addBool("eps", info.isEPSF != 0).add("pages", info.pageCount);
  r.add("title", text(info.title)).add("creator", text(info.creator));
  r.add("for", text(info.forWhom));
  if (info.numCopies >= 0) r.add("copies", info.numCopies);
  DumpNode& box = r.child(DumpNode("bounding-box", 0, false));
  box.add("llx", info.boundingBox[0]).add("lly", info.boundingBox[1]);
  box.add("urx", info.boundingBox[2]).add("ury", info.boundingBox[3]);
  r.add("postscript-offset", info.psOffset).add("postscript-length", info.psLength);
  static const char* const kPreviews[] = {"none", "tiff", "wmf", "epsi"};
  if (info.previewType > 0 && info.previewType < 4) {
    r.child(DumpNode("preview", 0, false))
        .add("type", kPreviews[info.previewType])
        .add("offset", info.previewOffset)
        .add("length", info.previewLength);
  }
  if (info.iccProfile) r.add("icc-profile-bytes", info.iccProfileLength);
  for (const DSCPage* p = info.pages; p; p = p->next) {
    DumpNode& page = r.child(DumpNode("page", 0, false));
    page.add("label", text(p->label)).add("position", p->position).add("length", p->length);
    if (p->plateColor) page.add("plate-color", text(p->plateColor));
  }
  for (const DSCColor* c = info.customColors; c; c = c->next) {
    DumpNode& color = r.child(DumpNode("custom-color", 0, false));
    color.add("name", text(c->name));
    static const char* const kCmyk[] = {"c", "m", "y", "k"};
    static const char* const kRgb[] = {"r", "g", "b"};
    for (int i = 0; i < c->valueCount && i < 4; ++i) {
      color.add(c->valueCount == 3 ? kRgb[i] : kCmyk[i], c->values[i]);
    }
  }
  for (const DSCPlateFile* f = info.plateFiles; f; f = f->next) {
    DumpNode& plate = r.child(DumpNode("plate-file", 0, false));
    plate.add("name", text(f->name));
    if (f->fileName) {
      plate.add("file", text(f->fileName));
    } else {
      plate.add("offset", f->offset).add("length", f->length);
    }
  }
  if (info.chart) {
    static const char* const kTypes[] = {"Eye One", "Sprint"};
    static const char* const kModes[] = {"CMYK", "CMY", "CMYKOG"};
    const DSCChart& c = *info.chart;
    DumpNode& chart = r.child(DumpNode("chart", 0, false));
    chart.add("type", c.chartType >= 0 && c.chartType < 2 ? kTypes[c.chartType] : "?");
    chart.add("mode", c.colorMode >= 0 && c.colorMode < 3 ? kModes[c.colorMode] : "?");
    chart.add("patches", c.patchCount).add("page-title", text(c.pageTitle));
  }
  return r;
}

}  // namespace

int runDsc(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("dsc");
  ToolArgs a(args, {}, {"--json"});
  if (!a.ok()) return usage("dsc", a.error());
  if (a.positional().empty()) return usage("dsc", "expected one or more files");
  int status = kOk;
  const bool json = a.has("--json");
  DumpNode all("dsc-files", 0, false);  // --json: one document for every file
  for (const std::string& path : a.positional()) {
    // A file name is bytes: converted as the library converts native names, so that names
    // that are not UTF-8 still open.
    DSCInfo* info = QuickDSC(AFilePath(zr::platform::FileSystem::fromNative(path).c_str()));
    if (!info) {
      // The scanner says only that it found no record: a file that cannot be read gets the
      // system's reason, so that a mistyped name is not taken for a damaged file.
      const std::string why = readError(path);
      status = fail(path, why.empty() ? "not a PostScript file with DSC comments" : why);
      continue;
    }
    if (json) {
      all.child(report(path, *info));
    } else {
      print(report(path, *info), false);
    }
    QuickDSCFree(info);
  }
  if (json) print(all, true);
  return status;
}

}  // namespace tool
