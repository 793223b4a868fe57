// ACalculator: evaluates a one-line arithmetic expression typed into a numeric field, with unit
// names (in, mm, cm, ...), inch and foot marks, percent and degrees, and reports the value and
// the unit it is expressed in.
//
//   AUnits::initialize();
//   ACalculator calc;  double v = 0;  int unit = -1;
//   if (calc.Calculate(u"1in + 25.4mm", v, unit)) { /* v == 2, unit == 0 (inches) */ }
#pragma once
/// \file
/// \ingroup layer_geometry

#include <string>

#include "zrutil/collections/AStack.h"
#include "zrutil/geometry/AUnits.h"
#include "zrutil/platform/base/ZRExport.h"

/// A single-pass translator: a lexical analyser, a recursive-descent parser and an evaluator
/// working on the operand stack it derives from (100 values). The operand stack, the symbol
/// table (127 names) and the store of their characters persist from one Calculate to the next
/// on the same instance. The first unit of an expression (a name such as "mm", the inch mark
/// '"' or the foot mark "'") sets its unit; every later one converts the value before it into
/// that unit, each time it appears ("1' + 6\"" is 1.5 feet, "1in + 2mm + 3mm" adds both
/// millimetre values as inches). A failed Calculate leaves the operand stack as it found it. Values
/// left on the stack by earlier calls (the first statements of "1;2") stay within reach of later
/// expressions, but an evaluation always has the whole stack: carried values give way, oldest
/// first, when the room is needed. Copies own their whole state. One thread at a time per instance;
/// the unit names must have been loaded with AUnits::initialize(). \ingroup layer_geometry
class ZR_API ACalculator : public AStack {
 public:
  /// An empty operand stack and symbol table.
  ACalculator();
  /// A copy with its own stack, symbol table and carried values.
  ACalculator(const ACalculator& other) = default;
  /// Replaces the whole state with a copy of `other`'s.
  ACalculator& operator=(const ACalculator& other) = default;
  /// Copies (the state is fixed-size arrays, nothing to steal); `other` is left unchanged.
  ACalculator& operator=(ACalculator&& other) {
    return *this = static_cast<const ACalculator&>(other);
  }
  ~ACalculator() = default;

  /// Evaluates `expr` (1 to 126 characters). Returns 1 with `value` and `unit` set: an
  /// EUnitType index, -2 for percent, -1 for none. Returns 0 on any failure (empty, too long or
  /// null text, syntax error, division by zero, a full table or stack) leaving both untouched;
  /// except when the expression names identifiers but none of them (nor any left in the table
  /// by an earlier call) is a unit and no unit was seen: then `value` is set and 0 returned.
  int Calculate(const char16_t* expr, double& value, int& unit);

  /// Why the last Calculate returned 0, in English ("syntax error", "division by zero", "unknown
  /// name \"abc\"", "the expression is longer than 126 characters", ...); empty after one that
  /// returned 1.
  const std::string& GetLastError() const { return m_lastError; }

 private:
  static constexpr int kBufferSize = 128;
  static constexpr int kLexemeStoreSize = 1024;
  static constexpr int kSymbolTableSize = 128;
  static constexpr int kStackCapacity = 100;

  /// Token codes: the operator characters stand for themselves.
  static constexpr int kNumber = 256;
  static constexpr int kIdentifier = 259;
  static constexpr int kDone = 260;
  static constexpr int kEndOfInput = -1;

  /// Unit state before any unit was seen.
  static constexpr int kNoUnitSeen = -3;
  static constexpr int kPercent = -2;

  struct Entry {
    int lexeme = 0;  ///< offset of the name in the lexeme store
    int token = 0;
    double value = 0.0;
  };

  void init();
  void parse();
  void expr();
  void term();
  void factor();
  void match(int token);
  int lexan();
  int getch();
  void ungetch();
  int lookup(const char16_t* name) const;
  int insert(const char16_t* name, int token, double value);
  void emit_a(int token, double value);
  /// A unit (index `k`) written after a value: the expression's unit when it has none yet,
  /// else the value on top of the stack is converted from `k` into it.
  void applyUnit(int k);
  /// Pops an operand: from the stack, else from the values carried from earlier calls.
  double pop();
  /// Empties the stack into `out`, bottom first; returns the count.
  int takeStack(double* out);
  /// Refills the stack with `a` then `b` (bottom first), leaving out the first values of `a`
  /// when both do not fit.
  void refillStack(const double* a, int na, const double* b, int nb);
  /// The unit index (0 to 9) that `name` spells, ignoring case, or -1.
  static int unitIndexOf(const char16_t* name);

  double m_tokenValue;
  char16_t m_identifier[kBufferSize];
  char16_t m_input[kBufferSize];
  unsigned long long m_inputLength;
  int m_readPosition;
  char16_t m_lexemes[kLexemeStoreSize];
  int m_lastChar;
  Entry m_symbols[kSymbolTableSize];
  int m_lastEntry;
  int m_lookahead;
  int m_unit;
  /// The user's decimal separator, read at the start of each Calculate.
  char16_t m_decimalSeparator;
  /// During Calculate: the values earlier calls left on the stack, bottom first, set aside so
  /// that the expression has the whole stack; pop() reaches them when the stack runs empty.
  double m_carried[kStackCapacity];
  int m_carriedCount;
  /// Whether the token just read ends a value (a number or ")"): a unit then applies to it.
  bool m_afterValue = false;
  /// Why the last Calculate failed; empty after a success.
  std::string m_lastError;
  /// The first name of this Calculate that is not a unit (for the message).
  std::string m_unknownName;
};
