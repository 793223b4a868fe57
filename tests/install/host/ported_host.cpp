// A host application's code as it reads after porting from Windows: a framework-style document
// with CString members and Windows integer types, colours, files opened by CString, an archive
// of DWORD/LONG/long long/size_t/time_t members that knows its document, a string map walked
// through getData(), a spreadsheet writer handed around by copy, its own file classes overriding
// the library's virtual members, CRect where RECTs are taken, a listener written with __int64,
// CTimeSpan against the file monitor's quiet time, and (job_unpacking.cpp) a job package
// unpacked by code that includes only UTMisc.h.
// It has to compile unchanged with g++ and clang at -Wall -Wextra -Werror; main() checks what
// the lines mean and returns non-zero on the first surprise.
#include <zrutil/zrutil.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>

// The host defines the document class that archives point to (the library declares its name).
class AOSDocument {
 public:
  virtual ~AOSDocument() = default;
  int m_nLoads = 0;
};

namespace {

int g_failures = 0;

}  // namespace

// In job_unpacking.cpp: unpacks a small job package into `folder` and reads its ticket back.
bool jobPackageUnpacks(const char16_t* folder);
// In old_include_paths.cpp: 1 when the headers included by their former paths are there.
int oldIncludePathsWork();

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::printf("FAILED: %s\n", what);
    ++g_failures;
  }
}

// ---- A document of the host ----

class CJobDocument : public AOSDocument {
 public:
  CString m_strName = u"Banner";
  CString m_strPath;
  DWORD m_dwFlags = 0xCAFEF00Du;
  LONG m_lOffset = -42;
  long long m_llSize = 5'000'000'000LL;  // past 2^32: 8 bytes in the archive
  COLORREF m_crInk = RGB(200, 100, 50);
  BOOL m_bDirty = TRUE;
  size_t m_nBytes = 6'000'000'000u;   // long-sized on Linux: written with its width said
  time_t m_tCreated = 1'700'000'000;  // likewise

  void Serialize(AArchive& ar) {
    AOSDocument* owner = ar.getDocument();
    if (ar.IsStoring()) {
      ar.TagStart().Tag(0) << AString(m_strName) << m_dwFlags << m_lOffset << m_llSize;
      AColor ink(m_crInk);
      ar.Tag(1);
      ink.torviSerialize(ar);
      ar.Tag(2).WriteUInt64(m_nBytes).WriteInt64(m_tCreated);
      ar.TagEnd();
    } else {
      AString name;
      ar.TagStart();
      if (ar.GetTag(0)) ar >> name >> m_dwFlags >> m_lOffset >> m_llSize;
      if (ar.GetTag(1)) {
        AColor ink;
        ink.torviSerialize(ar);
        m_crInk = ink;
      }
      if (ar.GetTag(2)) ar.ReadUInt64(m_nBytes).ReadInt64(m_tCreated);
      ar.TagEnd();
      m_strName = name;
      if (owner) ++owner->m_nLoads;
    }
  }
};

// ---- Files of the host that change what the library's files do ----

class CCountingFile : public AStdioFile {
 public:
  int m_nSeeks = 0;
  int m_nLines = 0;
  uint64_t SeekToBegin() override {
    ++m_nSeeks;
    return AStdioFile::SeekToBegin();
  }
  uint64_t SeekToEnd() override {
    ++m_nSeeks;
    return AStdioFile::SeekToEnd();
  }
  using AStdioFile::WriteString;
  void WriteString(const AString& text) override {
    ++m_nLines;
    AStdioFile::WriteString(text);
  }
  char16_t* ReadString(char16_t* buffer, unsigned max) override {
    ++m_nLines;
    return AStdioFile::ReadString(buffer, max);
  }
};

void stringsAndPaths(const CString& folder) {
  CString cs(u"Job");
  AString s;
  s = cs;
  check(s.Compare(cs) == 0 && s.CompareNoCase(CString(u"JOB")) == 0,
        "AString compares with CString");
  AString joined = s + cs;
  joined += cs;
  check(joined == u"JobJobJob" && CString(u"Job") + s == u"JobJob", "AString + CString");
  check(s == cs && !(s != cs) && cs == s, "AString == CString");
  AString direct(cs);
  check(direct.GetLength() == 3, "AString(CString)");

  AStringArray names;
  names.Add(cs);
  names.Add(s);
  check(names.GetSize() == 2 && names.GetAt(0) == u"Job", "AStringArray::Add(CString)");

  AFilePath path(folder);
  path = folder;
  CString fileName(u"doc.txt");
  path += fileName;
  CString full(static_cast<const char16_t*>(path));
  check(path == full, "AFilePath from and compared with CString");
  AString text = path;
  check(text.Find(fileName) > 0, "AString::Find(CString)");
}

