// The pieces report layouts are built of: labels and other unbound
// controls, fields bound to a row's field, and sections.
#pragma once

#include <string>
#include <vector>

#include "library/contracts/Report.h"

namespace PeltaNom15 {

report::Control LayoutControl(std::string Name, report::ControlKind Kind, std::string Text,
                              double Left, double Width, const char* Style, double Top = 0);
// A field, with its title as a column of the on-screen grid.
report::Control LayoutField(std::string Name, std::string Field, double Left, double Width,
                            const char* Style, const char* Format = "", std::string Caption = {});
report::Section LayoutSection(const char* Name, report::SectionKind Kind, double Height,
                              std::vector<report::Control> Controls, const char* Group = "");
// A column of a printed table: its title in the page header and its field
// in the detail, numbers (those with a format) to the right.
struct LayoutColumn {
    const char* Title;
    const char* Field;
    double Width;
    const char* Format = "";
};
// The columns side by side from `Left` (moved past them): a caption label
// ("lbl" and the field, style "Caption", at `CaptionTop`) and a field
// ("txt" and the field, style "Number" or "Normal", titled for the
// on-screen grid) each.
void LayoutColumns(const std::vector<LayoutColumn>& Columns, double& Left,
                   std::vector<report::Control>& Captions, std::vector<report::Control>& Fields,
                   double CaptionTop = 0);
// A landscape table report named and titled so, with the styles its pieces
// name: "Normal", "Number", "Bold", "BoldNumber", "Heading", "Caption",
// "Group" and "Small".
report::Layout LayoutLandscapeTable(const std::string& Name, const std::string& Title);
// The foot of each page across the given width: a line, the date printed,
// the report's caption and "page of pages" at the right.
report::Section LayoutPageFooter(const std::string& Caption, double Width);
// A column left out of the print: its caption `Caption` and its field `Field`
// are hidden, the columns right of it move left by its width, and a band
// over it narrows (and is hidden when nothing is left under it).
void LayoutCollapseColumn(report::Layout& Layout, const std::string& Caption,
                          const std::string& Field);

}  // namespace PeltaNom15
