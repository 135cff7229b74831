// Rich notes are kept as RTF text beside their plain text, which lists,
// searches and printouts read. This reads the plain text out of the RTF.
#pragma once

#include <string>
#include <string_view>

namespace pelta {

// Whether a text is an RTF document (it opens with "{\rtf").
bool isRichText(std::string_view text) noexcept;

// The plain text of an RTF document: the characters of its body without the
// font, colour and style tables, pictures and other hidden groups; paragraph
// and line ends become "\r\n", tabs "\t"; characters written as "\uN" and as
// "\'hh" of the document's code page (Windows-1251 unless it names another)
// become UTF-8. Line ends at the very end are dropped. A text that is not
// RTF is returned as it is. Damaged RTF gives what could be read, never more
// than the text's own length in characters.
std::string richTextToPlain(std::string_view rtf);

}  // namespace pelta
