// A printed report's layout, as data: sections, the controls in them bound to
// fields, captions, pictures and styles. The framework's report host fills a
// layout with rows and writes it as PDF; a report class declares its layouts
// and changes them (captions, what is shown) in its report events.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace PeltaNom15::report {

enum class SectionKind {
    ReportHeader,  // once, before everything
    PageHeader,    // at the top of every page
    GroupHeader,   // when the value of GroupField changes
    Detail,        // once per row
    GroupFooter,   // after the last row of a group
    PageFooter,    // at the bottom of every page
    ReportFooter,  // once, after everything
};

enum class ControlKind {
    Label,       // Text as given
    Field,       // the value of Field in the row being printed, in Format
    Picture,     // the PNG file named by Picture
    PageNumber,  // Text with %1 the page and %2 the count of pages
    Date,        // Text with %1 the date of printing (dd.mm.yyyy)
    Line,        // a horizontal line along the top of the box
};

enum class Align { Left, Center, Right };

struct Style {
    Style() = default;
    Style(std::string name, double size, bool bold = false, bool italic = false,
          Align alignment = Align::Left, bool border = false)
        : Name(std::move(name)),
          Size(size),
          Bold(bold),
          Italic(italic),
          Alignment(alignment),
          Border(border) {}

    std::string Name;
    double Size = 8;  // points
    bool Bold = false;
    bool Italic = false;
    Align Alignment = Align::Left;
    bool Border = false;  // a frame around the box
};

// Positions and sizes in millimetres from the section's top left corner.
struct Control {
    std::string Name;
    ControlKind Kind = ControlKind::Label;
    std::string Text;
    std::string Field;
    std::string Format;  // a number format ("#,##0.00"); empty: the value's text
    double Left = 0, Top = 0, Width = 0, Height = 5;
    std::string StyleName;  // empty: the layout's first style
    bool Visible = true;
    std::string Picture;  // file of a picture control
    double Dpi = 0;       // the picture's resolution; 0 fits it to the box
    std::string Caption;  // the on-screen grid's title of a detail field
};

struct Section {
    std::string Name;
    SectionKind Kind = SectionKind::Detail;
    std::string GroupField;  // group header and footer
    double Height = 5;
    bool Visible = true;
    std::vector<Control> Controls;

    Control* Find(const std::string& ControlName) {
        for (auto& c : Controls)
            if (c.Name == ControlName) return &c;
        return nullptr;
    }
};

struct Layout {
    std::string Name;
    std::string Title;
    bool Landscape = false;  // A4 either way
    double Margin = 10;
    std::vector<Style> Styles;
    std::vector<Section> Sections;

    Section* FindSection(const std::string& SectionName) {
        for (auto& s : Sections)
            if (s.Name == SectionName) return &s;
        return nullptr;
    }
    Control* Find(const std::string& ControlName) {
        for (auto& s : Sections)
            if (auto* c = s.Find(ControlName)) return c;
        return nullptr;
    }
};

}  // namespace PeltaNom15::report
