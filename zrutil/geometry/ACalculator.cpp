// ACalculator: lexical analysis, recursive descent and immediate evaluation of one expression.
#include "zrutil/geometry/ACalculator.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "zrutil/core/AString.h"
#include "zrutil/platform/text/LocaleInfo.h"

namespace {

/// A failure of the translator; Calculate catches it (and the stack's own) and returns 0.
struct TranslatorError {
  const char* text;
};

// The throw unwinds the whole recursive descent back to the try in Calculate, whatever depth the
// parser has reached.
[[noreturn]] void raise(const char* text) {
  throw TranslatorError{text};
}

bool isDigit(int c) {
  return c >= u'0' && c <= u'9';
}

bool isLetter(int c) {
  // Testing c >= 0 first keeps kEndOfInput (-1) from being cast to a char16_t and tested as a
  // character.
  return c >= 0 && zr::platform::LocaleInfo::isLetter(static_cast<char16_t>(c));
}

}  // namespace

// The base gets kStackCapacity (100) places, the same count that m_carried and the arrays in
// Calculate are sized for.
ACalculator::ACalculator() : AStack(kStackCapacity) {
  init();
}

void ACalculator::init() {
  Make_Empty();
  m_tokenValue = -1.0;
  std::memset(m_identifier, 0, sizeof m_identifier);
  std::memset(m_input, 0, sizeof m_input);
  m_inputLength = 0;
  m_readPosition = 0;
  std::memset(m_lexemes, 0, sizeof m_lexemes);
  // With -1, the first name inserted starts at offset 0 of the lexeme store.
  m_lastChar = -1;
  for (Entry& entry : m_symbols) entry = Entry();
  // Slot 0 of the symbol table is never filled, so lookup can use 0 for a name that is not found.
  m_lastEntry = 0;
  m_lookahead = kDone;
  m_unit = 0;
  m_decimalSeparator = u'.';
  std::fill_n(m_carried, kStackCapacity, 0.0);
  m_carriedCount = 0;
}

int ACalculator::Calculate(const char16_t* text, double& value, int& unit) {
  m_lastError.clear();
  // Counting stops at kBufferSize - 1 (127), so any text of 127 or more characters is rejected
  // below without being read to its end. A null text counts 0 and is reported as empty.
  size_t length = 0;
  while (text != nullptr && length < kBufferSize - 1 && text[length] != 0) ++length;
  if (length == 0) {
    m_lastError = "the expression is empty";
    return 0;
  }
  if (length >= kBufferSize - 1) {
    m_lastError = "the expression is longer than 126 characters";
    return 0;
  }

  std::memcpy(m_input, text, length * sizeof(char16_t));
  // The appended ';' closes the last statement, so parse's match(';') succeeds on "1+2" just as on
  // "1+2;". The two extra characters fit because length is at most 126.
  m_input[length] = u';';
  m_input[length + 1] = 0;
  m_inputLength = length + 1;
  m_readPosition = 0;
  m_unit = kNoUnitSeen;
  m_afterValue = false;
  m_unknownName.clear();
  m_decimalSeparator = zr::platform::LocaleInfo::userDecimalSeparator();

  // What earlier calls left waits aside; a failure puts it back as it was.
  double before[kStackCapacity];
  // The stack is emptied before parsing, so the expression gets all 100 places. Earlier values
  // wait in m_carried, and pop() reaches them when the stack runs empty.
  const int beforeCount = takeStack(before);
  std::copy_n(before, beforeCount, m_carried);
  m_carriedCount = beforeCount;
  double result = 0.0;
  bool failed = false;
  try {
    parse();
    result = pop();
  } catch (const TranslatorError& e) {
    failed = true;
    m_lastError = e.text;
  } catch (const std::exception&) {  // the stack's "AStack is full" / "AStack is empty"
    failed = true;
    // An empty stack with nothing carried left means a pop found no operand; otherwise a push
    // found the stack full.
    m_lastError = Is_Empty() && m_carriedCount == 0 ? "a value is missing (an operator or a name "
                                                      "where a number belongs)"
                                                    : "too many values";
  }
  if (failed) {
    refillStack(before, beforeCount, nullptr, 0);  // what the evaluation pushed is dropped
    m_carriedCount = 0;
    return 0;
  }
  // The statements before the last one leave their values on top of the carried ones.
  double rest[kStackCapacity];
  // For "1;2", parse leaves 1 and 2, the pop above returns 2, and rest is {1}. With 5 carried from
  // an earlier call, the stack ends as 5, 1. Carried values consumed by pop() are not restored.
  const int restCount = takeStack(rest);
  refillStack(m_carried, m_carriedCount, rest, restCount);
  m_carriedCount = 0;
  value = result;

  if (m_unit != kNoUnitSeen) {
    unit = m_unit;
    return 1;
  }
  // No unit was seen, and the table holds no names at all, from this call or any earlier one.
  if (m_lastEntry == 0) {
    unit = -1;
    return 1;
  }
  // The table still holds names from earlier calls, so the oldest entry that spells a unit gives
  // the unit.
  for (int i = 1; i <= m_lastEntry; ++i) {
    const int k = unitIndexOf(m_lexemes + m_symbols[i].lexeme);
    if (k >= 0) {
      unit = k;
      return 1;
    }
  }
  m_lastError = "unknown name \"" + m_unknownName + "\"";
  return 0;
}

