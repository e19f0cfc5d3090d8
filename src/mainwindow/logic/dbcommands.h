#pragma once
// The main window's database commands that act on the database as a whole:
// a new database made from the sample, the save in name order and the
// background picture. They reach the main window through core::Windows().
#include <functional>
#include <string>

#include "core/tablegrid.h"

namespace mainwindow {

// Checks a typed new-database name (trimmed here) and gives the path of the
// new file beside the open database: "" when it may be made, else the
// message to show. An empty name, a name that is no safe file name or holds
// wildcards, and a name whose file exists there in any letter case are
// refused.
std::string CheckNewDatabaseName(const std::string& typed, std::string& path);

// The cemetery information form a new database is named in. The program's
// is ShowCemeteryForm, the window core::Windows() shows; a test may give its
// own.
using CemeteryForm = std::function<void()>;
void ShowCemeteryForm();

// "&New": saves, asks for the name, copies the sample database to it and
// opens it, runs the cemetery form on it, empties the record tables, saves
// and shows it. False when nothing was made (the open database stays open
// and the form is not shown).
bool NewDatabase(const CemeteryForm& cemeteryForm = ShowCemeteryForm);

// The grave table's record rows in name order: last name, then first name,
// each compared as the select table sorts; equal names keep their order.
void SortGraveRows(core::TableGrid& graves);
// "Save in Sorted order": sorts, saves and opens the database again, so
// that every record number is its row again. No reload when the save did
// not get through (the sorted table stays unsaved in memory).
void SaveSorted();

// A ratio as the pattern "###.##" writes it: no leading zero, at most two
// decimals, the point always written (".67", "1.", "1.5").
std::string FormatRatio(double value);

// "Update Background Picture": the picture dialog, the picture stretched
// over the main window (windowHeight x windowWidth in any unit), the
// question with both ratios; Yes copies it over the database's picture
// and saves. True when the picture was made permanent.
bool ChangeBackgroundPicture(double windowHeight, double windowWidth);

}  // namespace mainwindow
