// Tests of the expression calculator: every worked example and edge case as one table of
// evaluations, the state kept between calls on one instance (the limits of the symbol table and
// lexeme store; what failures and extra statements leave on the operand stack), copies, a
// translated degree name and the user's decimal separator.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "support/ScratchDir.h"
#include "zrutil/geometry/ACalculator.h"
#include "zrutil/platform/text/StringResources.h"

namespace {

constexpr double kUntouchedValue = 12345.0;
constexpr int kUntouchedUnit = 99;

struct Outcome {
  int result;
  double value;
  int unit;
};

Outcome calculate(ACalculator& calc, const std::u16string& expr) {
  Outcome out{0, kUntouchedValue, kUntouchedUnit};
  out.result = calc.Calculate(expr.c_str(), out.value, out.unit);
  return out;
}

class ACalculatorTest : public ::testing::Test {
 protected:
  void SetUp() override { AUnits::initialize(); }
};

TEST_F(ACalculatorTest, ExamplesAndEdgeCases) {
  // Each row runs on a new calculator; `before` (when set) is evaluated first on the same one.
  struct Row {
    std::u16string expr;
    int result;
    double value;
    int unit;
    const char16_t* before = nullptr;
  };
  ScopedEnv userLocale("LC_ALL", "C");
  std::u16string sum = u"1";
  for (int i = 0; i < 62; ++i) sum += u"+1";
  sum += u" ";  // 126 characters: the longest accepted
  const Row rows[] = {
      // Worked examples.
      {u"1in + 25.4mm", 1, 2.0, 0},
      {u"3'", 1, 3.0, 1},
      {u"50:200", 1, 25.0, -2},
      {u"2*(3+4)", 1, 14.0, -1},
      {u"7 abc", 0, 7.0, kUntouchedUnit},  // no unit anywhere: value written, 0 returned
      // Edge cases.
      {u"", 0, kUntouchedValue, kUntouchedUnit},
      {std::u16string(127, u'1'), 0, kUntouchedValue, kUntouchedUnit},
      {sum, 1, 63.0, -1},
      {u"1/0", 0, kUntouchedValue, kUntouchedUnit},
      {u"1:0", 0, kUntouchedValue, kUntouchedUnit},
      {u"2 3", 0, kUntouchedValue, kUntouchedUnit},
      {u"#5", 1, 5.0, -1},
      {u"10%", 1, 10.0, -2},
      // Every unit converts the value before it, each time, marks as names.
      {u"1in + 1mm + 1mm", 1, 1.0 + 2.0 / 25.4, 0},
      {u"1in + 2mm + 3mm", 1, 1.0 + 5.0 / 25.4, 0},
      {u"1' + 6\"", 1, 1.5, 1},
      {u"6\" + 1'", 1, 18.0, 0},
      {u"1cm + 1\"", 1, 1.0 + 2.54, 4},
      {u"1in + (1+2)mm", 1, 1.0 + 3.0 / 25.4, 0},
      {u"2 * 3mm + 1in", 1, 6.0 + 25.4, 3},
      {u"1;2", 1, 2.0, -1},
      // Names stay in the table between calls: the unit comes from it; a known name converts.
      {u"3", 1, 3.0, 3, u"5mm"},
      {u"1in + 1mm", 1, 1.0 + 1.0 / 25.4, 0, u"5mm"},
      // Signs apply to the whole term that follows.
      {u"-2*3", 1, -6.0, -1},
      {u"-2+3", 1, 1.0, -1},
      {u"+4", 1, 4.0, -1},
      {u"--4", 1, 4.0, -1},
      // Units by name, in any case, converted into the first unit seen.
      {u"1cm + 1in", 1, 1.0 + 2.54, 4},
      {u"1 IN + 72pt", 1, 2.0, 0},
      {u"2 inches", 1, 2.0, 9},
      {u"1m + 50cm", 1, 1.0 + 0.5, 5},
      {u"1ft + 6in", 1, 1.5, 1},
      {u"90\u00B0", 1, 90.0, 7},
      {u"50:200 + 1mm", 1, 25.0 + 1.0 / 25.4, -2},    // under percent the factor is 1
      {u"2*mm", 0, kUntouchedValue, kUntouchedUnit},  // the name leaves the stack short
      {u"mm", 0, kUntouchedValue, kUntouchedUnit},
      // Numbers as the runtime's conversion reads them.
      {u".5", 1, 0.5, -1},
      {u"1.5e2", 1, 150.0, -1},
      {u"1.", 1, 1.0, -1},
      {u".", 0, kUntouchedValue, kUntouchedUnit},
      // Syntax.
      {u"(1+2", 0, kUntouchedValue, kUntouchedUnit},
      {u"1+2)", 0, kUntouchedValue, kUntouchedUnit},
      {u"1+", 0, kUntouchedValue, kUntouchedUnit},
      {u"*2", 0, kUntouchedValue, kUntouchedUnit},
      {u";", 0, kUntouchedValue, kUntouchedUnit},
      {u"1;;", 0, kUntouchedValue, kUntouchedUnit},
      {u"  \t\n 4 \n", 1, 4.0, -1},
      {u"((((((((((((((((((((((((((((((1))))))))))))))))))))))))))))))", 1, 1.0, -1},
      // A leading sign pushes a 0 each: 100 values overflow the stack.
      {std::u16string(100, u'-') + u"1", 0, kUntouchedValue, kUntouchedUnit},
      {std::u16string(98, u'-') + u"1", 1, 1.0, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(AString(row.expr.c_str()).toStdString());
    ACalculator calc;
    if (row.before) calculate(calc, row.before);
    const Outcome out = calculate(calc, row.expr);
    EXPECT_EQ(out.result, row.result);
    EXPECT_DOUBLE_EQ(out.value, row.value);
    EXPECT_EQ(out.unit, row.unit);
  }

  ACalculator calc;
  double value = kUntouchedValue;
  int unit = kUntouchedUnit;
  EXPECT_EQ(calc.Calculate(nullptr, value, unit), 0);
  EXPECT_EQ(value, kUntouchedValue);
}

TEST_F(ACalculatorTest, SaysWhyAnExpressionFailed) {
  const struct {
    std::u16string expr;
    const char* why;
  } rows[] = {
      {u"", "the expression is empty"},
      {std::u16string(127, u'1'), "the expression is longer than 126 characters"},
      {u"2 3", "syntax error"},
      {u"1/0", "division by zero"},
      {u"1:0", "division by zero"},
      {u"7 abc + 1 xyz", "unknown name \"abc\""},
      {u"2*mm", "a value is missing (an operator or a name where a number belongs)"},
      {std::u16string(100, u'-') + u"1", "too many values"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(AString(row.expr.c_str()).toStdString());
    ACalculator calc;
    EXPECT_EQ(calculate(calc, row.expr).result, 0);
    EXPECT_EQ(calc.GetLastError(), row.why);
    EXPECT_EQ(calculate(calc, u"1in").result, 1);
    EXPECT_EQ(calc.GetLastError(), "");
  }
}

TEST_F(ACalculatorTest, SymbolTableHoldsAtMost127Names) {
  ACalculator calc;
  for (int i = 0; i < 127; ++i) {
    const std::u16string name = u"a" + AString::FastFormat(u"%d", i).toU16String();
    const Outcome out = calculate(calc, u"1 " + name);
    EXPECT_EQ(out.result, 0) << i;  // no unit: value written, 0 returned
    EXPECT_EQ(out.value, 1.0) << i;
  }
  EXPECT_EQ(calculate(calc, u"1 a5").value, 1.0);  // known names still work
  const Outcome full = calculate(calc, u"1 overflow");
  EXPECT_EQ(full.result, 0);
  EXPECT_EQ(full.value, kUntouchedValue);  // "symbol table full" is a failure
}

TEST_F(ACalculatorTest, LexemeStoreHolds1024Characters) {
  ACalculator calc;
  // Ten names of 100 characters use 1010 units with their terminators.
  for (char16_t c = u'a'; c < u'a' + 10; ++c) {
    EXPECT_EQ(calculate(calc, u"1 " + std::u16string(100, c)).value, 1.0);
  }
  ACalculator fits = calc;
  const Outcome last = calculate(fits, u"1 " + std::u16string(13, u'z'));  // 1023 used
  EXPECT_EQ(last.value, 1.0);
  const Outcome tooLong = calculate(calc, u"1 " + std::u16string(14, u'z'));  // would reach 1024
  EXPECT_EQ(tooLong.result, 0);
  EXPECT_EQ(tooLong.value, kUntouchedValue);
}

TEST_F(ACalculatorTest, FailuresLeaveNothingAndLeftoversNeverFillTheStack) {
  // Each row: the earlier expressions run in turn, `times` rounds, on one calculator; then the
  // last expression. "2*mm" has one operand of its own, so it reaches for a value left before.
  struct Row {
    std::vector<const char16_t*> earlier;
    int times;
    std::u16string expr;
    int result;
    double value;
  };
  const Row rows[] = {
      // Failures, however many, leave nothing behind.
      {{u"5+", u"1/0", u"(2", u"2 3"}, 50, u"2*3", 1, 6.0},
      {{u"5+"}, 150, u"2*mm", 0, kUntouchedValue},
      // A failure puts back what earlier calls left.
      {{u"7;2", u"5+"}, 1, u"2*mm", 1, 14.0},
      // First statements leave their values, which stay within reach but give way when an
      // evaluation needs the room.
      {{u"1;2"}, 150, u"2*3", 1, 6.0},
      {{u"7;2"}, 150, u"2*mm", 1, 14.0},
      {{u"7;2"}, 150, std::u16string(98, u'-') + u"1", 1, 1.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(AString(row.expr.c_str()).toStdString());
    ACalculator calc;
    for (int i = 0; i < row.times; ++i) {
      for (const char16_t* e : row.earlier) calculate(calc, e);
    }
    const Outcome out = calculate(calc, row.expr);
    EXPECT_EQ(out.result, row.result);
    EXPECT_DOUBLE_EQ(out.value, row.value);
  }
}

TEST_F(ACalculatorTest, CopiesOwnTheirState) {
  ACalculator original;
  calculate(original, u"5mm");
  ACalculator copy(original);
  EXPECT_EQ(calculate(copy, u"3").unit, 3);

  ACalculator assigned;
  assigned = copy;
  ACalculator moved;
  moved = static_cast<ACalculator&&>(assigned);
  EXPECT_EQ(calculate(moved, u"4").unit, 3);
  calculate(assigned, u"1 abc");
  EXPECT_EQ(calculate(assigned, u"2").unit, 3);

  // A fresh copy-assigned target forgets its own names.
  ACalculator target;
  calculate(target, u"1cm");
  target = ACalculator();
  EXPECT_EQ(calculate(target, u"2").unit, -1);
  EXPECT_EQ(calculate(original, u"2").unit, 3);
}

// Reloads the unit names with the degree name replaced, and restores the library's own names.
class TranslatedDegreeName {
 public:
  explicit TranslatedDegreeName(const char16_t* name) {
    { AUnits release; }  // the destructor frees the loaded names
    zr::platform::StringResources::installHostModule({{1022, name}});
    AUnits::initialize();
  }
  ~TranslatedDegreeName() {
    { AUnits release; }
    zr::platform::StringResources::removeHostModule();
    AUnits::initialize();
  }
};

TEST_F(ACalculatorTest, DegreeNameIsMatchedWholeOrScanningResumesAfterItsFirstCharacter) {
  TranslatedDegreeName degree(u"deg");
  ASSERT_EQ(std::u16string(AUnits::unitName(7)), u"deg");
  struct Row {
    const char16_t* expr;
    int result;
    double value;
    int unit;
  };
  const Row rows[] = {
      {u"90deg", 1, 90.0, 7},
      {u"2 * 3 deg", 1, 6.0, 7},
      {u"5dd", 1, 5.0, -1},              // both d skipped: no identifier, no unit
      {u"5d", 1, 5.0, -1},               // the name cut short by the end of the text
      {u"5de", 0, 5.0, kUntouchedUnit},  // "e" is read as an identifier after the d
      {u"5dmm", 1, 5.0, 3},              // after the d, "mm" is a unit name
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(AString(row.expr).toStdString());
    ACalculator calc;
    const Outcome out = calculate(calc, row.expr);
    EXPECT_EQ(out.result, row.result);
    EXPECT_DOUBLE_EQ(out.value, row.value);
    EXPECT_EQ(out.unit, row.unit);
  }
}

TEST_F(ACalculatorTest, UserDecimalSeparatorStartsANumber) {
  struct Row {
    const char* userLocale;
    const char* runtimeLocale;
    const char16_t* expr;
    int result;
    double value;
  };
  const Row rows[] = {
      {"de_DE.UTF-8", "de_DE.UTF-8", u"1,5", 1, 1.5},
      {"de_DE.UTF-8", "de_DE.UTF-8", u",5mm", 1, 0.5},
      {"C", "C", u",5", 1, 5.0},  // a comma is no separator: skipped
      {"C", "C", u"1.5", 1, 1.5},
      // The conversion runs under the runtime locale, which the library leaves to the host.
      {"de_DE.UTF-8", "C", u"1,5", 0, kUntouchedValue},
  };
  const std::string savedNumeric = std::setlocale(LC_NUMERIC, nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.userLocale) + " / " + row.runtimeLocale);
    ScopedEnv env("LC_ALL", row.userLocale);
    if (!std::setlocale(LC_NUMERIC, row.runtimeLocale)) GTEST_SKIP() << "locale not installed";
    ACalculator calc;
    const Outcome out = calculate(calc, row.expr);
    std::setlocale(LC_NUMERIC, savedNumeric.c_str());
    EXPECT_EQ(out.result, row.result);
    EXPECT_DOUBLE_EQ(out.value, row.value);
  }
}

}  // namespace
