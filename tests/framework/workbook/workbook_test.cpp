// The spreadsheet reader over workbooks written here part by part: what an
// import would see of the first sheet, and a clear refusal of anything else.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "framework/workbook/workbook.h"
#include "platform/automation/error.h"

namespace {

using namespace pelta;
using namespace pelta::workbook;

// A zip of the given parts, as bytes.
Bytes zipOf(const std::map<std::string, std::string>& parts) {
    char path[] = "/tmp/workbook-test-XXXXXX";
    int fd = mkstemp(path);
    close(fd);
    int error = 0;
    zip_t* z = zip_open(path, ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(z, nullptr);
    for (const auto& [name, text] : parts) {
        zip_source_t* s = zip_source_buffer(z, text.data(), text.size(), 0);
        zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    }
    zip_close(z);
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path);
    return bytes;
}

const char* kNs = R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
                  R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

std::map<std::string, std::string> workbookParts(const std::string& sheetData,
                                                 const std::string& sheetTarget = "worksheets/sheet1.xml") {
    std::map<std::string, std::string> parts;
    parts["xl/workbook.xml"] = std::string("<workbook") + kNs +
                               "><sheets><sheet name=\"Продукти\" sheetId=\"1\" r:id=\"rId7\"/>"
                               "<sheet name=\"Друг\" sheetId=\"2\" r:id=\"rId8\"/></sheets></workbook>";
    parts["xl/_rels/workbook.xml.rels"] =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId8" Target="worksheets/other.xml" Type="ws"/>)"
        R"(<Relationship Id="rId7" Target=")" +
        sheetTarget + R"(" Type="ws"/></Relationships>)";
    parts["xl/sharedStrings.xml"] =
        std::string("<sst") + kNs +
        "><si><t>Име</t></si><si><t>Цена</t></si><si><r><t>Мляко </t></r><r><t>прясно</t></r>"
        "<rPh><t>ми</t></rPh></si><si><t>Кафе &quot;Арабика&quot; &amp; мляко</t></si></sst>";
    // Style 0 general, 1 the built-in date 14, 2 a format of its own with days.
    parts["xl/styles.xml"] =
        std::string("<styleSheet") + kNs +
        R"(><numFmts count="1"><numFmt numFmtId="170" formatCode="[Red]dd\.mm\.yyyy"/></numFmts>)"
        R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="170"/><xf numFmtId="4"/></cellXfs></styleSheet>)";
    parts["xl/worksheets/other.xml"] = std::string("<worksheet") + kNs +
                                       "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Чужд</t></is></c></row>"
                                       "</sheetData></worksheet>";
    parts["xl/" + sheetTarget] =
        std::string("<worksheet") + kNs + "><sheetData>" + sheetData + "</sheetData></worksheet>";
    return parts;
}

