// The "Variable Data Mapping" dialog: the user assigns a data column to each keyword of a
// variable-data design. showVariableDataMappingDialog runs it modally and returns the assignment
// as a map from keyword index to column index (-1: no column).
//
//   std::map<int, int> mapping;                       // keyword index -> column index
//   if (showVariableDataMappingDialog(keywords, columns, mapping, nullptr)) use(mapping);
#pragma once
/// \file
/// \ingroup layer_ui

#include <map>

#include "zrutil/collections/AStringArray.h"
#include "zrutil/ui/ADialog.h"
#include "zrutil/ui/ZRUiExport.h"

class QComboBox;
class QTreeWidget;

/// GUI thread only. Works on its own copy of the map; the caller's is touched only by
/// showVariableDataMappingDialog, after OK.
/// \ingroup layer_ui
class ZR_UI_API AVariableDataMappingDialog : public ADialog {
 public:
  /// Control identifiers.
  static constexpr int kKeywordLabel = 1139;
  /// Control identifier of the "map to:" label.
  static constexpr int kMapToLabel = 1142;
  /// Control identifier of the combo box that picks the selected keyword's column.
  static constexpr int kColumnChooser = 1134;
  /// Control identifier of the list of keywords and their columns.
  static constexpr int kMappingList = 1136;

  /// A dialog over copies of the keyword and column names and of `mapping` (keyword index to
  /// column index); the controls are made here, filled in OnInitDialog.
  AVariableDataMappingDialog(const AStringArray& keywords, const AStringArray& columns,
                             const std::map<int, int>& mapping);

  /// Fills the list (one row per keyword: the keyword and its mapped column's name, empty for
  /// -1 or an index beyond the columns; a keyword without an entry is mapped to column 0), selects
  /// row 0 and fills the chooser, selecting the name of row 0's column.
  BOOL OnInitDialog() override;
  /// Maps each row to the index of its second column's text among the columns (exactly), -1 when
  /// it is not there, then ends the dialog with IDOK.
  void OnOK() override;
  /// The dialog's map (the result after OK).
  const std::map<int, int>& getMapping() const { return m_mapping; }

 private:
  void rowSelected();
  void columnChosen(int index);
  void selectInChooser(const AString& name);

  AStringArray m_keywords;
  AStringArray m_columns;
  std::map<int, int> m_mapping;
  QComboBox* m_chooser = nullptr;
  QTreeWidget* m_list = nullptr;
  CWnd m_chooserWnd, m_listWnd;
};

/// Runs the dialog modally. 1 when the user closed it with OK: `mapping` is then replaced by the
/// dialog's result; 0 otherwise, with `mapping` unchanged. `parent` is not used (the dialog is a
/// window of its own).
ZR_UI_API int showVariableDataMappingDialog(const AStringArray& keywords,
                                            const AStringArray& columns,
                                            std::map<int, int>& mapping, CWnd* parent);
