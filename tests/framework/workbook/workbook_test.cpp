// The spreadsheet reader over workbooks written here part by part: what an
// import would see of the first sheet, and a clear refusal of anything else.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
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

const char* kNs =
    R"( xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

std::map<std::string, std::string> workbookParts(
    const std::string& sheetData, const std::string& sheetTarget = "worksheets/sheet1.xml") {
    std::map<std::string, std::string> parts;
    parts["xl/workbook.xml"] =
        std::string("<workbook") + kNs +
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
    parts["xl/worksheets/other.xml"] =
        std::string("<worksheet") + kNs +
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
    EXPECT_EQ(sheet.headings, (std::vector<std::string>{"Име", "Цена", "F3", "Доставка", "F5",
                                                        "Баркод", "Активен"}));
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
    std::string rows =
        R"(<row><c t="inlineStr"><is><t>Код</t></is></c><c t="inlineStr"><is><t>Име</t></is></c></row>)"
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
    auto columns = columnsRecordset(twice);
    columns->moveLast();
    EXPECT_EQ(columns->value("XlsField").str(), "ZonErr (3)");  // as the data names it

    // A heading of 300 letters is cut to 255 letters (510 bytes).
    std::string longHeading;
    for (int i = 0; i < 300; ++i)
        longHeading += "я";
    Sheet wide = readXlsx(zipOf(workbookParts(R"(<row r="1"><c t="inlineStr"><is><t>)" +
                                              longHeading + R"(</t></is></c></row>)")));
    EXPECT_EQ(dataRecordset(wide)->fieldDef(1).name.size(), 510u);
    EXPECT_EQ(columnsRecordset(wide)->value("XlsField").str().size(), 510u);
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
    // Windows-1251: "Име;Цена" and "Мляко;1,20" (И=C8 м=EC е=E5 Ц=D6 ц=F6 н=ED а=E0 М=CC л=EB я=FF
    // к=EA о=EE).
    Sheet cp =
        readWorkbook(bytesOf("\xC8\xEC\xE5;\xD6\xE5\xED\xE0\r\n\xCC\xEB\xFF\xEA\xEE;1,20\r\n"));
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

namespace {

// ---- an .xls written record by record: a compound file holding one
// "Workbook" stream in the binary format of the older workbooks.

void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v));
    put16(b, static_cast<uint16_t>(v >> 16));
}
void record(Bytes& s, uint16_t type, const Bytes& body) {
    put16(s, type);
    put16(s, static_cast<uint16_t>(body.size()));
    s.insert(s.end(), body.begin(), body.end());
}
// A string of the format: length, a flag (1: UTF-16) and the characters.
void unicodeString(Bytes& b, const std::u16string& text, bool longLength) {
    if (longLength)
        put16(b, static_cast<uint16_t>(text.size()));
    else
        b.push_back(static_cast<uint8_t>(text.size()));
    b.push_back(1);
    for (char16_t c : text)
        put16(b, static_cast<uint16_t>(c));
}
Bytes bof(uint16_t kind) {
    Bytes b;
    put16(b, 0x0600);
    put16(b, kind);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    return b;
}

// Row 1: "Име", "Цена"; row 2: "Мляко", 1.25; row 3: "Чай", 3.
Bytes xlsStream() {
    const std::u16string strings[] = {u"Име", u"Цена", u"Мляко", u"Чай"};
    Bytes globals;
    record(globals, 0x0809, bof(0x0005));
    // Sixteen style formats and one for cells, all general.
    for (int i = 0; i < 17; ++i) {
        Bytes xf(20, 0);
        xf[4] = i < 16 ? 0xF5 : 0x01;  // a style, then a cell format
        xf[5] = 0xFF;
        record(globals, 0x00E0, xf);
    }
    Bytes sst;
    put32(sst, 4);
    put32(sst, 4);
    for (const auto& s : strings)
        unicodeString(sst, s, true);
    record(globals, 0x00FC, sst);
    // The sheet's entry, its offset patched once the globals' size is known.
    const size_t sheetEntry = globals.size() + 4;
    Bytes entry;
    put32(entry, 0);
    entry.push_back(0);
    entry.push_back(0);
    unicodeString(entry, u"Лист1", false);
    record(globals, 0x0085, entry);
    record(globals, 0x000A, {});

    Bytes sheet;
    record(sheet, 0x0809, bof(0x0010));
    Bytes dims;
    put32(dims, 0);
    put32(dims, 3);
    put16(dims, 0);
    put16(dims, 2);
    put16(dims, 0);
    record(sheet, 0x0200, dims);
    auto label = [&](uint16_t row, uint16_t col, uint32_t sstIndex) {
        Bytes b;
        put16(b, row);
        put16(b, col);
        put16(b, 16);
        put32(b, sstIndex);
        record(sheet, 0x00FD, b);
    };
    auto number = [&](uint16_t row, uint16_t col, double v) {
        Bytes b;
        put16(b, row);
        put16(b, col);
        put16(b, 16);
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        put32(b, static_cast<uint32_t>(bits));
        put32(b, static_cast<uint32_t>(bits >> 32));
        record(sheet, 0x0203, b);
    };
    label(0, 0, 0);
    label(0, 1, 1);
    label(1, 0, 2);
    number(1, 1, 1.25);
    label(2, 0, 3);
    number(2, 1, 3);
    record(sheet, 0x000A, {});

    const uint32_t offset = static_cast<uint32_t>(globals.size());
    for (int i = 0; i < 4; ++i)
        globals[sheetEntry + i] = static_cast<uint8_t>(offset >> (8 * i));
    globals.insert(globals.end(), sheet.begin(), sheet.end());
    // A stream under 4096 bytes would live in the small-stream area.
    globals.resize(4096, 0);
    return globals;
}

