#pragma once
// Emptying the record tables (graves, owners, lot comments) in memory, for
// a new database, the developer's clear command and imports.
namespace core {

// Cuts GrvGrid, OwnersGrid and LotcomGrid to their header rows and one free
// record row (each marked changed), empties every lot's burial list, shows
// the empty grave table in the select table and clears the search set and
// StoredFind's count. Nothing is written; the next save writes the tables.
void ClearRecordTables();

}  // namespace core
