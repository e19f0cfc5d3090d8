#pragma once
// The map compiler's front end and its driver. A compile reads the map
// configuration (table map, MapGrid through MapCols) line by line, gathers
// records (an owner and its member text, continuation lines joined, comments
// cut), checks each owner, substitutes variables, and turns every member
// token into struc rows: type, id, owner, member chain, attribute, and
// formulas for width, height, left and top. The structure builder
// (builder.h) then evaluates the formulas and rebuilds the structure model.
//
// Every line of the configuration goes into the listing with the error
// lines of its record below it; the listing, progress and the loop question
// reach the caller through a CompileListener (listener.h). The compile state
// (severity, error count, passes) is in Compiler() (compiler_state.h).
//
// Front-end state lives in Compiler().Front while a compile runs; the operations
// below work on it the way one compile calls them, and are public so that
// tests can drive one step at a time.
#include <cstdint>
#include <string>

#include "mapcompiler/listener.h"
#include "mapcompiler/maptext.h"

namespace mapcompiler {

// --- driver -------------------------------------------------------------------

// One compile as the map editor runs it: "Compiling.....", ProcessMapFile,
// ChangedSinceCompile 0, then the summary "(Compile complete  ---  n errors
// found  ---  ...)", which is also returned.
std::string CompileMap(CompileListener& listener);

// One compile of MapGrid into StrucGrid: the front end, then the structure
// builder when lots and lot types exist (whatever the severity so far).
void ProcessMapFile();

// The front end alone: resets struc to MAP.1 and HDR.1, compiles every
// record, cuts the spare rows and checks that lots and lot types exist.
// True when the builder is to run.
bool CompileMapRecords();

// A compile whose structure is to be used, as the map editor and the
// unattended compile run it: CompileMap, with the errors the editor found
// while storing its text (MapTextToGrid) listed fatal under their rows; then,
// when the compile is not fatal, the first lot of cemetery "1" becomes
// current. A map whose cemetery 1 holds no lot is fatal too, listed "NO FIRST
// LOT FOUND UNDER CEM.1 - CHECK CONFIG", and the current location stays.
// Returns the summary.
std::string CompileMapForUse(CompileListener& listener, const MapRowErrors& rowErrors = {});

// Makes the first lot of cemetery "1" current. Without one the program ends
// with the model's "NO FIRST LOT FOUND" message.
void SetFirstLotCurrent();

// --- listing ------------------------------------------------------------------

// Lists "--ERROR--- " message " --ERROR--", counts it and raises the
// severity to at least 1; nothing while the builder is past an owner's first
// pass (PassCount above 1).
void ReportCompileError(const std::string& message);
// As ReportCompileError, and the compile is fatal (severity 2) even when the
// message itself is not listed.
void ReportFatalError(const std::string& message);

// A configuration line as the listing shows it: the owner padded with
// blanks to 11 characters (one blank after a longer owner), then the member
// text.
std::string ListingLineText(const std::string& owner, const std::string& members);

// A member cell ready to join its record: everything from the first " . "
// on is a comment (the text gets a blank at both ends first), the rest trimmed.
std::string StripMemberComment(const std::string& members);

// --- records, owners and variables ---------------------------------------------

// Checks OwnerText and sets OwnerType, OwnerId and OwnerRow, or defines the
// variable of a VBL owner.
void CheckOwner();
// Compiles MemberText into members of the owner OwnerRow.
void ProcessMembers();
// "/HSnn" or "/VSnn": the offset of the next placed member.
void SetSpacingOption(const std::string& token);
// The text with every "[name]" replaced by the variable's value. An unknown
// name, a "[" without its "]", or a value that keeps naming itself is listed
// and gives the text back as it was.
std::string SubstituteVariables(const std::string& text);
// 1-based index of the name (any case) in VarNames, 0 when absent.
size_t FindVariable(const std::string& name);
// Adds the variable (name upper-cased) or replaces its value.
void DefineVariable(const std::string& name, const std::string& value);

// --- member tokens, descriptors and ids ------------------------------------------

// Compiles MemberToken into members of the owner.
void ProcessMember();
// Fills MemberDescriptors from MemberToken for MemberType.
void ParseDescriptors();
// Appends the ids of one id item ("12", "1-10/B", "A01-A03", "/", "/HS5")
// to IdList.
void ExpandIdRange(const std::string& item);
// Adds MemberType.MemberId to the owner: row, chain, attribute, sizes and,
// but for lot types and grave cells, position.
void AddMember();

// --- rows, links, sizes and placement ----------------------------------------------

// Appends the struc row of MemberType.MemberId under OwnerType.OwnerId and
// makes it NewMemberRow. False (and the compile fatal, listed once) when the
// structure would pass its row limit.
bool AddStrucRow();
// Appends NewMemberRow to the owner OwnerRow's member chain.
void LinkToOwner();
// The first row of the type with the id (both any case; an empty id: any
// record of the type); 0 when none.
int32_t FindMemberRcd(const std::string& id, const std::string& type);
void SetMemberAttr();
void SetMemberWidth(int32_t lotTypeRow, int32_t graveRow);
void SetMemberHeight(int32_t lotTypeRow, int32_t graveRow);
// The position formulas of NewMemberRow from its neighbours.
void PlaceMember();
// The gap before position k of a gap list: the whole list when it has no
// "/", else item k - 1 of the "/" list; "" past its end.
std::string GetListItem(const std::string& list, int32_t k);

}  // namespace mapcompiler
