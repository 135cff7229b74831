// One line per control or grid column when a screen declares its layout.
#pragma once

#include <string>

#include "library/contracts/Controls.h"
#include "library/contracts/Extenders.h"

namespace PeltaNom15 {

inline ControlDecl Control(std::string Name, ControlKind Kind, std::string Caption = {},
                           std::string Field = {}, std::string Group = {}) {
    ControlDecl c;
    c.Name = std::move(Name);
    c.Kind = Kind;
    c.Caption = std::move(Caption);
    c.Field = std::move(Field);
    c.Group = std::move(Group);
    return c;
}

// A column bound to the field of its key.
inline ColumnDecl Bound(std::string Key, std::string Caption, bool Visible = true,
                        std::string Format = {}) {
    ColumnDecl c;
    c.Field = Key;
    c.Key = std::move(Key);
    c.Caption = std::move(Caption);
    c.Visible = Visible;
    c.Format = std::move(Format);
    return c;
}

// A bound column the user edits with `Editor`.
inline ColumnDecl Column(std::string Field, std::string Caption, EditorKind Editor,
                         bool Visible = true, std::string Format = {}) {
    ColumnDecl c = Bound(std::move(Field), std::move(Caption), Visible, std::move(Format));
    c.Editor = Editor;
    return c;
}

// A column the screen fills itself (no field).
inline ColumnDecl Computed(std::string Key, std::string Caption, bool Visible = true,
                           std::string Format = {}) {
    ColumnDecl c = Bound(std::move(Key), std::move(Caption), Visible, std::move(Format));
    c.Field.clear();
    return c;
}

// An attribute of a detail form's attribute grid, with the reference list a
// list or tree list offers (empty: none), one line each:
//   attrib::Entry(2, "Нето тегло", "WeightNeto", "Help ...", "#,##0.000#####")
struct AttributeDef {
    AttribDecl Decl;
    const char* Reference = "";
};

namespace attrib {

inline AttributeDef Any(int32_t Group, const char* Caption, const char* Field, AttribEditor Editor,
                        const char* Help, const char* Format = "", const char* Reference = "",
                        const char* Values = "", const char* Shown = "") {
    AttributeDef a;
    a.Decl.Group = Group;
    a.Decl.Caption = Caption;
    a.Decl.Field = Field;
    a.Decl.Editor = Editor;
    a.Decl.Format = Format;
    a.Decl.Values = Values;
    a.Decl.ShownField = Shown;
    a.Decl.Help = Help;
    a.Reference = Reference;
    return a;
}
// Text, or a number in `Format`.
inline AttributeDef Entry(int32_t Group, const char* Caption, const char* Field, const char* Help,
                          const char* Format = "") {
    return Any(Group, Caption, Field, AttribEditor::Entry, Help, Format);
}
// A row of the reference list `Reference`.
inline AttributeDef List(int32_t Group, const char* Caption, const char* Field,
                         const char* Reference, const char* Help) {
    return Any(Group, Caption, Field, AttribEditor::List, Help, "", Reference);
}
// One of the `Values` "0|text|1|text...".
inline AttributeDef Fixed(int32_t Group, const char* Caption, const char* Field, const char* Values,
                          const char* Help) {
    return Any(Group, Caption, Field, AttribEditor::FixedList, Help, "", "", Values);
}
inline AttributeDef Check(int32_t Group, const char* Caption, const char* Field, const char* Help) {
    return Any(Group, Caption, Field, AttribEditor::CheckBox, Help);
}
// A record of another nomenclature, shown by the head field `Shown`.
inline AttributeDef Pick(int32_t Group, const char* Caption, const char* Field, const char* Shown,
                         const char* Help) {
    return Any(Group, Caption, Field, AttribEditor::Selector, Help, "", "", "", Shown);
}

}  // namespace attrib

}  // namespace PeltaNom15
