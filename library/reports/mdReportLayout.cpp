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

report::Section LayoutPageFooter(const std::string& Caption, double Width) {
    using report::ControlKind;
    return LayoutSection(
        "PageFooter", report::SectionKind::PageFooter, 8,
        {LayoutControl("lnFooter", ControlKind::Line, {}, 0, Width, "Small", 1),
         LayoutControl("txtDate", ControlKind::Date, "%1", 0, 40, "Small", 2),
         LayoutControl("txtFooter", ControlKind::Label, Caption, 45, Width - 97, "Small", 2),
         LayoutControl("txtPage", ControlKind::PageNumber, "Стр. %1 от %2", Width - 40, 40, "Small",
                       2)});
}

}  // namespace PeltaNom15
