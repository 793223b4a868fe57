// zrutil charmap and zrutil xls: Mac/Windows character conversion and CSV to spreadsheet.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "Tool.h"
#include "ToolArgs.h"
#include "zrutil/docscan/XLSWriter.h"
#include "zrutil/host/ACharMap.h"

namespace tool {

// Returns a usage status for bad arguments, a failure status when reading or writing fails, and
// otherwise kOk. Unconverted characters are only reported on standard error; they do not change
// the status.
int runCharmap(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("charmap");
  ToolArgs a(args, {"--codepage"}, {});
  if (!a.ok()) return usage("charmap", a.error());
  const auto& p = a.positional();
  if (p.size() != 3 || (p[0] != "mac2win" && p[0] != "win2mac")) {
    return usage("charmap", "expected: charmap mac2win|win2mac --codepage N IN OUT");
  }
  if (!a.hasValue("--codepage")) {
    return usage("charmap", "--codepage 1250|1251|1252 is required");
  }
  const std::string cp = a.value("--codepage");
  if (cp != "1250" && cp != "1251" && cp != "1252") {
    return usage("charmap", "--codepage is 1250, 1251 or 1252");
  }
  // std::stoi cannot throw here, because cp has already been checked to be one of the three
  // accepted strings.
  const unsigned short page = static_cast<unsigned short>(std::stoi(cp));
  std::vector<unsigned char> bytes;
  std::string error;
  if (!readFile(p[1], bytes, error)) return fail(p[1], error);
  const bool toWin = p[0] == "mac2win";
  // `forth == toWin` picks the direction. For mac2win (toWin true), forth=true uses MacToWin and
  // forth=false uses WinToMac. For win2mac it is the other way round. So convert(convert(b, true),
  // false) always maps a byte back toward its source set.
  auto convert = [toWin, page](unsigned char b, bool forth) {
    return static_cast<unsigned char>(forth == toWin ? ACharMap::MacToWin(b, page)
                                                     : ACharMap::WinToMac(b, page));
  };
  // A character the other set lacks becomes a look-alike or '?': it does not come back.
  std::map<unsigned char, size_t> replaced;
  for (unsigned char& b : bytes) {
    const unsigned char c = convert(b, true);
    // A byte counts as replaced when its converted value does not convert back to it. It is keyed
    // by its code in IN, so the std::map lists the codes in ascending order with a count for each.
    if (convert(c, false) != b) ++replaced[b];
    b = c;
  }
  if (!writeFile(p[2], bytes, error)) return fail(p[2], error);
  if (!replaced.empty()) {
    std::string list;
    for (const auto& [code, count] : replaced) {
      char item[48];
      // Each item reads like "0xA5 (3)", with ", " before every item after the first. 48 bytes is
      // enough even for a 20-digit size_t count.
      std::snprintf(item, sizeof item, "%s0x%02X (%zu)", list.empty() ? "" : ", ", code, count);
      list += item;
    }
    // The set named is the target set: "Windows 1250" and so on for mac2win, "Mac" for win2mac.
    // The temporary string lives until the end of the whole fprintf call.
    std::fprintf(stderr,
                 "zrutil: %s: characters without a match in the %s set were replaced by a "
                 "look-alike or '?': %s\n",
                 p[1].c_str(), toWin ? ("Windows " + cp).c_str() : "Mac", list.c_str());
  }
  return kOk;
}

namespace {

// The fields of CSV text: `delimiter` (a comma by default) separates, double quotes enclose
// fields that hold delimiters, quotes or line ends ("" is a quote), and lines end with \n or
// \r\n.
std::vector<std::vector<std::string>> parseCsv(const std::string& text, char delimiter) {
  // Quoted line ends stay inside the field, because the quoted branch is checked first. A quote
  // may also open in the middle of a field: ab"c,d"e gives the single field abc,de.
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  // `any` is true once the current line has at least one character. It keeps a final line end from
  // adding an empty row: "a,b\n" and "a,b" both give one row {"a","b"}, and empty text gives no
  // rows.
  bool any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    any = true;
    if (quoted) {
      // Inside quotes, "" is one literal quote; the second quote is skipped by the extra ++i.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == delimiter) {
      row.push_back(field);
      field.clear();
    } else if (c == '\n' || c == '\r') {
      // \r\n ends a line once, and a lone \r or \n also ends one. An empty line still gives a row
      // holding one empty field: "a\n\nb" gives {"a"}, {""}, {"b"}.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row.push_back(field);
      field.clear();
      rows.push_back(row);
      row.clear();
      any = false;
    } else {
      field += c;
    }
  }
  // An unterminated quote leaves the rest of the text in the last field, and that field is still
  // kept here.
  if (any) {
    row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

// These are the sheet limits that the messages in runXls name: 256 columns per line and 255 bytes
// per label.
constexpr size_t kMaxColumns = 256;
constexpr size_t kMaxLabelBytes = 255;

}  // namespace

int runXls(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("xls");
  ToolArgs a(args, {"--delimiter"}, {"--truncate"});
  if (!a.ok()) return usage("xls", a.error());
  const auto& p = a.positional();
  if (p.size() != 2) return usage("xls", "expected: xls CSV OUT");
  char delimiter = ',';
  if (a.hasValue("--delimiter")) {
    const std::string d = a.value("--delimiter");
    // "\\t" matches the two characters backslash and t, as typed in a shell.
    if (d == "tab" || d == "\\t") {
      delimiter = '\t';
    } else if (d.size() == 1 && d != "\"" && d != "\n" && d != "\r") {
      delimiter = d[0];
    } else {
      return usage("xls", "--delimiter is one character, or tab");
    }
  }
  std::vector<unsigned char> bytes;
  std::string error;
  if (!readFile(p[0], bytes, error)) return fail(p[0], error);
  std::string text(bytes.begin(), bytes.end());
  // A UTF-8 byte order mark, as spreadsheet programs write one, is not part of the first field.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  auto rows = parseCsv(text, delimiter);
  if (rows.size() > 65535) return fail(p[0], "more than 65,535 rows do not fit a sheet");
  // What a sheet cannot hold is cut only when asked for; each cut is named.
  size_t wideRows = 0, longCells = 0;
  std::string firstWide, firstLong;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].size() > kMaxColumns) {
      // Only the first offending line is described; the later ones are only counted.
      if (wideRows++ == 0) {
        firstWide =
            "line " + std::to_string(r + 1) + " has " + std::to_string(rows[r].size()) + " fields";
      }
      // Lines are cut before the field loop, so fields past column 256 are never counted as long.
      // Without --truncate the cut rows are never written, because the refusal below returns
      // first.
      rows[r].resize(kMaxColumns);
    }
    for (size_t c = 0; c < rows[r].size(); ++c) {
      if (rows[r][c].size() <= kMaxLabelBytes) continue;
      if (longCells++ == 0) {
        firstLong = "line " + std::to_string(r + 1) + ", field " + std::to_string(c + 1) + " has " +
                    std::to_string(rows[r][c].size()) + " bytes";
      }
    }
  }
  const bool truncate = a.has("--truncate");
  if (wideRows > 0) {
    std::fprintf(stderr, "zrutil: %s: %zu line%s past the sheet's 256 columns (%s)%s\n",
                 p[0].c_str(), wideRows, wideRows == 1 ? "" : "s", firstWide.c_str(),
                 truncate ? ": cut" : "");
  }
  if (longCells > 0) {
    std::fprintf(stderr, "zrutil: %s: %zu field%s past a label's 255 bytes (%s)%s\n", p[0].c_str(),
                 longCells, longCells == 1 ? "" : "s", firstLong.c_str(), truncate ? ": cut" : "");
  }
  // Exit status 1 with nothing written, while the reasons have already been printed above.
  if ((wideRows > 0 || longCells > 0) && !truncate) {
    std::fprintf(stderr, "zrutil: %s: not written; --truncate writes the sheet cut\n",
                 p[1].c_str());
    return kFailure;
  }
  const bool written = writeOutput(
      p[1],
      [&rows](const std::string& file, std::string& why) {
        // The casts cannot overflow: rows are at most 65,535 and columns at most 256 by this
        // point.
        XLSWriter xls(static_cast<int>(rows.size()));
        if (!xls.CreateXls(file.c_str())) {
          // The reason is taken from errno as CreateXls leaves it.
          why = std::strerror(errno);
          return false;
        }
        for (size_t r = 0; r < rows.size(); ++r) {
          for (size_t c = 0; c < rows[r].size(); ++c) {
            xls.WriteData(rows[r][c].c_str(), static_cast<int>(r), static_cast<int>(c));
          }
        }
        if (!xls.CloseXls()) {
          why = std::strerror(errno);
          return false;
        }
        return true;
      },
      error);
  if (!written) return fail(p[1], error);
  return kOk;
}

}  // namespace tool
