// zrutil charmap and zrutil xls: Mac/Windows character conversion and CSV to spreadsheet.
#include <cerrno>
#include <cstring>
#include <string>

#include "Tool.h"
#include "ToolArgs.h"
#include "zrutil/docscan/XLSWriter.h"
#include "zrutil/host/ACharMap.h"

namespace tool {

int runCharmap(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("charmap");
  ToolArgs a(args, {"--codepage"}, {});
  if (!a.ok()) return usage("charmap", a.error());
  const auto& p = a.positional();
  if (p.size() != 3 || (p[0] != "mac2win" && p[0] != "win2mac")) {
    return usage("charmap", "expected: charmap mac2win|win2mac --codepage N IN OUT");
  }
  const std::string cp = a.value("--codepage", "1252");
  if (cp != "1250" && cp != "1251" && cp != "1252") {
    return usage("charmap", "--codepage is 1250, 1251 or 1252");
  }
  const unsigned short page = static_cast<unsigned short>(std::stoi(cp));
  std::vector<unsigned char> bytes;
  std::string error;
  if (!readFile(p[1], bytes, error)) return fail(p[1], error);
  const bool toWin = p[0] == "mac2win";
  for (unsigned char& b : bytes) {
    b = static_cast<unsigned char>(toWin ? ACharMap::MacToWin(b, page)
                                         : ACharMap::WinToMac(b, page));
  }
  if (!writeFile(p[2], bytes, error)) return fail(p[2], error);
  return kOk;
}

namespace {

// The fields of CSV text: commas separate, double quotes enclose fields that hold commas,
// quotes or line ends ("" is a quote), and lines end with \n or \r\n.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  bool any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    any = true;
    if (quoted) {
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
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\n' || c == '\r') {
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
  if (any) {
    row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

int runXls(const std::vector<std::string>& args) {
  if (wantsHelp(args)) return help("xls");
  ToolArgs a(args, {}, {});
  if (!a.ok()) return usage("xls", a.error());
  const auto& p = a.positional();
  if (p.size() != 2) return usage("xls", "expected: xls CSV OUT");
  std::vector<unsigned char> bytes;
  std::string error;
  if (!readFile(p[0], bytes, error)) return fail(p[0], error);
  const auto rows = parseCsv(std::string(bytes.begin(), bytes.end()));
  if (rows.size() > 65535) return fail(p[0], "more than 65,535 rows do not fit a sheet");
  const bool written = writeOutput(
      p[1],
      [&rows](const std::string& file, std::string& why) {
        XLSWriter xls(static_cast<int>(rows.size()));
        if (!xls.CreateXls(file.c_str())) {
          why = std::strerror(errno);
          return false;
        }
        for (size_t r = 0; r < rows.size(); ++r) {
          for (size_t c = 0; c < rows[r].size() && c < 256; ++c) {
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