Bytes xlsFile() {
    const Bytes stream = xlsStream();
    const uint32_t streamSectors = static_cast<uint32_t>((stream.size() + 511) / 512);
    Bytes file;
    // Header: signature, version 3, little-endian, 512-byte sectors, one FAT
    // sector (sector 0), the directory in sector 1.
    for (uint8_t b : {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1})
        file.push_back(b);
    file.resize(24, 0);
    put16(file, 0x003E);
    put16(file, 0x0003);
    put16(file, 0xFFFE);
    put16(file, 9);
    put16(file, 6);
    file.resize(44, 0);
    put32(file, 1);           // FAT sectors
    put32(file, 1);           // first directory sector
    put32(file, 0);           // transaction
    put32(file, 4096);        // small-stream cut-off
    put32(file, 0xFFFFFFFE);  // no small-stream FAT
    put32(file, 0);
    put32(file, 0xFFFFFFFE);  // no further FAT list
    put32(file, 0);
    put32(file, 0);  // the FAT is sector 0
    while (file.size() < 512)
        put32(file, 0xFFFFFFFF);
    // FAT: itself, the directory, then the stream's chain.
    Bytes fat;
    put32(fat, 0xFFFFFFFD);
    put32(fat, 0xFFFFFFFE);
    for (uint32_t i = 0; i < streamSectors; ++i)
        put32(fat, i + 1 < streamSectors ? 3 + i : 0xFFFFFFFE);
    while (fat.size() < 512)
        put32(fat, 0xFFFFFFFF);
    file.insert(file.end(), fat.begin(), fat.end());
    // Directory: the root and the "Workbook" stream.
    auto entry = [](const std::u16string& name, uint8_t type, uint32_t child, uint32_t start,
                    uint32_t size) {
        Bytes e;
        for (char16_t c : name)
            put16(e, static_cast<uint16_t>(c));
        e.resize(64, 0);
        put16(e, static_cast<uint16_t>((name.size() + 1) * 2));
        e.push_back(type);
        e.push_back(1);  // black
        put32(e, 0xFFFFFFFF);
        put32(e, 0xFFFFFFFF);
        put32(e, child);
        e.resize(116, 0);
        put32(e, start);
        put32(e, size);
        put32(e, 0);
        return e;
    };
    Bytes dir = entry(u"Root Entry", 5, 1, 0xFFFFFFFE, 0);
    Bytes wb = entry(u"Workbook", 2, 0xFFFFFFFF, 2, static_cast<uint32_t>(stream.size()));
    dir.insert(dir.end(), wb.begin(), wb.end());
    dir.resize(512, 0);
    for (size_t i = 256; i < 512; i += 128) {
        for (size_t k = 0; k < 4; ++k)
            dir[i + 68 + k] = dir[i + 72 + k] = dir[i + 76 + k] = 0xFF;
    }
    file.insert(file.end(), dir.begin(), dir.end());
    file.insert(file.end(), stream.begin(), stream.end());
    file.resize(512 * (3 + streamSectors), 0);
    return file;
}

TEST(WorkbookTest, AnOlderBinaryWorkbookGivesItsFirstSheet) {
    Sheet sheet = readWorkbook(xlsFile());
    EXPECT_EQ(sheet.headings, (std::vector<std::string>{"Име", "Цена"}));
    ASSERT_EQ(sheet.rows.size(), 2u);
    EXPECT_EQ(sheet.rows[0][0].text, "Мляко");
    EXPECT_DOUBLE_EQ(sheet.rows[0][1].number, 1.25);
    EXPECT_EQ(sheet.rows[1][0].text, "Чай");
    auto data = dataRecordset(sheet);
    EXPECT_EQ(data->fieldDef(2).type, FieldType::Double);
    data->moveLast();
    EXPECT_DOUBLE_EQ(data->value("Цена").toDouble(), 3.0);
}

}  // namespace

namespace {

// The .xls reader runs as a program of its own: whatever becomes of it, the
// asking process goes on and says what happened.
class XlsReaderProcessTest : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("PELTA_XLS_READER"); }
    // A stand-in reader made of a shell script.
    void useReader(const std::string& script) {
        std::ofstream(path_) << "#!/bin/sh\n" << script << "\n";
        chmod(path_.c_str(), 0700);
        setenv("PELTA_XLS_READER", path_.c_str(), 1);
    }
    ~XlsReaderProcessTest() override { std::remove(path_.c_str()); }

private:
    std::string path_ = "/tmp/workbook-test-reader-" + std::to_string(getpid());
};

TEST_F(XlsReaderProcessTest, AReaderThatDiesOrAnswersNonsenseIsADamagedFile) {
    useReader("kill -SEGV $$");
    expectRefused(xlsFile(), "повреден");
    useReader("printf 'PXLS\\001\\005'");  // five headings promised, none given
    expectRefused(xlsFile(), "повреден");
    useReader("printf 'Работната книга е защитена с парола.' >&2; exit 2");
    expectRefused(xlsFile(), "защитена с парола");
    setenv("PELTA_XLS_READER", "/nonexistent/pelta-xls-reader", 1);
    try {
        readWorkbook(xlsFile());
        ADD_FAILURE() << "read without a reader";
    } catch (const Error& e) {
        EXPECT_NE(e.description().find("не е намерен"), std::string::npos) << e.description();
    }
}

}  // namespace