void ACalculator::parse() {
  // Each statement is evaluated as it is parsed and its value stays on the stack. The loop ends
  // when lexan reports kDone after the final ';'.
  m_lookahead = lexan();
  while (m_lookahead != kDone) {
    expr();
    match(u';');
  }
}

void ACalculator::expr() {
  // Operators are applied left to right: "8-3-2" emits 8-3 first, then 5-2, giving 3.
  term();
  while (m_lookahead == u'+' || m_lookahead == u'-') {
    const int op = m_lookahead;
    match(op);
    term();
    emit_a(op, m_tokenValue);
  }
}

void ACalculator::term() {
  // An identifier after a factor is consumed with no operation. So "2 mm * 3" multiplies 2 by 3
  // after lexan has already applied the unit to the pushed 2.
  factor();
  for (;;) {
    if (m_lookahead == u'*' || m_lookahead == u'/' || m_lookahead == u':') {
      const int op = m_lookahead;
      match(op);
      factor();
      emit_a(op, m_tokenValue);
    } else if (m_lookahead == kIdentifier) {
      match(kIdentifier);  // a unit name after a number: already applied by lexan
    } else {
      return;
    }
  }
}

void ACalculator::factor() {
  switch (m_lookahead) {
    case u'(':
      match(u'(');
      expr();
      match(u')');
      break;
    case kNumber:
      emit_a(kNumber, m_tokenValue);
      match(kNumber);
      break;
    case kIdentifier:
      // A name standing as a factor pushes no value, so an operator after it finds its operand
      // missing.
      match(kIdentifier);
      break;
    case u'+':
    case u'-': {
      // A leading sign applies to the whole term: -2*3 is 0 - (2*3).
      const int sign = m_lookahead;
      Push(0.0);
      match(sign);
      term();
      emit_a(sign, m_tokenValue);
      break;
    }
    default:
      raise("syntax error");
  }
}

void ACalculator::match(int token) {
  // Any token out of place, such as a missing ")", ends the whole evaluation here.
  if (m_lookahead != token) raise("syntax error");
  m_lookahead = lexan();
}

int ACalculator::getch() {
  // m_inputLength counts the appended ';', so the end of input is reported only after it.
  if (m_readPosition < 0 || static_cast<unsigned long long>(m_readPosition) >= m_inputLength) {
    return kEndOfInput;
  }
  return m_input[m_readPosition++];
}

void ACalculator::ungetch() {
  if (m_readPosition > 0) --m_readPosition;
}

int ACalculator::lexan() {
  // Unit 7's name is matched here, character by character, before any letter test. A whole match
  // sets m_unit directly without applyUnit, so no value is converted.
  const char16_t* degree = AUnits::unitName(7);
  int c = getch();
  while (c != kEndOfInput) {
    if (c == u' ' || c == u'\t' || c == u'\n') {
      // blanks between tokens
    } else if (c == u'"') {
      // The two mark characters apply units 0 and 1 exactly as a typed unit name would.
      applyUnit(0);
    } else if (c == u'\'') {
      applyUnit(1);
    } else if (c == u'%') {
      // Percent is set directly, replacing any unit seen before, with no conversion.
      m_unit = kPercent;
    } else if (degree != nullptr && degree[0] != 0 && c == degree[0]) {
      // The degree name; on a partial match scanning resumes after its first character.
      int matched = 0;
      bool whole = true;
      for (int i = 1; degree[i] != 0; ++i) {
        const int next = getch();
        if (next != degree[i]) {
          if (next != kEndOfInput) ungetch();
          whole = false;
          break;
        }
        ++matched;
      }
      if (whole) {
        m_unit = 7;
      } else {
        while (matched-- > 0) ungetch();
      }
    } else if (c == u'.' || c == m_decimalSeparator || isDigit(c)) {
      // Stepping back lets parseDouble start at the number's first character, including a leading
      // separator.
      ungetch();
      const size_t start = static_cast<size_t>(m_readPosition);
      const size_t available = static_cast<size_t>(m_inputLength) - start;
      size_t used = 0;
      m_tokenValue = zr::platform::LocaleInfo::parseDouble(m_input + start, available, &used);
      // The unconverted rest moves to the start of the input buffer.
      const size_t rest = available - used;
      // For "12+3;", used is 2, so "+3;" moves to offset 0, m_inputLength becomes 3 and reading
      // restarts at 0.
      std::memmove(m_input, m_input + start + used, rest * sizeof(char16_t));
      m_input[rest] = 0;
      m_inputLength = rest;
      m_readPosition = 0;
      m_afterValue = true;
      return kNumber;
    } else if (isLetter(c)) {
      int n = 0;
      while (isLetter(c) || isDigit(c)) {
        if (n >= kBufferSize - 1) raise("a name longer than 127 characters");
        m_identifier[n++] = static_cast<char16_t>(c);
        c = getch();
      }
      m_identifier[n] = 0;
      // The character that ended the name is stepped back over, so the next lexan reads it as a
      // token.
      if (c != kEndOfInput) ungetch();

      int index = lookup(m_identifier);
      // A name is stored once; later occurrences, in this call or a later one, find the same
      // entry.
      if (index == 0) index = insert(m_identifier, kIdentifier, 0.0);
      const int k = unitIndexOf(m_identifier);
      if (k >= 0) {
        applyUnit(k);
      } else if (m_unknownName.empty()) {
        m_unknownName = AString(m_identifier).toUtf8();
      }
      m_afterValue = false;
      m_tokenValue = static_cast<double>(index);
      return kIdentifier;
    } else if (c == u'(' || c == u')' || c == u'*' || c == u'+' || c == u'-' || c == u'/' ||
               c == u':' || c == u';') {
      m_tokenValue = -1.0;
      // A ")" ends a value, so a unit right after it applies to the bracketed result, as in "1in +
      // (1+2)mm".
      m_afterValue = c == u')';
      return c;
    }
    // Anything else is skipped silently.
    c = getch();
  }
  return kDone;
}

