// Numeric dialog fields: parsing and formatting tables, text set only when it changes, fields
// typed into with Qt Test (a percentage of the present length, a unit refused by a plain field
// keeping the dialog open), the validation rules and the range message.
#include "zrutil/ui/NumericFields.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cfloat>
#include <functional>
#include <memory>
#include <numbers>

#include "zrutil/platform/seams/MessageBoxPresenter.h"
#include "zrutil/platform/seams/ScriptedMessageBoxPresenter.h"
#include "zrutil/ui/CDialog.h"

using zr::platform::MessageBoxPresenter;
using zr::platform::ScriptedMessageBoxPresenter;

namespace {

// Converts UTF-16 to UTF-8 so gtest can compare and print the strings.
std::string utf8(const std::u16string& s) {
  return QString::fromStdU16String(s).toStdString();
}

// A matching suffix sets a unit code, and its case does not matter ("5in", "5 IN"). Unknown
// trailing text, or a trailing space, gives -1. Text with no number returns 0 and leaves the unit
// untouched.
TEST(NumericFieldsTest, SimpleFloatParse) {
  struct Row {
    const char16_t* text;
    int result;
    double value;
    EUnitType unit;
  } rows[] = {
      {u"abc", 0, 0, 99},  {u"", 0, 0, 99},           {u"0 mm", 1, 0, 3},
      {u"5in", 1, 5, 8},   {u"5 IN", 1, 5, 8},        {u"  -2.5 cm", 1, -2.5, 4},
      {u"7", 1, 7, -1},    {u"7 furlongs", 1, 7, -1}, {u"-x", 1, 0, -1},
      {u"3in ", 1, 3, -1}, {u"12\u00B0", 1, 12, 7},   {u"1 inches", 1, 1, 9},
  };
  for (const Row& row : rows) {
    double value = 0;
    // 99 is preset so a parse that leaves the unit untouched shows up in the unit check.
    EUnitType unit = 99;
    EXPECT_EQ(MySimpleFloatParse(row.text, value, unit), row.result) << utf8(row.text);
    if (row.result) {
      EXPECT_DOUBLE_EQ(value, row.value) << utf8(row.text);
    }
    EXPECT_EQ(unit, row.unit) << utf8(row.text);
  }
  double value = 0;
  EUnitType unit = 99;
  // A null string is refused like empty text.
  EXPECT_EQ(MySimpleFloatParse(nullptr, value, unit), 0);
}

// Values are stored in inches and radians: 1.0 at unit 3 shows as 25.40mm, and pi as an angle as
// 180.0°. 0.0004 switches to scientific notation while 0.004 does not.
TEST(NumericFieldsTest, FormatFigure) {
  struct Row {
    double value;
    int kind;
    EUnitType unit;
    int precision;
    const char16_t* expected;
  } rows[] = {
      {0.0004, kFigureScientificLength, 0, 3, u"4.000e-04in"},
      {0.004, kFigureScientificLength, 0, 3, u"0.004in"},
      {0.0, kFigureScientificLength, 3, 2, u"0.00mm"},
      {1.0, kFigureLength, 3, 2, u"25.40mm"},
      {1.0, kFigureLength, 99, 2, u"1.00in"},    // an unknown unit: unit 0, factor 1
      {1.0, kFigureLength, 3, 11, u"25.400mm"},  // above 10: the figure precision
      {std::numbers::pi, kFigureAngle, 3, 1, u"180.0\u00B0"},
      {50.0, kFigurePercent, 0, 1, u"50.0%"},
      {1.235, kFigurePlain, 3, 2, u"1.24"},
  };
  CDialog dialog;
  // One edit serves every row; each format overwrites its text.
  CWnd* edit = dialog.addEdit(1001, 0, 0);
  for (const Row& row : rows) {
    MyFormatFigure(edit->GetSafeHwnd(), row.value, row.kind, row.unit, row.precision);
    CString text;
    edit->GetWindowText(text);
    EXPECT_EQ(utf8(text), utf8(row.expected));
  }
  MyFormatFigure(nullptr, 1.0, kFigurePlain, 0, 2);  // no window: nothing happens
}

TEST(NumericFieldsTest, SetWindowTextLeavesAnUnchangedFieldAlone) {
  CDialog dialog;
  CWnd* edit = dialog.addEdit(1001, 0, 0);
  auto* line = qobject_cast<QLineEdit*>(edit->GetWidget());
  line->setText(QStringLiteral("25.40mm"));
  line->setCursorPosition(2);
  // The text is identical, so it is not set again and the cursor stays at 2.
  MySetWindowText(edit->GetSafeHwnd(), u"25.40mm");
  EXPECT_EQ(line->cursorPosition(), 2) << "the same text is not set again";
  MySetWindowText(edit->GetSafeHwnd(), u"25.50mm");
  EXPECT_EQ(line->text(), QStringLiteral("25.50mm"));
}

// A dialog with one numeric field (1001) of the kind the test chooses, and OK and Cancel.
class FieldDialog : public CDialog {
 public:
  // Called from DoDataExchange, so each test picks its own DDX/DDV calls.
  std::function<void(CDataExchange*)> exchange;

