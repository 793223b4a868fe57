// The peer of dsc_probe: loads the file with libspectre and prints its page count.
#include <libspectre/spectre.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  SpectreDocument* doc = spectre_document_new();
  spectre_document_load(doc, argv[1]);
  const bool ok = spectre_document_status(doc) == SPECTRE_STATUS_SUCCESS;
  if (ok) std::printf("%d pages\n", spectre_document_get_n_pages(doc));
  spectre_document_free(doc);
  return ok ? 0 : 1;
}
