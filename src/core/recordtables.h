#pragma once
// Emptying the record tables (graves, owners, lot comments) in memory, for
// a new database, the developer's clear command and imports.
namespace core {

// Cuts GrvGrid, OwnersGrid and LotcomGrid to their header rows and one free
// record row (each marked changed), empties every lot's burial list, shows
// the empty grave table in the select table and clears the search set and
// StoredFind's count. Nothing is written; the next save writes the tables.
void ClearRecordTables();

// Only the cut of the three tables, for a caller that fills them again at
// once and then rebuilds the burial lists, the select table and the search
// set itself (rebuilding them over the empty tables first would be undone
// unseen, at the cost of freeing every row the select table holds).
void EmptyRecordTables();

}  // namespace core
