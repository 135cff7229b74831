// Reading the database into recordsets: a query's rows as an open recordset
// shaped by the declared column types, the lists screens show, empty lists
// of a given shape, and the application parameters.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bll/store/database.h"
#include "platform/automation/variant.h"
#include "platform/data/recordset.h"

namespace pelta::bll {

// Names of tables, columns and fields compare without regard to ASCII case.
bool sameName(std::string_view a, std::string_view b) noexcept;

// Field shapes for columns that are expressions (no declared type).
FieldDef field(const char* name, FieldType type);
FieldDef decimalField(const char* name, uint8_t precision, uint8_t scale);

// The shape of result column `column` of `st`: the field of the same name in
// `given`, else the field its declared type makes; nullopt for an
// expression of no declared type that `given` does not shape.
struct ResultShape {
    FieldDef field;
    ColumnType type;
};
std::optional<ResultShape> resultShape(const Statement& st, int column,
                                       std::span<const FieldDef> given);

// `sql` prepared with `params` bound by position.
std::unique_ptr<Statement> prepareBound(Database& db, std::string_view sql,
                                        std::span<const Variant> params);

// Runs `sql` with `params` bound by position and reads every row into an open
// recordset. Fields follow the declared types of the result columns;
// `fields` gives the shape of columns that are expressions (matched by name),
// others take the kind of their first value. Rows come back unmodified.
Ref<Recordset> readRecordset(Database& db, std::string_view sql,
                             std::span<const Variant> params = {},
                             std::span<const FieldDef> fields = {});

// An empty, open recordset of the given shape: what a list whose table belongs
// to another part of the system answers.
Ref<Recordset> emptyList(std::initializer_list<FieldDef> fields);
Ref<Recordset> emptyList(std::span<const FieldDef> fields);
// An empty reference list of ID, Code and Name.
Ref<Recordset> emptyKeyed();

// A list a screen shows: its SELECT (without WHERE/ORDER BY), the key
// expression for refreshing one row, the order, and the shape of columns
// that are expressions (as readRecordset takes it), so that a row read by
// itself has the fields of the whole list.
struct ListDef {
    std::string select;
    std::string keyExpr;
    std::string orderBy;
    std::vector<FieldDef> fields = {};
};
// The list of a screen: every row, or only the row of `key`.
Ref<Recordset> readList(Database& db, const ListDef& list);
Ref<Recordset> readListRow(Database& db, const ListDef& list, const std::string& key);

// A reference list a form offers, answered as `property`: SELECT `columns`
// FROM `from` WHERE `where` ORDER BY `orderBy`, with `fields` shaping the
// columns that are expressions. Without `from` the list belongs to another
// part of the system and is answered empty, of `fields` (ID, Code and Name
// when none).
struct ReferenceList {
    const char* property = nullptr;
    const char* columns = nullptr;
    const char* from = nullptr;
    const char* where = "IsActive = 1";  // "": every row
    const char* orderBy = nullptr;
    std::vector<FieldDef> fields = {};
    // An application parameter bound to ?1 of the columns or the condition
    // (Null when it is not set).
    const char* param = nullptr;
};
Ref<Recordset> readReferenceList(Database& db, const ReferenceList& list);

// The text of an application parameter (sys_settings); empty when it is
// missing or Null.
std::string setting(Database& db, std::string_view name);

// Text as typed: Empty, Null and text of spaces and tabs are blank; trimmed
// drops the spaces and tabs around it.
bool isBlank(const Variant& v);
std::string trimmed(const Variant& v);

}  // namespace pelta::bll