int ACalculator::lookup(const char16_t* name) const {
  // The search runs from the newest entry, and 0 is returned for a name not stored.
  for (int i = m_lastEntry; i > 0; --i) {
    if (std::u16string_view(m_lexemes + m_symbols[i].lexeme) == std::u16string_view(name)) {
      return i;
    }
  }
  return 0;
}

int ACalculator::insert(const char16_t* name, int token, double value) {
  const int length = static_cast<int>(std::u16string_view(name).size());
  // Entries run from 1 to 127, so a 128th distinct name fails.
  if (m_lastEntry + 1 >= kSymbolTableSize) raise("too many names (127 at most)");
  // Each name takes its length plus a terminating 0 in the 1024-character store. For example, a
  // first name "mm" takes offsets 0 to 2, and the next name starts at 3.
  if (m_lastChar + 1 + length >= kLexemeStoreSize) raise("too many names (their text is full)");
  ++m_lastEntry;
  Entry& entry = m_symbols[m_lastEntry];
  entry.lexeme = m_lastChar + 1;
  entry.token = token;
  entry.value = value;
  std::memcpy(m_lexemes + entry.lexeme, name, static_cast<size_t>(length + 1) * sizeof(char16_t));
  m_lastChar += length + 1;
  return m_lastEntry;
}

void ACalculator::applyUnit(int k) {
  if (m_unit == kNoUnitSeen) {
    m_unit = k;
    return;
  }
  // A unit that follows no value (as in "1in + mm") has nothing to convert.
  if (!m_afterValue || k == m_unit) return;
  // The value before the unit is in unit k: express it in the expression's unit.
  const double v = pop();
  Push(v / AUnits::perInchFactor(k) * AUnits::perInchFactor(m_unit));
}

void ACalculator::emit_a(int token, double value) {
  switch (token) {
    case u'*':
    case u'+':
    case u'-':
    case u'/':
    case u':': {
      // The right operand is on top: for "8/2", b is 2 and a is 8, giving 4.
      const double b = pop();
      const double a = pop();
      if (token == u'*') {
        Push(a * b);
      } else if (token == u'+') {
        Push(a + b);
      } else if (token == u'-') {
        Push(a - b);
      } else {
        // Both "/" and ":" test the divisor before anything is pushed.
        if (b == 0.0) raise("division by zero");
        if (token == u'/') {
          Push(a / b);
        } else {
          // For example, "1:4" pushes 25 and makes the expression's unit percent.
          Push(a / b * 100.0);
          m_unit = kPercent;  // a as a percentage of b
        }
      }
      break;
    }
    case kNumber:
      Push(value);
      break;
    default:
      break;
  }
}

double ACalculator::pop() {
  // Carried values are taken newest first, from the end of m_carried, and only once the
  // expression's own values are used up.
  if (Is_Empty() && m_carriedCount > 0) return m_carried[--m_carriedCount];
  return Pop();
}

int ACalculator::takeStack(double* out) {
  int n = 0;
  while (!Is_Empty() && n < kStackCapacity) out[n++] = Pop();
  std::reverse(out, out + n);
  return n;
}

void ACalculator::refillStack(const double* a, int na, const double* b, int nb) {
  Make_Empty();
  const int room = static_cast<int>(GetCapacity());
  // With 80 values in a and 30 in b, the loop starts a at index 10, so the ten oldest values of a
  // are dropped to make room for all of b.
  for (int i = std::max(0, na + nb - room); i < na; ++i) Push(a[i]);
  for (int i = std::max(0, nb - room); i < nb; ++i) Push(b[i]);
}

int ACalculator::unitIndexOf(const char16_t* name) {
  const AString text(name);
  // Unit names 0 to 9 are compared without regard to case, a null name is skipped, and the lowest
  // matching index wins.
  for (int k = 0; k <= 9; ++k) {
    const char16_t* unitName = AUnits::unitName(k);
    if (unitName != nullptr && text.CompareNoCase(unitName) == 0) return k;
  }
  return -1;
}
