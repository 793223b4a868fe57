// The variable data mapping dialog.
#include "zrutil/ui/AVariableDataMappingDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

namespace {

QString toQString(const AString& s) {
  // Copies by length from the UTF-16 buffer, so no terminator is needed.
  return QString::fromUtf16(s.GetString(), s.GetLength());
}

AString fromQString(const QString& s) {
  // The reverse conversion copies the QString's UTF-16 units by count into the AString.
  return AString(
      std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())));
}

AString loadString(unsigned id) {
  AString s;
  s.LoadStringW(id);
  return s;
}

}  // namespace

AVariableDataMappingDialog::AVariableDataMappingDialog(const AStringArray& keywords,
                                                       const AStringArray& columns,
                                                       const std::map<int, int>& mapping)
    : m_mapping(mapping) {
  for (int i = 0; i < keywords.GetSize(); ++i) m_keywords.Add(keywords.GetAt(i));
  for (int i = 0; i < columns.GetSize(); ++i) m_columns.Add(columns.GetAt(i));
  SetWindowText(u"Variable Data Mapping");
  QDialog* dialog = GetDialog();
  // Without a dialog no controls are made and m_list stays null; OnInitDialog and OnOK check for
  // that.
  if (!dialog) return;
  auto* layout = static_cast<QGridLayout*>(dialog->layout());
  if (CWnd* label = addStatic(kKeywordLabel, u"", 0, 0)) {
    static_cast<QLabel*>(label->GetWidget())->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  addStatic(kMapToLabel, u"map to:", 0, 1);

  // Layout: the chooser spans grid columns 2–3 of row 0, the list all four columns of row 1, and
  // the buttons columns 2 and 3 of row 2.
  m_chooser = new QComboBox;  // a drop-down list: not editable
  m_chooser->setEditable(false);
  layout->addWidget(m_chooser, 0, 2, 1, 2);
  m_chooserWnd.Attach(m_chooser);
  m_chooserWnd.SetDlgCtrlID(kColumnChooser);
  // Only the user's choice writes into the list, not a selection made here.
  QObject::connect(m_chooser, &QComboBox::activated, m_chooser,
                   [this](int index) { columnChosen(index); });

  m_list = new QTreeWidget;
  m_list->setRootIsDecorated(false);
  m_list->setColumnCount(2);
  m_list->setHeaderLabels({toQString(loadString(17000)), toQString(loadString(17001))});
  m_list->header()->setStretchLastSection(false);
  m_list->setColumnWidth(0, 200);
  m_list->setColumnWidth(1, 200);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);  // full-row selection
  m_list->setMinimumWidth(420);
  layout->addWidget(m_list, 1, 0, 1, 4);
  m_listWnd.Attach(m_list);
  m_listWnd.SetDlgCtrlID(kMappingList);
  // Any change of the list selection, by the user or by code, updates the keyword label and the
  // chooser through rowSelected.
  QObject::connect(m_list, &QTreeWidget::itemSelectionChanged, m_list, [this] { rowSelected(); });

  addPushButton(IDOK, u"OK", 2, 2);
  addPushButton(IDCANCEL, u"Cancel", 2, 3);
}

BOOL AVariableDataMappingDialog::OnInitDialog() {
  ADialog::OnInitDialog();
  if (!m_list) return TRUE;
  // Cleared first, so running the initialisation again does not duplicate rows. Row i stands for
  // keyword i, which OnOK relies on.
  m_list->clear();
  for (int i = 0; i < m_keywords.GetSize(); ++i) {
    auto entry = m_mapping.find(i);
    // The default column 0 is written into the dialog's own map, so the map grows by one entry for
    // each unmapped keyword.
    if (entry == m_mapping.end()) entry = m_mapping.emplace(i, 0).first;
    const int column = entry->second;
    const AString name =
        column >= 0 && column < m_columns.GetSize() ? m_columns.GetAt(column) : AString();
    m_list->addTopLevelItem(new QTreeWidgetItem({toQString(m_keywords.GetAt(i)), toQString(name)}));
  }
  {
    // Signals are blocked so that rowSelected does not run before the chooser is filled; the label
    // and the chooser are then set by hand below.
    const QSignalBlocker block(m_list);
    if (m_list->topLevelItemCount() > 0) m_list->setCurrentItem(m_list->topLevelItem(0));
  }
  if (CWnd* label = GetDlgItem(kKeywordLabel)) {
    label->SetWindowText(m_keywords.GetSize() > 0 ? m_keywords.GetAt(0).GetString() : u"");
  }
  m_chooser->clear();
  for (int i = 0; i < m_columns.GetSize(); ++i) m_chooser->addItem(toQString(m_columns.GetAt(i)));
  m_chooser->setCurrentIndex(-1);  // filled, nothing selected yet
  // m_mapping[0] exists because the loop above inserted it. A negative column leaves the chooser
  // empty.
  if (m_keywords.GetSize() > 0 && m_mapping[0] >= 0) {
    selectInChooser(fromQString(m_list->topLevelItem(0)->text(1)));
  }
  return TRUE;
}

void AVariableDataMappingDialog::selectInChooser(const AString& name) {
  // The first name that begins with `name`, ignoring case, as a drop-down list's select-by-text
  // search from the start does; an empty name selects nothing.
  if (name.IsEmpty()) {
    m_chooser->setCurrentIndex(-1);
    return;
  }
  // For example, with items "Amount" and "Am", the name "Am" selects "Amount" at index 0.
  const int at = m_chooser->findText(toQString(name), Qt::MatchStartsWith);
  // When no item matches, the chooser's previous selection stays.
  if (at >= 0) m_chooser->setCurrentIndex(at);
}

void AVariableDataMappingDialog::rowSelected() {
  QTreeWidgetItem* row = m_list->currentItem();
  // The current item can remain set while nothing is selected; only a selected row updates the
  // label and the chooser.
  if (!row || !row->isSelected()) return;
  if (CWnd* label = GetDlgItem(kKeywordLabel)) label->SetWindowText(fromQString(row->text(0)));
  selectInChooser(fromQString(row->text(1)));
}

void AVariableDataMappingDialog::columnChosen(int index) {
  QTreeWidgetItem* row = m_list->currentItem();
  if (!row || index < 0) return;
  // Only the row's text changes; m_mapping is rebuilt from these texts in OnOK.
  row->setText(1, m_chooser->itemText(index));
}

void AVariableDataMappingDialog::OnOK() {
  // Cleared first, so entries for indices beyond the rows do not survive into the result.
  m_mapping.clear();
  for (int i = 0; m_list && i < m_list->topLevelItemCount(); ++i) {
    m_mapping[i] = find(m_columns, fromQString(m_list->topLevelItem(i)->text(1)));
  }
  EndDialog(IDOK);
}

int showVariableDataMappingDialog(const AStringArray& keywords, const AStringArray& columns,
                                  std::map<int, int>& mapping, CWnd* /*parent*/) {
  AVariableDataMappingDialog dialog(keywords, columns, mapping);
  // The dialog works on a copy, so cancelling leaves the caller's map as it was.
  if (dialog.DoModal() != IDOK) return 0;
  mapping = dialog.getMapping();
  return 1;
}