void documentArchive() {
  CJobDocument doc;
  AMemFile mem;
  {
    AArchive ar(&mem, CArchive::store);
    doc.Serialize(ar);
    ar.Flush();
  }
  const uint64_t written = mem.GetLength();
  mem.SeekToBegin();
  CJobDocument back;
  back.m_strName = u"";
  back.m_dwFlags = 0;
  back.m_lOffset = 0;
  back.m_llSize = 0;
  back.m_crInk = 0;
  back.m_nBytes = 0;
  back.m_tCreated = 0;
  {
    AArchive ar(&mem, CArchive::load);
    ar.m_pDocument = &back;
    back.Serialize(ar);
  }
  check(back.m_nLoads == 1, "the archive points to the host's document");
  check(back.m_nBytes == 6'000'000'000u && back.m_tCreated == 1'700'000'000,
        "size_t and time_t members keep 8 bytes");
  check(back.m_strName == doc.m_strName, "CString member through the archive");
  check(back.m_dwFlags == 0xCAFEF00Du && back.m_lOffset == -42, "DWORD and LONG members");
  check(back.m_llSize == 5'000'000'000LL, "long long member keeps 8 bytes");
  check(back.m_crInk == RGB(200, 100, 50), "colour member");
  check(written > 16 && mem.GetPosition() == written, "the reader consumed what the writer wrote");
}

void colours() {
  AColor none;
  AColor ink(RGB(10, 20, 30));
  COLORREF host = ink;
  DWORD other = RGB(1, 2, 3);
  check(none == 0 && 0 == none && ink != 0, "AColor == 0");
  check(ink == host && ink != other && host == ink, "AColor with a host's 32-bit colour");
  check(GetRValue(ink) == 10 && GetGValue(host) == 20 && GetBValue(host) == 30 && ink.Red() == 10,
        "RGB and GetRValue/GetGValue/GetBValue");
  check(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(WORD) == 2 && sizeof(BYTE) == 1 &&
            sizeof(UINT) == 4,
        "Windows integer sizes");
  BOOL flag = FALSE;
  check(!flag && TRUE, "TRUE and FALSE");
}

void times() {
  ATime a(1'700'000'000LL), b(1'700'000'000LL), c(1'700'000'100LL);
  check(a == b && a != c && !(a == c), "ATime == ATime");
  check(a == CTime(1'700'000'000LL) && CTime(1'700'000'000LL) == a, "ATime == CTime");
  ATime none;
  check(none == 0, "ATime == 0");
}

void files(const CString& folder) {
  CString name = CString(folder) + u"/log.txt";
  CCountingFile log;
  AStdioFile* base = &log;
  AFile* root = &log;
  check(base->Open(name, AFile::fileCreate | AFile::fileWrite) != 0, "AStdioFile::Open(CString)");
  base->WriteString(AString(u"first\n"));
  root->SeekToEnd();
  base->WriteString(AString(u"second\n"));
  base->Close();
  check(root->Open(name, AFile::fileRead) != 0, "AFile::Open(CString) through the base");
  root->SeekToBegin();
  char16_t line[64];
  int lines = 0;
  while (base->ReadString(line, 64)) ++lines;
  base->Close();
  check(lines == 2, "the lines written come back");
  check(log.m_nSeeks == 2 && log.m_nLines == 2 + 3, "overrides run through base pointers");

  AFile plain;
  check(plain.IsKindOf(AFile::GetThisClass()) && log.IsKindOf(AStdioFile::GetThisClass()) &&
            log.IsKindOf(RUNTIME_CLASS(AFile)) && !plain.IsKindOf(AStdioFile::GetThisClass()),
        "GetThisClass");
  AFile::DeleteFileW(AFilePath(name), 1);
}

void maps() {
  AMapStringToPtr map;
  int one = 1, two = 2;
  map[u"b"] = &two;
  map[CString(u"a")] = &one;
  std::map<AString, void*>& data = map.getData();
  std::string order;
  for (const auto& [key, value] : data)
    order += key.toStdString() + "=" + std::to_string(*static_cast<int*>(value));
  check(order == "a=1b=2", "the map walked in key order through getData()");
  check(data.find(CString(u"b")) != data.end() && data.count(u"c") == 0, "lookups by text");
}

void writers(const CString& folder) {
  const std::string path = AString(CString(folder) + u"/sheet.xls").toStdString();
  XLSWriter first(3);
  check(first.CreateXls(path.c_str()), "CreateXls");
  XLSWriter copy = first;  // both write to the one file
  XLSWriter assigned(1);
  assigned = copy;
  first.WriteData("a", 0, 0);
  copy.WriteData("b", 1, 0);
  check(assigned.CloseXls() && !first.IsOpen() && !copy.IsOpen(), "closed once, for every copy");
  std::FILE* in = std::fopen(path.c_str(), "rb");
  long size = -1;
  if (in) {
    std::fseek(in, 0, SEEK_END);
    size = std::ftell(in);
    std::fclose(in);
  }
  check(size == 22 + 13 + 13 + 4, "both copies' cells and one end record");
  std::remove(path.c_str());
}

// ---- Rectangles, 64-bit messages and time spans ----

// Windows-style helpers of the host: one fills a rectangle given by pointer, one reads it.
void GetPaneRect(LPRECT rect) {
  *rect = RECT{10, 270, 390, 292};
}
int AreaOf(const RECT& rect) {
  return (rect.right - rect.left) * (rect.bottom - rect.top);
}

void rectangles() {
  CRect pane, byAddress;
  GetPaneRect(pane);  // through operator LPRECT
  GetPaneRect(&byAddress);
  check(pane == byAddress && pane.Width() == 380 && pane.Height() == 22,
        "CRect filled through LPRECT and RECT*");
  check(AreaOf(pane) == 380 * 22, "CRect as a const RECT&");
  check(pane.PtInRect(POINT{10, 270}) && !pane.PtInRect(POINT{390, 280}) &&
            !pane.PtInRect(POINT{200, 292}),
        "PtInRect: left and top inside, right and bottom outside");
  pane.DeflateRect(2, 2);
  const RECT inner{12, 272, 388, 290};
  check(pane == inner && inner == pane && pane != byAddress, "DeflateRect and comparisons");
  pane.OffsetRect(-12, -272);
  pane.InflateRect(1, 1);
  check(pane == CRect(-1, -1, 377, 19), "OffsetRect and InflateRect");
  check(CRect().IsRectEmpty() && CRect(5, 5, 5, 9).IsRectEmpty() && !pane.IsRectEmpty(),
        "IsRectEmpty");
}

// A view of the host that hears its document's broadcasts, written as on Windows.
class CJobView : public AListener {
 public:
  unsigned int m_nChannel = 0;
  unsigned __int64 m_wParam = 0;
  __int64 m_lParam = 0;
  __int64 receiveMessage(unsigned int channel, unsigned __int64 wParam, __int64 lParam) override {
    m_nChannel = channel;
    m_wParam = wParam;
    m_lParam = lParam;
    return 0;
  }
};

void broadcasts() {
  ABroadcaster document;
  CJobView view;
  document.attachListener(7, &view);
  const unsigned __int64 wParam = 0xFEDCBA9876543210ULL;
  const __int64 lParam = -5'000'000'000LL;
  check(document.broadcastMessage(7, wParam, lParam) == 0 && view.m_nChannel == 7 &&
            view.m_wParam == wParam && view.m_lParam == lParam,
        "a listener written with __int64 overrides and gets 64-bit parameters");
  check(sizeof(__int64) == 8 && static_cast<unsigned __int64>(-1) == 0xFFFFFFFFFFFFFFFFULL &&
            static_cast<signed __int64>(wParam) < 0,
        "__int64, unsigned __int64 and signed __int64");
  document.detachListener(7, &view);
}

void timeSpans() {
  check(AFileMonitor::st_FileUpdateDelayTimeSpan.GetTotalSeconds() ==
                AFileMonitor::st_nFileUpdateDelayInSeconds &&
            AFileMonitor::st_FileUpdateDelayTimeSpan == CTimeSpan(0, 0, 0, 1),
        "the monitor's quiet time as a CTimeSpan");
  const time_t modified = 1'700'000'000;
  time_t now = modified + 1;
  const bool settledAfterOne = now - modified > AFileMonitor::st_FileUpdateDelayTimeSpan;
  now = modified + 2;
  const bool settledAfterTwo = now - modified > AFileMonitor::st_FileUpdateDelayTimeSpan;
  check(!settledAfterOne && settledAfterTwo, "a file's age compared with the quiet time");

  const CTimeSpan job(0, 1, 30, 15);
  check(job.GetTotalSeconds() == 5415 && job.GetTotalMinutes() == 90 && job.GetDays() == 0 &&
            job.GetHours() == 1 && job.GetMinutes() == 30 && job.GetSeconds() == 15,
        "CTimeSpan parts");
  check(job + CTimeSpan(0, 0, 0, 45) == CTimeSpan(0, 1, 31, 0) && job - 15 < job &&
            CTimeSpan(1, 0, 0, 0).GetTotalHours() == 24,
        "CTimeSpan sums and comparisons");
}

}  // namespace

int main() {
  AFilePath scratch;
  if (!scratch.makeTempPath()) return 2;
  const CString file(static_cast<const char16_t*>(scratch));
  AFile::DeleteFileW(scratch, 1);
  const CString folder = file + u".d";
  multiCreateDirectory(folder);

  stringsAndPaths(folder);
  documentArchive();
  colours();
  times();
  files(folder);
  maps();
  writers(folder);
  rectangles();
  broadcasts();
  timeSpans();
  check(jobPackageUnpacks(folder), "unZipFileUtil through UTMisc.h");
  check(oldIncludePathsWork() == 1, "headers by their former include paths");

  AFilePath tree(folder);
  AFile::RecursiveDelete(tree);
  std::printf("ported host: %s\n", g_failures == 0 ? "ok" : "FAILED");
  return g_failures == 0 ? 0 : 1;
}
