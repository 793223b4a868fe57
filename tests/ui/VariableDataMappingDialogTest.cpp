// The variable data mapping dialog: the rows and columns it opens with, row selection and the
// column chooser, and the map that OK gives back (Cancel leaving the caller's).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <map>

#include "zrutil/ui/AVariableDataMappingDialog.h"

namespace {

using Map = std::map<int, int>;
using Dialog = AVariableDataMappingDialog;

// Adds the items in the order given.
AStringArray strings(std::initializer_list<const char16_t*> items) {
  AStringArray a;
  for (const char16_t* s : items) a.Add(s);
  return a;
}

// The dialog with its row list and column chooser, found once by run and handed to each test's
// action.
struct Controls {
  CWnd* dialog;
  QTreeWidget* list;
  QComboBox* chooser;
  // Reads the label that names the selected row's keyword.
  QString keyword() const {
    CString text;
    dialog->GetDlgItem(Dialog::kKeywordLabel)->GetWindowText(text);
    return QString::fromUtf16(text.GetString());
  }
  // Column 1 of each row in order: the data column shown, empty when the row has none.
  QStringList second() const {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(1);
    return out;
  }
  // setCurrentIndex alone emits no activated signal. The dialog writes a row's column only on
  // activated; the second test shows that a selection the dialog makes itself writes nothing.
  void choose(int index) const {  // as the user does: the chooser's activated item
    chooser->setCurrentIndex(index);
    emit chooser->activated(index);
  }
  // Moving the current row makes the dialog update the keyword label and the chooser.
  void selectRow(int row) const { list->setCurrentItem(list->topLevelItem(row)); }
  void press(int id) const {
    QTest::mouseClick(dialog->GetDlgItem(id)->GetWidget(), Qt::LeftButton);
  }
};

// Runs the dialog, acting on it once it is up; returns the function's result.
int run(const AStringArray& keywords, const AStringArray& columns, Map& mapping,
        std::function<void(const Controls&)> act) {
  bool acted = false;
  // Locals captured by reference outlive this callback because showVariableDataMappingDialog
  // blocks in its modal loop until the action closes the dialog.
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    CWnd* dialog = CWnd::FromWidget(modal);
    Controls c{dialog,
               qobject_cast<QTreeWidget*>(dialog->GetDlgItem(Dialog::kMappingList)->GetWidget()),
               qobject_cast<QComboBox*>(dialog->GetDlgItem(Dialog::kColumnChooser)->GetWidget())};
    ASSERT_NE(c.list, nullptr);
    ASSERT_NE(c.chooser, nullptr);
    acted = true;
    act(c);
  });
  // Returns 1 after OK and 0 after Cancel in these tests; mapping is read on entry and written
  // only by OK.
  const int result = showVariableDataMappingDialog(keywords, columns, mapping, nullptr);
  EXPECT_TRUE(acted);
  return result;
}

// Keywords with no map entry show the first column, and OK writes column 0 for each keyword index:
// {0,0}, {1,0}, {2,0}.
TEST(VariableDataMappingDialogTest, ThreeKeywordsWithoutEntriesStartOnTheFirstColumn) {
  Map mapping;
  const int result = run(strings({u"Name", u"City", u"Zip"}), strings({u"First", u"Second"}),
                         mapping, [](const Controls& c) {
                           EXPECT_EQ(c.list->headerItem()->text(0), "Keyword");
                           EXPECT_EQ(c.list->headerItem()->text(1), "Data Column");
                           EXPECT_EQ(c.list->columnWidth(0), 200);
                           EXPECT_EQ(c.list->columnWidth(1), 200);
                           EXPECT_EQ(c.second(), QStringList({"First", "First", "First"}));
                           EXPECT_EQ(c.keyword(), "Name");
                           EXPECT_EQ(c.chooser->count(), 2);
                           EXPECT_EQ(c.chooser->currentText(), "First");
                           c.press(IDOK);
                         });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(mapping, (Map{{0, 0}, {1, 0}, {2, 0}}));
}

// Traced through: -1 shows blank and stays -1. 7 names none of the three columns, so it shows
// blank and comes back as -1. 1 shows "Str" and stays 1. Row 3, chosen "Town" (index 2), comes
// back as 2.
TEST(VariableDataMappingDialogTest, NegativeKeptBeyondTheColumnsBecomesNegativeChoiceWritten) {
  Map mapping{{0, -1}, {1, 7}, {2, 1}, {3, -1}};
  const int result = run(strings({u"A", u"B", u"C", u"D"}), strings({u"Street", u"Str", u"Town"}),
                         mapping, [](const Controls& c) {
                           EXPECT_EQ(c.second(), QStringList({"", "", "Str", ""}));
                           EXPECT_EQ(c.chooser->currentIndex(), -1) << "row 0 has no column";
                           // Selecting row 2 selects the first name beginning with "Str": "Street".
                           c.selectRow(2);
                           EXPECT_EQ(c.keyword(), "C");
                           EXPECT_EQ(c.chooser->currentText(), "Street");
                           EXPECT_EQ(c.second()[2], "Str")
                               << "a selection made by the dialog writes nothing";
                           // The user chooses "Town" for row 3.
                           c.selectRow(3);
                           c.choose(2);
                           EXPECT_EQ(c.second()[3], "Town");
                           c.press(IDOK);
                         });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(mapping, (Map{{0, -1}, {1, -1}, {2, 1}, {3, 2}}));
}

// choose(0) writes row 0 inside the dialog, yet Cancel returns 0 and leaves the caller's map
// untouched, key 5 included.
TEST(VariableDataMappingDialogTest, CancelLeavesTheCallersMap) {
  Map mapping{{0, 1}, {5, 3}};
  const int result =
      run(strings({u"A", u"B"}), strings({u"X", u"Y"}), mapping, [](const Controls& c) {
        c.choose(0);
        c.press(IDCANCEL);
      });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(mapping, (Map{{0, 1}, {5, 3}}));
}

// OK replaces the map with one entry per keyword index. No keywords leaves it empty, dropping
// {4,4}; no columns gives every keyword -1 and blank rows.
TEST(VariableDataMappingDialogTest, NoKeywordsOrNoColumns) {
  Map mapping{{4, 4}};
  EXPECT_EQ(run(AStringArray(), strings({u"X"}), mapping,
                [](const Controls& c) {
                  EXPECT_EQ(c.list->topLevelItemCount(), 0);
                  c.press(IDOK);
                }),
            1);
  EXPECT_TRUE(mapping.empty());

  EXPECT_EQ(run(strings({u"A", u"B"}), AStringArray(), mapping,
                [](const Controls& c) {
                  EXPECT_EQ(c.chooser->count(), 0);
                  EXPECT_EQ(c.second(), QStringList({"", ""}));
                  c.press(IDOK);
                }),
            1);
  EXPECT_EQ(mapping, (Map{{0, -1}, {1, -1}}));
}

}  // namespace
