#pragma once
// The sort window: one entry box per column the select table shows, in
// which the user types the column's sort level (1-5, "D" for descending).
// "Sort " writes the levels into header row 6 of the select table and asks
// the main window to sort (SortRequested "YES"); the sort itself is
// core::SortSelectTable.
#include <QDialog>
#include <cstdint>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

class frmSort : public QDialog {
  Q_OBJECT
 public:
  explicit frmSort(QWidget* parent = nullptr);
  void Form_Load();
  void Form_Activate();
  void cmdSort_Click();
  void cmdCancel_Click();
  void cmdHelp_Click();
  void Form_Unload();

  // Element 0 of each is the hidden template; rows 1, 2, ... one per shown
  // column of the select table, made at activation.
  std::vector<QLabel*> lblitem;
  std::vector<QLineEdit*> txtitem;
  QScrollArea* fraItems;  // holds the rows, scrolling when they pass the screen
  QPushButton* cmdSort;
  QCheckBox* chkSortAll;
  QPushButton* cmdCancel;
  QPushButton* cmdHelp;
  // The select table column of each row (element 0 unused).
  std::vector<int32_t> RowColumns;

 protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;  // Escape is Cancel
  void done(int r) override;

 private:
  void BuildSortRows();
  bool activated_ = false;
};

// The main window's "&Sort...": SortRequested "NO", the sort window modal
// over `mainWindow`; when it asked for a sort, the busy box "Sorting....."
// while the window is disabled and the select table sorted. True when sorted.
bool RunSortCommand(QWidget* mainWindow);