TEST(WorkbookTest, TheFirstSheetGivesHeadingsAndTypedRecords) {
    // Row 1: headings in A, B, D, F (C and E without one); row 3 empty; row 5
    // has cells past the last heading only beside its own.
    std::string rows =
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
        R"(<c r="D1" t="inlineStr"><is><t>Доставка</t></is></c><c r="E1" t="str"><v></v></c>)"
        R"(<c r="F1" t="inlineStr"><is><t>Баркод</t></is></c><c r="G1" t="inlineStr"><is><t>Активен</t></is></c></row>)"
        R"(<row r="2"><c r="A2" t="s"><v>2</v></c><c r="B2" s="3"><v>1234.5</v></c>)"
        R"(<c r="C2" t="inlineStr"><is><t>x</t></is></c><c r="D2" s="1"><v>45658</v></c>)"
        R"(<c r="F2"><v>3800000000994</v></c><c r="G2" t="b"><v>1</v></c><c r="H2"><v>9</v></c></row>)"
        R"(<row r="3"></row>)"
        R"(<row r="5"><c r="A5" t="s"><v>3</v></c><c r="B5"><v>0.1</v></c><c r="D5" s="2"><v>45717.5</v></c>)"
        R"(<c r="F5" t="inlineStr"><is><t>няма</t></is></c><c r="G5" t="b"><v>0</v></c><c r="H5" t="e"><v>#N/A</v></c></row>)";
    Sheet sheet = readWorkbook(zipOf(workbookParts(rows)));
    EXPECT_EQ(sheet.headings,
              (std::vector<std::string>{"Име", "Цена", "F3", "Доставка", "F5", "Баркод", "Активен"}));
    ASSERT_EQ(sheet.rows.size(), 2u);
    EXPECT_EQ(sheet.rows[0][0].text, "Мляко прясно");  // runs joined, the reading left out
    EXPECT_EQ(sheet.rows[1][0].text, "Кафе \"Арабика\" & мляко");

    auto data = dataRecordset(sheet);
    ASSERT_EQ(data->fieldCount(), 9u);
    EXPECT_EQ(data->fieldDef(0).name, "ZonID");
    EXPECT_EQ(data->fieldDef(0).type, FieldType::Guid);
    EXPECT_EQ(data->fieldDef(2).type, FieldType::Double);  // Цена: numbers only
    EXPECT_EQ(data->fieldDef(4).type, FieldType::Date);    // Доставка: dates in two formats
    EXPECT_EQ(data->fieldDef(6).type, FieldType::Text);    // Баркод: a number and a text
    EXPECT_EQ(data->fieldDef(7).type, FieldType::Boolean);
    EXPECT_EQ(data->fieldDef(8).name, "ZonErr");
    EXPECT_EQ(data->recordCount(), 2);
    data->moveFirst();
    EXPECT_EQ(data->value("ZonID").str().size(), 38u);
    EXPECT_DOUBLE_EQ(data->value("Цена").toDouble(), 1234.5);
    EXPECT_EQ(data->value("F3").str(), "x");
    // 45658 in the 1900 system is 1 January 2025.
    EXPECT_EQ(formatDate(data->value("Доставка").toDate(), "dd.mm.yyyy"), "01.01.2025");
    EXPECT_EQ(data->value("Баркод").str(), "3800000000994");  // as the file writes it
    EXPECT_EQ(data->value("Активен").toBool(), true);
    EXPECT_TRUE(data->value("ZonErr").isNull());
    const std::string first = data->value("ZonID").str();
    data->moveNext();
    EXPECT_NE(data->value("ZonID").str(), first);
    EXPECT_DOUBLE_EQ(data->value("Цена").toDouble(), 0.1);
    EXPECT_TRUE(data->value("F3").isNull());
    // 45717.5 is noon of 1 March 2025.
    EXPECT_EQ(formatDate(data->value("Доставка").toDate(), "dd.mm.yyyy hh:nn"), "01.03.2025 12:00");
    EXPECT_EQ(data->value("Баркод").str(), "няма");
    EXPECT_EQ(data->value("Активен").toBool(), false);

    auto columns = columnsRecordset(sheet);
    EXPECT_EQ(columns->recordCount(), 7);
    columns->moveLast();
    EXPECT_EQ(columns->value("SeqNo").toLong(), 7);
    EXPECT_EQ(columns->value("XlsField").str(), "Активен");
    EXPECT_TRUE(columns->value("OwnField").isNull());
}

TEST(WorkbookTest, SheetsFoundThroughTheirRelationshipAndSparseOnes) {
    // The first sheet lives where its relationship says, not at sheet1.xml;
    // cells without addresses follow one another.
    std::string rows = R"(<row><c t="inlineStr"><is><t>Код</t></is></c><c t="inlineStr"><is><t>Име</t></is></c></row>)"
                       R"(<row><c><v>7</v></c><c t="inlineStr"><is><t>Седми</t></is></c></row>)";
    Sheet sheet = readXlsx(zipOf(workbookParts(rows, "sheets/first.xml")));
    EXPECT_EQ(sheet.headings, (std::vector<std::string>{"Код", "Име"}));
    ASSERT_EQ(sheet.rows.size(), 1u);
    EXPECT_EQ(sheet.rows[0][1].text, "Седми");

    // A first row that is empty offers no column at all.
    Sheet headless = readXlsx(zipOf(workbookParts(R"(<row r="2"><c r="A2"><v>1</v></c></row>)")));
    EXPECT_TRUE(headless.headings.empty());
    EXPECT_TRUE(headless.rows.empty());
    EXPECT_EQ(dataRecordset(headless)->fieldCount(), 2u);  // ZonID and ZonErr
    EXPECT_EQ(columnsRecordset(headless)->recordCount(), 0);

    // Headings met twice, or named like the import's own fields, are told apart.
    Sheet twice = readXlsx(zipOf(workbookParts(
        R"(<row r="1"><c t="inlineStr"><is><t>Име</t></is></c><c t="inlineStr"><is><t>име</t></is></c>)"
        R"(<c t="inlineStr"><is><t>ZonErr</t></is></c></row>)")));
    auto data = dataRecordset(twice);
    EXPECT_EQ(data->fieldDef(1).name, "Име");
    EXPECT_EQ(data->fieldDef(2).name, "име (2)");
    EXPECT_EQ(data->fieldDef(3).name, "ZonErr (3)");
}