  FieldDialog() {
    addEdit(1001, 0, 0, 2);
    addPushButton(IDOK, u"OK", 1, 0);
    addPushButton(IDCANCEL, u"Cancel", 1, 1);
  }
  QLineEdit* field() const { return qobject_cast<QLineEdit*>(GetDlgItem(1001)->GetWidget()); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override { exchange(pDX); }
};

// While the dialog runs: types `text` over the field and presses OK, then hands over to
// `after` (which must end the dialog when OK did not).
void typeAndPressOk(FieldDialog& dialog, const QString& text,
                    std::function<void()> after = nullptr) {
  // A zero-delay timer runs once DoModal's event loop has started. The dialog is captured by
  // reference and must outlive DoModal.
  QTimer::singleShot(0, [&dialog, text, after] {
    dialog.GetDialog()->activateWindow();
    // The field must be in an active window for the typed keys to reach it.
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.GetDialog()));
    dialog.GetDlgItem(IDOK)->SetFocus();  // the focus elsewhere: Fail must bring it back
    // Clearing first makes the typed text replace the formatted value.
    dialog.field()->clear();
    QTest::keyClicks(dialog.field(), text);
    // The OK click runs the data exchange. If that fails, the dialog stays open and `after` has to
    // end it.
    QTest::mouseClick(dialog.GetDlgItem(IDOK)->GetWidget(), Qt::LeftButton);
    if (after) after();
  });
}

class ScriptedFieldsTest : public ::testing::Test {
 protected:
  // A scripted presenter records message boxes instead of showing them. The previous presenter is
  // restored in TearDown.
  void SetUp() override { previous_ = MessageBoxPresenter::install(script_); }
  void TearDown() override { MessageBoxPresenter::install(previous_); }
  std::shared_ptr<ScriptedMessageBoxPresenter> script_ =
      std::make_shared<ScriptedMessageBoxPresenter>();
  std::shared_ptr<MessageBoxPresenter> previous_;
};

TEST_F(ScriptedFieldsTest, PercentageOfALengthFieldTakesThePresentValue) {
  FieldDialog dialog;
  double inches = 1.0;
  // Unit 0 at precision 3 gives the first text "1.000in".
  dialog.exchange = [&](CDataExchange* pDX) { DDX_Length_Double(pDX, 1001, inches, 0, 3); };
  QString shownFirst;
  // This timer is queued before typeAndPressOk's, so the text is read before anything is typed.
  QTimer::singleShot(0, [&] { shownFirst = dialog.field()->text(); });
  typeAndPressOk(dialog, QStringLiteral("50%"));
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(shownFirst, QStringLiteral("1.000in"));
  // "50%" is taken of the present 1.0 inch, giving 0.5.
  EXPECT_DOUBLE_EQ(inches, 0.5);
  EXPECT_EQ(dialog.field()->text(), QStringLiteral("0.500in")) << "reformatted";
}

TEST_F(ScriptedFieldsTest, ExpressionsAndUnitsIntoLengthAndAngleFields) {
  struct Row {
    int kind;
    EUnitType unit;
    double start;
    const char* typed;
    double expected;
  } rows[] = {
      {kFigureLength, 3, 1.0, "25.4mm + 1in", 2.0},
      {kFigureLength, 3, 1.0, "2*25.4", 2.0},    // no unit: the field's (mm)
      {kFigureLength, 0, 1.0, "1.000001", 1.0},  // closer than 1e-5: kept as it was
      {kFigureAngle, 0, 0.0, "90", std::numbers::pi / 2},
      {kFigurePercent, 0, 20.0, "2in", 20.0},  // a length into a percentage: ignored
      {kFigurePercent, 0, 20.0, "35%", 35.0},
  };
  for (const Row& row : rows) {
    // A fresh dialog for each row, since DoModal ends it.
    FieldDialog dialog;
    double v = row.start;
    dialog.exchange = [&](CDataExchange* pDX) {
      MyTextFloatFormat(pDX, 1001, &v, v, row.kind, row.unit, 3);
    };
    typeAndPressOk(dialog, QString::fromUtf8(row.typed));
    EXPECT_EQ(dialog.DoModal(), IDOK) << row.typed;
    EXPECT_NEAR(v, row.expected, 1e-12) << row.typed;
  }
}

