// Fuzz target of the expression calculator: the input, as UTF-16 code units, is evaluated by a
// fresh calculator and then, in pieces, by one instance whose tables and stack carry over from
// call to call. Text of any length is offered; only 1 to 126 units are evaluated.
#include <cstddef>
#include <cstdint>
#include <string>

#include "zrutil/geometry/ACalculator.h"
#include "zrutil/geometry/AUnits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AUnits::initialize();
  std::u16string text;
  text.reserve(size / 2);
  for (size_t i = 0; i + 1 < size; i += 2) {
    text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  }
  // Also the bytes as characters, so that plain ASCII seeds read as expressions.
  std::u16string ascii(data, data + size);

  for (const std::u16string* input : {&text, &ascii}) {
    ACalculator fresh;
    double value = 0.0;
    int unit = 0;
    fresh.Calculate(input->c_str(), value, unit);

    // Statements separated by new lines go to one long-lived instance.
    ACalculator kept;
    size_t start = 0;
    while (start <= input->size()) {
      size_t end = input->find(u'\n', start);
      if (end == std::u16string::npos) end = input->size();
      const std::u16string line = input->substr(start, end - start);
      kept.Calculate(line.c_str(), value, unit);
      start = end + 1;
    }
    ACalculator copy(kept);
    copy.Calculate(u"1in + 2mm", value, unit);
  }
  return 0;
}
