/*
 * Builds report layouts from plain values. Controls, fields and sections are filled member by
 * member, and LayoutColumns lays captions and their matching fields left to right.
 * LayoutLandscapeTable and LayoutPageFooter give the common frame, and LayoutCollapseColumn edits
 * a finished layout to drop one column. Every style name set on controls here is one of those
 * LayoutLandscapeTable declares.
 */
#include "library/reports/mdReportLayout.h"

namespace PeltaNom15 {

report::Control LayoutControl(std::string Name, report::ControlKind Kind, std::string Text,
                              double Left, double Width, const char* Style, double Top) {
    report::Control c;
    c.Name = std::move(Name);
    c.Kind = Kind;
    c.Text = std::move(Text);
    c.Left = Left;
    c.Top = Top;
    c.Width = Width;
    c.StyleName = Style;
    return c;
}

report::Control LayoutField(std::string Name, std::string Field, double Left, double Width,
                            const char* Style, const char* Format, std::string Caption) {
    report::Control c =
        LayoutControl(std::move(Name), report::ControlKind::Field, {}, Left, Width, Style);
    c.Field = std::move(Field);
    c.Format = Format;
    c.Caption = std::move(Caption);
    return c;
}

report::Section LayoutSection(const char* Name, report::SectionKind Kind, double Height,
                              std::vector<report::Control> Controls, const char* Group) {
    report::Section s;
    s.Name = Name;
    s.Kind = Kind;
    s.Height = Height;
    s.Controls = std::move(Controls);
    s.GroupField = Group;
    return s;
}

void LayoutColumns(const std::vector<LayoutColumn>& Columns, double& Left,
                   std::vector<report::Control>& Captions, std::vector<report::Control>& Fields,
                   double CaptionTop) {
    for (const LayoutColumn& c : Columns) {
        const std::string name = c.Field;
        // A column is numeric when its format is non-empty. Format is dereferenced, so it must not
        // be null; the default "" satisfies this.
        const bool number = *c.Format != 0;
        Captions.push_back(LayoutControl("lbl" + name, report::ControlKind::Label, c.Title, Left,
                                         c.Width, "Caption", CaptionTop));
        // Texts keep off the number before them.
        const double pad = number ? 0.5 : 1.5;
        Fields.push_back(LayoutField("txt" + name, c.Field, Left + pad, c.Width - pad - 0.5,
                                     number ? "Number" : "Normal", c.Format, c.Title));
        // Left advances by the full width, so the next column starts where this one ends and the
        // caller gets the right edge back.
        Left += c.Width;
    }
}

report::Layout LayoutLandscapeTable(const std::string& Name, const std::string& Title) {
    using report::Align;
    report::Layout l;
    l.Name = Name;
    l.Title = Title;
    l.Landscape = true;
    l.Styles = {{"Normal", 8},
                {"Number", 8, false, false, Align::Right},
                {"Bold", 8, true},
                {"BoldNumber", 8, true, false, Align::Right},
                {"Heading", 14, true, false, Align::Center},
                {"Caption", 7, true, false, Align::Center, true},
                {"Group", 9, true},
                {"Small", 7}};
    return l;
}

report::Section LayoutPageFooter(const std::string& Caption, double Width) {
    using report::ControlKind;
    // The date takes 0 to 40 and the caption runs from 45 to Width − 52. The page number fills the
    // last 40, leaving a gap of 12 before it.
    return LayoutSection(
        "PageFooter", report::SectionKind::PageFooter, 8,
        {LayoutControl("lnFooter", ControlKind::Line, {}, 0, Width, "Small", 1),
         LayoutControl("txtDate", ControlKind::Date, "%1", 0, 40, "Small", 2),
         LayoutControl("txtFooter", ControlKind::Label, Caption, 45, Width - 97, "Small", 2),
         LayoutControl("txtPage", ControlKind::PageNumber, "Стр. %1 от %2", Width - 40, 40, "Small",
                       2)});
}

void LayoutCollapseColumn(report::Layout& Layout, const std::string& Caption,
                          const std::string& Field) {
    report::Control* caption = Layout.Find(Caption);
    // A missing or already hidden caption returns at once, so collapsing the same column twice
    // does not shift the others twice.
    if (!caption || !caption->Visible) return;
    const double left = caption->Left, width = caption->Width, right = left + width;
    constexpr double kSlack = 0.01;
    caption->Visible = false;
    if (report::Control* field = Layout.Find(Field)) field->Visible = false;
    // Only the page header and detail sections are shifted; the other sections keep their
    // positions.
    for (auto& s : Layout.Sections) {
        if (s.Kind != report::SectionKind::PageHeader && s.Kind != report::SectionKind::Detail)
            continue;
        for (auto& c : s.Controls) {
            // The caption and any control named Field are skipped, so they keep their place while
            // hidden.
            if (&c == caption || c.Name == Field) continue;
            // Take a column from 20 to 50. A control starting at 50 moves to 20, and one starting
            // at 30, inside the column, does not move; kSlack absorbs rounding in the positions.
            if (c.Left >= right - kSlack) {
                c.Left -= width;
            } else if (s.Kind == report::SectionKind::PageHeader && c.Left <= left + kSlack &&
                       c.Left + c.Width >= right - kSlack) {
                c.Width -= width;  // a band over the column
                if (c.Width < kSlack) c.Visible = false;
            }
        }
    }
}

}  // namespace PeltaNom15
