// A PDF document drawn page by page in millimetres: texts in the DejaVu
// fonts, lines, frames and PNG pictures. Cairo and Pango stay inside
// pdf_canvas.cpp; nothing else of the framework names them.
#pragma once

#include <memory>
#include <string>

#include "library/contracts/Report.h"

namespace pelta::fw {

class PdfCanvas {
public:
    // Raises an error (number 75, a path/file access error) when the file
    // cannot be written.
    PdfCanvas(const std::string& path, double widthMm, double heightMm);
    ~PdfCanvas();
    PdfCanvas(const PdfCanvas&) = delete;
    PdfCanvas& operator=(const PdfCanvas&) = delete;

    // The text in the box, wrapped, cut with an ellipsis at its height.
    void text(double x, double y, double w, double h, const std::string& text,
              const PeltaNom15::report::Style& style);
    void frame(double x, double y, double w, double h);
    void line(double x, double y, double w);
    // A PNG file at its resolution (dpi > 0) or fitted to the box; a file that
    // cannot be read draws nothing.
    void picture(double x, double y, double w, double h, const std::string& file, double dpi);
    // The bars of `code` in the symbology named ("EAN-13", "EAN-8", "UPC-A",
    // "UPC-E", "EAN-128", "Code 128"), its digits under them, fitted to the
    // box; a code the symbology refuses draws nothing.
    void barcode(double x, double y, double w, double h, const std::string& code,
                 const std::string& symbology);
    void nextPage();
    // Ends the document; raises when the file could not be written.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pelta::fw
