// The kinds of the flat reference lists: their groups in the tree, captions,
// fields, rights and places, and the grid columns each kind shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/contracts/Controls.h"

namespace PeltaNom15 {

struct FlatKind {
    int32_t Kind = 0;
    int32_t Group = 0;        // index into FlatGroupCaptions
    std::string Fields;       // "Code, Name, IsActive"; empty: the kind has none
    int32_t FirstRight = 0;   // 0: none
    int32_t SecondRight = 0;  // 0: none
    int32_t TreePosition = 0;
};

// The six groups of the tree, in their order.
const std::vector<std::string>& FlatGroupCaptions();
// Every kind, by kind number (0 to 58).
const std::vector<FlatKind>& FlatKinds();
// Null for a number that is no kind.
const FlatKind* FindFlatKind(int32_t Kind);
// The kind's caption ("Валути"); empty for a number that is no kind.
std::string FlatKindCaption(int32_t Kind);
// The kind's field names in their order.
std::vector<std::string> FlatFields(int32_t Kind);
// Kinds that stay read-only (command 919 is not offered).
bool FlatReadOnly(int32_t Kind);
// The screen whose rights decide whether the kind may be changed: its second
// right number, else its first, else the list itself.
std::string FlatChangeScreen(int32_t Kind);

// The grid's columns for the kind: its fields, then the key, the audit
// stamps and the fields the screen keeps itself, hidden.
std::vector<ColumnDecl> FlatColumns(int32_t Kind);

// What a drop-down column of the kind offers: the rows of a reference set
// of the read ("Countries"), or fixed values ("гр.|с.|..."; each value is
// its own text unless given as "value=text").
struct FlatColumnList {
    std::string Column;
    std::string Reference;
    std::string Fixed;
};
std::vector<FlatColumnList> FlatColumnLists(int32_t Kind);

// The fields whose values must not repeat in another row of the kind, in
// the order of its uniqueness filter; empty when the kind has none.
std::vector<std::string> FlatUniqueFields(int32_t Kind);

// The caption of a field in the kind's grid.
std::string FlatFieldCaption(int32_t Kind, const std::string& Field);

}  // namespace PeltaNom15