void expectRefused(const Bytes& bytes, const std::string& words) {
    try {
        readWorkbook(bytes);
        ADD_FAILURE() << "read " << words;
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), errc::InvalidData);
        EXPECT_NE(e.description().find(words), std::string::npos) << e.description();
    }
}

TEST(WorkbookTest, DamagedOrForeignFilesAreRefusedWithAClearMessage) {
    expectRefused(Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 1, 2, 3}, "повреден");
    expectRefused(zipOf({{"xl/workbook.bin", "x"}}), ".xlsb");
    expectRefused(zipOf({{"word/document.xml", "<w/>"}}), "повреден");
    auto parts = workbookParts(R"(<row r="1"><c r="A1" t="s"><v>99</v></c></row>)");
    expectRefused(zipOf(parts), "препратка към текст");
    parts = workbookParts(R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1"></row>)");
    expectRefused(zipOf(parts), "подредени");
    parts = workbookParts(R"(<row r="1"><c r="A1"><v>12abc</v></c></row>)");
    expectRefused(zipOf(parts), "число");
    parts = workbookParts(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)");
    expectRefused(zipOf(parts), "адрес");
    parts["xl/worksheets/sheet1.xml"] = "<worksheet><sheetData><row>";
    expectRefused(zipOf(parts), "XML");
    expectRefused(Bytes{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0, 0}, ".xls");
    expectRefused(Bytes{'a', ';', 'b', 0, 'c'}, "двоични");
    expectRefused(Bytes{'a', ';', 'b', '\n', '"', 'x'}, "Кавичките");
}

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

TEST(WorkbookTest, TextWithSeparatorsInEitherEncoding) {
    // Windows-1251: "Име;Цена" and "Мляко;1,20" (И=C8 м=EC е=E5 Ц=D6 ц=F6 н=ED а=E0 М=CC л=EB я=FF к=EA о=EE).
    Sheet cp = readWorkbook(bytesOf("\xC8\xEC\xE5;\xD6\xE5\xED\xE0\r\n\xCC\xEB\xFF\xEA\xEE;1,20\r\n"));
    EXPECT_EQ(cp.headings, (std::vector<std::string>{"Име", "Цена"}));
    ASSERT_EQ(cp.rows.size(), 1u);
    EXPECT_EQ(cp.rows[0][0].text, "Мляко");
    EXPECT_EQ(cp.rows[0][1].text, "1,20");  // text: the file tells no types

    // UTF-8 with its mark, commas, quoted separators, quotes and line breaks,
    // an empty line and a short row.
    Sheet utf = readWorkbook(bytesOf(
        "\xEF\xBB\xBFКод,Име,Бележка\n1,\"Кафе, \"\"Арабика\"\"\",\"ред\nдруг\"\n\n2,Чай\n"));
    EXPECT_EQ(utf.headings, (std::vector<std::string>{"Код", "Име", "Бележка"}));
    ASSERT_EQ(utf.rows.size(), 2u);
    EXPECT_EQ(utf.rows[0][1].text, "Кафе, \"Арабика\"");
    EXPECT_EQ(utf.rows[0][2].text, "ред\nдруг");
    EXPECT_EQ(utf.rows[1][1].text, "Чай");
    EXPECT_EQ(utf.rows[1][2].kind, Cell::Kind::Empty);
    auto data = dataRecordset(utf);
    EXPECT_EQ(data->fieldDef(1).type, FieldType::Text);

    // Tabs when the heading line uses them most.
    Sheet tabs = readWorkbook(bytesOf("Код\tИме\tБележка; обща\n5\tЧай; зелен"));
    EXPECT_EQ(tabs.headings, (std::vector<std::string>{"Код", "Име", "Бележка; обща"}));
    EXPECT_EQ(tabs.rows[0][1].text, "Чай; зелен");
}

}  // namespace
