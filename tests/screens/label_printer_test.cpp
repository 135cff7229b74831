// A product's label sent to a label printer on a serial port: a
// pseudo-terminal pair stands for the cable; the form is driven as the
// framework drives it and the bytes read at the other end are compared with
// the message written out by hand.
#include <unistd.h>

#include "framework/extenders.h"
#include "library/contracts/Constants.h"
#include "library/items/frmItemsPrintLabel.h"
#include "library/items/mdPrintLabel.h"
#include "screen_support.h"
#include "tests/pty_pair.h"

namespace screentest {
namespace {

using pelta::Variant;
using pelta::fw::FooterExtender;
using pelta::fw::FormExtender;

// kLamp and kShort are the IDs SetUp gives the items "Лампа Етикет" (with producer, importer,
// warranty and operating details) and "Лампа" (with none of them); label() passes one of them to
// the form as the item to print.
constexpr const char* kLamp = "{00000000-0000-4000-A000-0000000061E1}";
constexpr const char* kShort = "{00000000-0000-4000-A000-0000000061E2}";

using pelta_test::PtyPair;

// Returns the first footer the framework lists for the form's owner, or null when there is none;
// label() asserts the result before calling the test's action, so a form without a footer fails
// the test instead of being dereferenced.
FooterExtender* footerOf(FormExtender& f) {
    auto footers = pelta::fw::services()->footersOfOwner(f.owner());
    return footers.empty() ? nullptr : footers.front();
}

// The lamp: made by "Завод Изток" of Plovdiv in Bulgaria, brought in by
// "Внос ООД" of Sofia, 24 months of warranty, kept from damp. The bulb "Лампа"
// has nothing else.
class LabelPrinterTest : public ScreenTest {
protected:
    // The base SetUp runs first because execute() needs its database. The overwrite flag 1
    // replaces any value PELTA_SERIAL_PORTS already had with the pseudo-terminal's device.
    void SetUp() override {
        ScreenTest::SetUp();
        ::setenv("PELTA_SERIAL_PORTS", pty.device.c_str(), 1);
        // The country and both contragents are inserted before the items that refer to them. The
        // producer has a country and address but no phone, and the importer has a phone. Only the
        // first item carries producer, importer, a warranty of 24 and operating details.
        for (const char* sql : {
                 "INSERT INTO nom_countries (ID, Code, Name) VALUES "
                 "('{00000000-0000-4000-A000-0000000061C1}', 'ЕТ', 'България')",
                 "INSERT INTO nom_contragents (ID, Code, Name, Address, Phone, Country_ID, "
                 "CgType_ID) VALUES ('{00000000-0000-4000-A000-0000000061D1}', 'ЗИ-1', 'Завод "
                 "Изток', 'Пловдив', NULL, '{00000000-0000-4000-A000-0000000061C1}', "
                 "(SELECT ID FROM nom_cgtypes LIMIT 1))",
                 "INSERT INTO nom_contragents (ID, Code, Name, Address, Phone, CgType_ID) VALUES "
                 "('{00000000-0000-4000-A000-0000000061D2}', 'ВО-1', 'Внос ООД', 'София', '02 "
                 "123', (SELECT ID FROM nom_cgtypes LIMIT 1))",
                 "INSERT INTO nom_items (ID, Code, Name, Measure_ID, Vat, ProducerCg_ID, "
                 "ImporterCg_ID, WarrantyPeriod, WarrantyMeasure, OperatingDetails) VALUES "
                 "('{00000000-0000-4000-A000-0000000061E1}', 'ЛП-1', 'Лампа Етикет', (SELECT ID "
                 "FROM nom_measures LIMIT 1), 200000, '{00000000-0000-4000-A000-0000000061D1}', "
                 "'{00000000-0000-4000-A000-0000000061D2}', 24, 0, 'Да се пази от влага.')",
                 "INSERT INTO nom_items (ID, Code, Name, Measure_ID, Vat) VALUES "
                 "('{00000000-0000-4000-A000-0000000061E2}', 'ЛП-2', 'Лампа', (SELECT ID FROM "
                 "nom_measures LIMIT 1), 200000)",
             })
            execute(sql);
    }
    // The variable is removed before the base TearDown, so the next test starts without the device
    // of a pair that no longer exists.
    void TearDown() override {
        ::unsetenv("PELTA_SERIAL_PORTS");
        ScreenTest::TearDown();
    }
    // Opens the form on `item`; `act` fills it as a person would.
    bool label(const char* item, const std::string& caption,
               std::function<void(FormExtender&, FooterExtender&)> act) {
        // Each call creates a new form and replaces `form`, which the tests later read through
        // Message() and Terminate().
        form = pelta::queryRef<frmItemsPrintLabel>(CreateRegisteredClass("frmItemsPrintLabel"));
        EXPECT_TRUE(form);
        // The answer is registered before Init because Init opens the form modally. Init comes
        // back only after `act` has run and the form has ended.
        agent->answerModalForm(
            [act](FormExtender& f) {
                FooterExtender* footer = footerOf(f);
                ASSERT_NE(footer, nullptr);
                act(f, *footer);
            },
            caption);
        // Returns true when a label was sent and false when the form was cancelled, as the tests
        // expect.
        return form->Init(site.get(), nullptr, Variant(std::string(item)));
    }
    // Fills the width and height of the name, producer and contents blocks and then the copies, as
    // typed text. Text that is not a number goes through unchanged, so the form's own checks can
    // be exercised.
    void sizes(FormExtender& f, const char* nameW, const char* nameH, const char* prodW,
               const char* prodH, const char* contW, const char* contH, const char* copies) {
        const std::pair<const char*, const char*> values[] = {
            {"txtNameWidth", nameW},      {"txtNameHeight", nameH},    {"txtProducerWidth", prodW},
            {"txtProducerHeight", prodH}, {"txtContentsWidth", contW}, {"txtContentsHeight", contH},
            {"txtCopies", copies}};
        for (const auto& [control, v] : values)
            f.userSetValue(control, Variant(std::string(v)));
    }

