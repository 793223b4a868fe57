# Shows that AString::Format checks its arguments while compiling: calls whose arguments fit their
# conversions compile, and each kind of misfit (an 8-bit string, a number or a class object for
# %s, a conversion without its argument, an argument without a conversion, an unknown
# conversion) fails with the error that names it. Run with -DCOMPILER=<c++>
# -DSOURCE_DIR=<source tree> -DBINARY_DIR=<build tree> -DWORK_DIR=<scratch folder>.
file(MAKE_DIRECTORY ${WORK_DIR})
set(flags -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I${SOURCE_DIR} -I${BINARY_DIR}/include)
set(prelude [=[
#include <string>
#include "zrutil/core/AString.h"
void f(AString& s, const char16_t* fmt) {
  AString a(u"x");
  CString c(u"y");
  const char* n = "z";
  (void)a, (void)c, (void)n, (void)fmt;
]=])
# Each case: the statements, and the text the compiler's error must hold (none: must compile).
set(fitting [=[
  s.Format(u"%s %ls %s %hs %S %d %5.2f %*d %c %p %I64d %Lf %%s", a, a, c, n, n, 7, 2.5f, 3, 4,
           u'c', &a, 5LL, 1.0L);
  s.Format(fmt, a, c, 7, 2.5, n);
  s.Format(a, c);
  s = AString::FastFormat(u"%s", a);
]=])
set(narrow_for_s [=[ s.Format(u"printer %s", "cutter"); ]=])
set(narrow_for_s_expected formatArgumentDoesNotFitItsConversion)
set(number_for_s [=[ s = AString::FastFormat(u"%s", 7); ]=])
set(number_for_s_expected formatArgumentDoesNotFitItsConversion)
set(object_for_s [=[ s.Format(u"%s", std::u16string(u"x")); ]=])
set(object_for_s_expected formatArgumentDoesNotFitItsConversion)
set(number_for_f [=[ s.Format(u"%f", 7); ]=])
set(number_for_f_expected formatArgumentDoesNotFitItsConversion)
set(missing [=[ s.Format(u"%d of %d", 1); ]=])
set(missing_expected formatHasMoreConversionsThanArguments)
set(extra [=[ s.Format(u"%d", 1, 2); ]=])
set(extra_expected formatHasMoreArgumentsThanConversions)
set(unknown [=[ s.Format(u"%y", 1); ]=])
set(unknown_expected formatConversionIsUnknownOrUnfinished)
set(unfinished [=[ s.Format(u"100 %"); ]=])
set(unfinished_expected formatConversionIsUnknownOrUnfinished)
set(object_with_variable_format [=[ s.Format(fmt, std::string("x")); ]=])
set(object_with_variable_format_expected "no other objects")
foreach(name fitting narrow_for_s number_for_s object_for_s number_for_f missing extra unknown
        unfinished object_with_variable_format)
  file(WRITE ${WORK_DIR}/${name}.cpp "${prelude}${${name}}\n}\n")
  execute_process(COMMAND ${COMPILER} ${flags} ${WORK_DIR}/${name}.cpp
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  set(expected "${${name}_expected}")
  if(expected STREQUAL "")
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${name}: fitting arguments did not compile:\n${err}")
    endif()
  elseif(rc EQUAL 0)
    message(FATAL_ERROR "${name}: compiled, though its arguments do not fit the format")
  elseif(NOT err MATCHES "${expected}")
    message(FATAL_ERROR "${name}: failed for another reason than ${expected}:\n${err}")
  endif()
endforeach()
