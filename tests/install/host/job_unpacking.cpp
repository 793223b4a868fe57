// A host's job-package code as it reads after porting from Windows: it includes only the host
// utilities' header, and unpacks a downloaded package with unZipFileUtil.
#include <zrutil/host/UTMisc.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// A zip archive of one stored entry, job/ticket.txt holding "copies=3\n": the local header with
// the name and the 9 bytes, the central directory entry, the end record.
const unsigned char kJobPackage[] = {
    // local file header
    0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x83, 0x18, 0x22, 0x58, 0xc3, 0x98,
    0xea, 0x59, 0x09, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x0e, 0x00, 0x00, 0x00, 'j', 'o',
    'b', '/', 't', 'i', 'c', 'k', 'e', 't', '.', 't', 'x', 't',
    // the data
    'c', 'o', 'p', 'i', 'e', 's', '=', '3', '\n',
    // central directory entry (made on Unix, mode 0644)
    0x50, 0x4b, 0x01, 0x02, 0x14, 0x03, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x83, 0x18, 0x22, 0x58,
    0xc3, 0x98, 0xea, 0x59, 0x09, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x0e, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xa4, 0x01, 0x00, 0x00, 0x00, 0x00, 'j', 'o',
    'b', '/', 't', 'i', 'c', 'k', 'e', 't', '.', 't', 'x', 't',
    // end of central directory: one entry, directory of 0x3c bytes at offset 0x35
    0x50, 0x4b, 0x05, 0x06, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x3c, 0x00, 0x00, 0x00,
    0x35, 0x00, 0x00, 0x00, 0x00, 0x00};
static_assert(sizeof kJobPackage == 135);

}  // namespace

bool jobPackageUnpacks(const char16_t* folder) {
  const std::string base = AString(folder).toStdString();
  const std::string zipName = base + "/job.zip";
  std::ofstream(zipName, std::ios::binary)
      .write(reinterpret_cast<const char*>(kJobPackage), sizeof kJobPackage);

  AFilePath zip(AString::fromUtf8(zipName));
  AFilePath target(AString::fromUtf8(base + "/jobs/42"));
  if (unZipFileUtil(zip, target) != 1) return false;
  std::ifstream ticket(base + "/jobs/42/job/ticket.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(ticket)),
                         std::istreambuf_iterator<char>());
  return text == "copies=3\n";
}