    PtyPair pty;
    pelta::Ref<frmItemsPrintLabel> form;
};

TEST_F(LabelPrinterTest, TheLabelReachesThePortInWindows1251) {
    // An empty device name means no pseudo-terminal was opened, and the test stops before writing
    // anywhere.
    ASSERT_FALSE(pty.device.empty());
    std::string defaults;
    // `defaults` is filled inside the callback, while the form is still up, and checked after it
    // has closed.
    EXPECT_TRUE(label(kShort, "Етикет на 'Лампа'", [&](FormExtender& f, FooterExtender& footer) {
        defaults = f.ControlValue("cboPort").toString() + " " +
                   f.ControlValue("txtLabel").toString() + " " +
                   f.ControlValue("txtEncoding").toString();
        f.userSetValue("cboPort", Variant(pty.device));
        // A width of 5 and a height of 1 keep each block to one line. Three copies become "P1,3".
        sizes(f, "5", "1", "5", "1", "5", "1", "3");
        footer.click(frmItemsPrintLabel::kBtnPrint);
    }));
    EXPECT_EQ(defaults, "COM1 H01 windows-1251");
    // A line feed, FR "H01", "?", the name, the empty producer and contents
    // blocks as one space each, P1,3 — "Лампа" as CB E0 EC EF E0.
    EXPECT_EQ(pty.read(), "\nFR \"H01\"\n?\n\xCB\xE0\xEC\xEF\xE0\n \n \nP1,3\n");
}

TEST_F(LabelPrinterTest, BlocksAreWrappedCutAndPaddedAndTheSettingsKept) {
    std::vector<std::string> statuses;
    EXPECT_TRUE(
        label(kLamp, "Етикет на 'Лампа Етикет'", [&](FormExtender& f, FooterExtender& footer) {
            f.userSetValue("cboPort", Variant(pty.device));
            f.userSetValue("txtEncoding", Variant("UTF-8"));
            f.userSetValue("txtLabel", Variant("E7"));
            sizes(f, "10", "3", "20", "3", "12", "2", "2");
            footer.click(frmItemsPrintLabel::kBtnPrint);
            statuses.push_back(footer.StatusText());
        }));
    // Name at width 10: "Лампа Етикет" breaks at the space and is padded to 3 lines. Producer at
    // width 20: "ПРОИЗВЕДЕНО В" (13) plus " България" would be 22, so it breaks. The text is then
    // cut after 3 lines, dropping the importer and warranty. Contents at width 12: "Да се пази от"
    // would be 13, so it becomes two lines, which is exactly the height.
    const std::string expected =
        "\nFR \"E7\"\n?\n"
        "Лампа\nЕтикет\n \n"
        "ПРОИЗВЕДЕНО В\nБългария ОТ Завод\nИзток, Пловдив;\n"
        "Да се пази\nот влага.\n"
        "P1,2\n";
    // Message() holds the text as built. With UTF-8 chosen it must equal the bytes read from the
    // port.
    EXPECT_EQ(form->Message(), expected);
    EXPECT_EQ(pty.read(), expected);
    // One click, so one status, and it is empty after a successful send.
    EXPECT_EQ(statuses, std::vector<std::string>{""}) << "the status is cleared once sent";
    // The first form is ended before the second opens, and the second reads the settings the first
    // one left.
    form->Terminate();

    // Opened again: the settings of the last label.
    std::string kept;
    // Cancelling makes label() return false.
    EXPECT_FALSE(label(kLamp, "", [&](FormExtender& f, FooterExtender& footer) {
        kept = f.ControlValue("txtLabel").toString() + " " +
               f.ControlValue("txtNameWidth").toString() + " " +
               f.ControlValue("cboPort").toString() + " " +
               f.ControlValue("txtEncoding").toString();
        footer.click(kFooterCancel);
    }));
    EXPECT_EQ(kept, "E7 10 " + pty.device + " UTF-8");
}

TEST_F(LabelPrinterTest, NumbersThatAreNotAndCopiesThatAreNoneSendNothing) {
    EXPECT_FALSE(label(kShort, "", [&](FormExtender& f, FooterExtender& footer) {
        f.userSetValue("cboPort", Variant(pty.device));
        // "два" is not a number, so the message names the fault and focus goes to the height field
        // that holds it.
        sizes(f, "5", "два", "5", "1", "5", "1", "1");
        footer.click(frmItemsPrintLabel::kBtnPrint);
        EXPECT_EQ(agent->last().text, "Невалидна числова стойност");
        EXPECT_EQ(f.focus(), "txtNameHeight");
        // Zero copies are rejected, and so is "1,5" below, since copies must be a whole number
        // above zero.
        sizes(f, "5", "1", "5", "1", "5", "1", "0");
        footer.click(frmItemsPrintLabel::kBtnPrint);
        EXPECT_EQ(agent->last().text, "Невалиден брой копия");
        EXPECT_EQ(f.focus(), "txtCopies");
        f.userSetValue("txtCopies", Variant("1,5"));
        footer.click(frmItemsPrintLabel::kBtnPrint);
        EXPECT_EQ(agent->last().text, "Невалиден брой копия");
        // A port that is not there is told in Bulgarian; the form stays.
        f.userSetValue("txtCopies", Variant("1"));
        // COM9 is not the pseudo-terminal. The error names the port, and the form stays open for
        // another try.
        f.userSetValue("cboPort", Variant("COM9"));
        footer.click(frmItemsPrintLabel::kBtnPrint);
        EXPECT_EQ(agent->last().text, "Етикетът не може да бъде изпратен на порт COM9.");
        EXPECT_FALSE(f.modalEnded());
        footer.click(kFooterCancel);
    }));
    // None of the failed clicks wrote anything to the port.
    EXPECT_EQ(pty.read(), "");
}

// The blocks worked out by hand.
TEST(LabelBlocks, WrappedAtSeparatorsCutAndPadded) {
    // Width counts characters, not bytes: "Винт-" is 5 Cyrillic letters and a hyphen. Lines break
    // after "-" and "/", keeping the separator, and " " lines pad the block to its height of 4.
    EXPECT_EQ(LabelTextBlock("Винт-болт/М8", 6, 4), "Винт-\nболт/\nМ8\n \n");
    // With no separator, the word is cut every 8 characters and anything past 2 lines is dropped.
    EXPECT_EQ(LabelTextBlock("Суперкалифрагилистик", 8, 2), "Суперкал\nифрагили\n");
    // "\r\n" counts as one line break, not two.
    EXPECT_EQ(LabelTextBlock("Ред едно\r\nРед две", 20, 3), "Ред едно\nРед две\n \n");
    // Empty text yields only padding lines, one space each.
    EXPECT_EQ(LabelTextBlock("", 5, 2), " \n \n");
    // With only a warranty set, only the warranty part is printed.
    LabelProducer p;
    p.WarrantyPeriod = "6";
    p.WarrantyMeasure = "дни";
    EXPECT_EQ(LabelProducerText(p), "ГАРАНЦИЯ: 6 дни");
    // The importer part comes before the warranty, and the two parts are joined by "; ".
    p.ImporterCgName = "Внос";
    p.ImporterAddress = "Варна";
    p.ImporterPhone = "052";
    EXPECT_EQ(LabelProducerText(p), "ВНОСИТЕЛ: Внос, Варна, ТЕЛ. 052; ГАРАНЦИЯ: 6 дни");
}

}  // namespace
}  // namespace screentest