TEST_F(ScriptedFieldsTest, PlainFieldRefusesAUnitAndStaysOpenOnTheField) {
  FieldDialog dialog;
  double v = 3.0;
  // A plain field takes numbers only, so "5mm" fails the exchange.
  dialog.exchange = [&](CDataExchange* pDX) { DDX_Pure_Double(pDX, 1001, v, 2); };
  bool stillOpen = false;
  bool fieldFocused = false;
  QString selected;
  // These checks run after the OK click, while the dialog is still open.
  typeAndPressOk(dialog, QStringLiteral("5mm"), [&] {
    stillOpen = dialog.GetDialog()->isVisible();
    fieldFocused = QApplication::focusWidget() == dialog.field();
    selected = dialog.field()->selectedText();
    // Ending with IDCANCEL stops the modal loop the failed OK left running.
    dialog.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(fieldFocused);
  EXPECT_EQ(selected, QStringLiteral("5mm"));
  // The failed exchange leaves v as it was.
  EXPECT_EQ(v, 3.0);
  EXPECT_TRUE(script_->calls().empty()) << "the calculator's failures are not shown";
}

TEST_F(ScriptedFieldsTest, EmptyFieldStandsForNoValue) {
  FieldDialog dialog;
  double v = kFigureNoValue;
  dialog.exchange = [&](CDataExchange* pDX) { DDX_Length_Double(pDX, 1001, v, 3, 1); };
  // Loading kFigureNoValue gives an empty field.
  ASSERT_TRUE(dialog.UpdateData(FALSE));
  EXPECT_TRUE(dialog.field()->text().isEmpty());
  // Saving the empty field keeps kFigureNoValue.
  ASSERT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(v, kFigureNoValue);
  // Without a unit the field's unit 3 applies: 12.7 mm is 0.5 in.
  dialog.field()->setText(QStringLiteral("12.7"));
  ASSERT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_DOUBLE_EQ(v, 0.5);
}

TEST_F(ScriptedFieldsTest, RangeMessageThroughTheMessageBox) {
  FieldDialog dialog;
  double v = 1.0;
  dialog.exchange = [&](CDataExchange* pDX) {
    // The bounds 0.5 and 1.0 in show as 12.7 and 25.4 mm. 25.5 mm is above them, so UpdateData
    // fails with one message.
    DDX_Length_Double(pDX, 1001, v, 3, 1);
    DDV_MinMax_Length_Double(pDX, v, 0.5, 1.0, 3, 1, TRUE);
  };
  dialog.field()->setText(QStringLiteral("25.5mm"));
  EXPECT_FALSE(dialog.UpdateData(TRUE));
  const auto calls = script_->calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(utf8(calls[0].text), std::string("Please enter a number between 12.7 and 25.4 "));
  EXPECT_EQ(utf8(calls[0].caption), std::string("Error"));
  EXPECT_EQ(calls[0].style, 0x12030u);  // exclamation, task-modal, foreground
}

// Runs `check` in a saving (or loading) exchange; true when it failed the exchange.
bool fails(std::function<void(CDataExchange*)> check, BOOL saving = TRUE) {
  CDialog dialog;
  CDataExchange dx(&dialog, saving);
  try {
    check(&dx);
  } catch (CUserException* e) {
    e->Delete();
    return true;
  }
  return false;
}

TEST_F(ScriptedFieldsTest, ValidationRules) {
  const double deg = std::numbers::pi / 180;
  struct Row {
    const char* what;
    std::function<void(CDataExchange*)> check;
    bool fails;
    const char* message;  // null: no message
  } rows[] = {
      {"tolerance 1e-5", [](CDataExchange* dx) { MyDDV_MinMaxDouble(dx, 1.000009, 0, 1, 1, 2); },
       false, nullptr},
      {"just outside", [](CDataExchange* dx) { MyDDV_MinMaxDouble(dx, 1.0001, 0, 1, 1, 2); }, true,
       "Please enter a number between 0.00 and 1.00 "},
      {"no message", [](CDataExchange* dx) { MyDDV_MinMaxDouble(dx, 2, 0, 1, 0, 2); }, true,
       nullptr},
      {"huge bound", [](CDataExchange* dx) { DDV_MinMax_Pure_Double(dx, -1, 0, 1e12, 1); }, true,
       "Please enter a number between 0.000 and 1.000e+12 "},
      {"length at a bound",
       [](CDataExchange* dx) { DDV_MinMax_Length_Double(dx, 0.5, 0.5, 1, 3, 1, 1); }, false,
       nullptr},
      {"length 25.5 mm",
       [](CDataExchange* dx) { DDV_MinMax_Length_Double(dx, 1.00394, 0.5, 1, 3, 1, 1); }, true,
       "Please enter a number between 12.7 and 25.4 "},
      {"length within 0.001 in",
       [](CDataExchange* dx) { DDV_MinMax_Length_Double(dx, 1.0009, 0.5, 1, 3, 1, 1); }, false,
       nullptr},
      {"length, no upper bound",
       [](CDataExchange* dx) { DDV_MinMax_Length_Double(dx, 1e6, 0.5, HUGE_VAL, 3, -1, 1); }, false,
       nullptr},
      {"angle",
       [deg](CDataExchange* dx) { DDV_MinMax_Angle_Double(dx, 100 * deg, 0, 90 * deg, 1); }, true,
       "Please enter a number between 0.000 and 90.000 "},
      {"angle, open below",
       [deg](CDataExchange* dx) {
         DDV_MinMax_Angle_Double(dx, -1e6 * deg, -HUGE_VAL, 90 * deg, 1);
       },
       false, nullptr},
      {"float, no tolerance", [](CDataExchange* dx) { DDV_MinMaxFloat_KX(dx, 1.0001f, 0.f, 1.f); },
       true, "Please enter a number between 0.000000 and 1.000000 "},
      {"int", [](CDataExchange* dx) { DDV_MinMaxInt_KX(dx, -5, -4, 4); }, true,
       "Please enter a number between -4 and 4 "},
      {"int inside", [](CDataExchange* dx) { DDV_MinMaxInt_KX(dx, 4, -4, 4); }, false, nullptr},
      {"uint", [](CDataExchange* dx) { DDV_MinMaxUInt_KX(dx, 4000000000u, 0, 3000000000u); }, true,
       "Please enter a number between 0 and 3000000000 "},
  };
  for (const Row& row : rows) {
    script_->reset();
    EXPECT_EQ(fails(row.check), row.fails) << row.what;
    const auto calls = script_->calls();
    if (row.message) {
      ASSERT_EQ(calls.size(), 1u) << row.what;
      EXPECT_EQ(utf8(calls[0].text), std::string(row.message)) << row.what;
    } else {
      EXPECT_TRUE(calls.empty()) << row.what;
    }
    // Loading checks nothing.
    script_->reset();
    // A loading exchange never fails and shows no box.
    EXPECT_FALSE(fails(row.check, FALSE)) << row.what;
    EXPECT_TRUE(script_->calls().empty()) << row.what;
  }
  // The integer checks do not bring the box to the foreground.
  script_->reset();
  fails([](CDataExchange* dx) { DDV_MinMaxInt_KX(dx, 9, 0, 1); });
  ASSERT_EQ(script_->calls().size(), 1u);
  EXPECT_EQ(script_->calls()[0].style, 0x2030u);
}

TEST_F(ScriptedFieldsTest, AngleFieldBringsTheValueIntoOneTurn) {
  struct Row {
    double radians;
    const char* shown;
  } rows[] = {{5 * std::numbers::pi, "180.0\u00B0"},
              {-5 * std::numbers::pi, "-180.0\u00B0"},
              {1e300, nullptr}};  // far out: ends, within one turn
  // 5π and -5π become 180.0° and -180.0°. For 1e300 only the range and termination are checked.
  for (const Row& row : rows) {
    FieldDialog dialog;
    double v = row.radians;
    dialog.exchange = [&](CDataExchange* pDX) { DDX_Angle_Double(pDX, 1001, v, 1); };
    // Loading writes the reduced angle back into v, which the bound check then sees.
    ASSERT_TRUE(dialog.UpdateData(FALSE));
    EXPECT_LE(std::fabs(v), 2 * std::numbers::pi);
    if (row.shown) {
      EXPECT_EQ(dialog.field()->text(), QString::fromUtf8(row.shown));
    }
  }
}

TEST_F(ScriptedFieldsTest, MissingControlExchangesNothing) {
  FieldDialog dialog;
  double v = 2.0;
  // No control 4711 exists: the exchange succeeds and leaves v at 2.0.
  dialog.exchange = [&](CDataExchange* pDX) { DDX_Pure_Double(pDX, 4711, v, 2); };
  EXPECT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(v, 2.0);
}

}  // namespace
