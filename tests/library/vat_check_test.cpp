// The VAT number check's exchange: the request as the service receives it,
// the answer scanner over the shapes the service answers in, and the rules
// for the registered name and the tags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_support.h"
#include "library/partners/mdVatCheck.h"
#include "platform/data/recordset.h"

using namespace PeltaNom15;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;  // key, value

// Copies each scanned entry into a plain key/value pair so that a whole answer can be checked with
// one EXPECT_EQ. The order stays as the scanner returned it.
Entries Scan(const std::string& answer) {
    Entries out;
    for (const auto& e : ScanVatAnswer(answer))
        out.emplace_back(e.Key, e.Value);
    return out;
}

TEST(VatRequest, IsTheEnvelopeLineByLine) {
    const std::string expected =
        "<?xml version=\"1.0\"?>\r\n"
        "<e:Envelope xmlns:e='http://schemas.xmlsoap.org/soap/envelope/' "
        "e:encodingStyle='http://schemas.xmlsoap.org/soap/encoding/'>\r\n"
        "  <e:Body>\r\n"
        "  <f:checkVat xmlns:f='urn:ec.europa.eu:taxud:vies:services:checkVat:types'>\r\n"
        "    <f:countryCode>BG</f:countryCode>\r\n"
        "    <f:vatNumber>175074752</f:vatNumber>\r\n"
        "  </f:checkVat>\r\n"
        "  </e:Body>\r\n"
        "</e:Envelope>";
    // The bare number 175074752 goes through SplitVatNumber first, so the envelope carries the
    // country code BG. Every line but the last ends in CRLF.
    EXPECT_EQ(VatRequestText(SplitVatNumber("175074752")), expected);
}

TEST(VatRequest, TypedNumbersAreSplitIntoCountryAndNumber) {
    // With no letters in front, the spaces are dropped and the country code BG is supplied.
    auto bare = SplitVatNumber("175 074 752");
    EXPECT_EQ(bare.CountryCode, "BG");
    EXPECT_EQ(bare.VatNumber, "175074752");
    auto german = SplitVatNumber("DE 123 456 789");
    EXPECT_EQ(german.CountryCode, "DE");
    EXPECT_EQ(german.VatNumber, "123456789");
    auto mixed = SplitVatNumber("1X23");  // "1X" is no number: sent as typed
    EXPECT_EQ(mixed.CountryCode, "1X");
    EXPECT_EQ(mixed.VatNumber, "23");
}

TEST(VatRequest, WhatWasTypedCannotBreakTheEnvelope) {
    // The first two characters, "B<", become the country code and the rest becomes the number.
    // Both are escaped, so < > & ' and " turn into entities and the typed closing tag cannot end
    // the element.
    const std::string request = VatRequestText(SplitVatNumber("B<G1&2</f:vatNumber><x>'\""));
    EXPECT_NE(request.find("    <f:countryCode>B&lt;</f:countryCode>\r\n"), std::string::npos);
    EXPECT_NE(request.find("    <f:vatNumber>G1&amp;2&lt;/f:vatNumber&gt;&lt;x&gt;&apos;&quot;"
                           "</f:vatNumber>\r\n"),
              std::string::npos);
    // Read back, the request still holds just the two values as typed.
    EXPECT_EQ(Scan(request),
              (Entries{{"f:countryCode", "B<"}, {"f:vatNumber", "G1&2</f:vatNumber><x>'\""}}));
}

TEST(VatAnswer, AValidAnswerWithPrefixesGivesItsLeavesInOrder) {
    const std::string answer =
        "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\">"
        "<env:Header/><env:Body>"
        "<ns2:checkVatResponse xmlns:ns2=\"urn:ec.europa.eu:taxud:vies:services:checkVat:types\">"
        "<ns2:countryCode>BG</ns2:countryCode><ns2:vatNumber>175074752</ns2:vatNumber>"
        "<ns2:requestDate>2026-12-07+01:00</ns2:requestDate><ns2:valid>true</ns2:valid>"
        "<ns2:name xml:lang=\"bg\">ПРИМЕР - ЕООД</ns2:name>"
        "<ns2:address>ул. Витоша 1\nСофия</ns2:address>"
        "</ns2:checkVatResponse></env:Body></env:Envelope>";
    // The self-closing Header comes out with its slash in the key and an empty value. The wrappers
    // that hold other elements are not listed. Attributes such as xmlns and xml:lang are dropped
    // from the keys, while prefixes, line breaks and Cyrillic values pass through unchanged.
    EXPECT_EQ(Scan(answer), (Entries{{"env:Header/", ""},
                                     {"ns2:countryCode", "BG"},
                                     {"ns2:vatNumber", "175074752"},
                                     {"ns2:requestDate", "2026-12-07+01:00"},
                                     {"ns2:valid", "true"},
                                     {"ns2:name", "ПРИМЕР - ЕООД"},
                                     {"ns2:address", "ул. Витоша 1\nСофия"}}));
}

TEST(VatAnswer, FaultsRepeatsEntitiesAndBrokenText) {
    // A fault answer has no VAT data, and its leaves are listed like any others.
    EXPECT_EQ(Scan("<soap:Envelope><soap:Body><soap:Fault><faultcode>soap:Server</faultcode>"
                   "<faultstring>INVALID_INPUT</faultstring></soap:Fault></soap:Body>"
                   "</soap:Envelope>"),
              (Entries{{"faultcode", "soap:Server"}, {"faultstring", "INVALID_INPUT"}}));
    // The first of two elements with one tag wins, wherever the second is.
    EXPECT_EQ(Scan("<r><name>---</name><g><name>Второ</name><v>1</v></g></r>"),
              (Entries{{"name", "---"}, {"v", "1"}}));
    // "&amp;" is decoded last: an escaped entity reference stays an entity.
    EXPECT_EQ(Scan("<a>&quot;Б&apos; &lt;b&gt; &amp;lt; &amp;amp;</a>"),
              (Entries{{"a", "\"Б' <b> &lt; &amp;"}}));
    // An element never closed, or a tag never ended, gives nothing.
    EXPECT_EQ(Scan("<a>text"), Entries{});
    // A closing tag cut off before its '>' still gives the element's text, as this case requires.
    EXPECT_EQ(Scan("<a>text</a"), (Entries{{"a", "text"}}));
    // A '<' with no tag after it ends the scan with nothing found.
    EXPECT_EQ(Scan("plain <"), Entries{});
    // Nesting far deeper than any answer neither crashes nor is looked into.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "<d>";
    deep += "x";
    for (int i = 0; i < 5000; ++i)
        deep += "</d>";
    // Even the innermost <d>x</d>, itself a leaf, is not reported.
    EXPECT_EQ(Scan(deep), Entries{});
}

TEST(VatAnswer, TheRegisteredNameTakesItsLegalFormWithoutTheDash) {
    // Each of ЕООД, ЕТ, ЕАД, АД, СД and ООД loses the " - " before it.
    EXPECT_EQ(VatNameWithLegalForm("ФИРМА - ЕООД"), "ФИРМА ЕООД");
    EXPECT_EQ(VatNameWithLegalForm("ИВАН ПЕТРОВ - ЕТ"), "ИВАН ПЕТРОВ ЕТ");
    EXPECT_EQ(VatNameWithLegalForm("БАНКА - ЕАД"), "БАНКА ЕАД");
    EXPECT_EQ(VatNameWithLegalForm("ЗАВОД - АД"), "ЗАВОД АД");
    EXPECT_EQ(VatNameWithLegalForm("БРАТЯ - СД"), "БРАТЯ СД");
    EXPECT_EQ(VatNameWithLegalForm("ТЪРГОВИЯ - ООД"), "ТЪРГОВИЯ ООД");
    EXPECT_EQ(VatNameWithLegalForm("ФИРМА ЕООД"), "ФИРМА ЕООД");
    // КД is not one of the forms handled, and ЕООДД only starts with one, so the form must be the
    // whole last word before the dash is dropped.
    EXPECT_EQ(VatNameWithLegalForm("ФИРМА - КД"), "ФИРМА - КД");
    EXPECT_EQ(VatNameWithLegalForm("ФИРМА - ЕООДД"), "ФИРМА - ЕООДД");
}

TEST(VatAnswer, TagsAreMatchedByTheirLocalName) {
    // The part after the prefix's colon is returned, or the whole tag when there is no colon.
    EXPECT_EQ(VatLocalName("ns2:name"), "name");
    EXPECT_EQ(VatLocalName("address"), "address");
}

}  // namespace

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Walks the list from its first row and leaves the cursor at EOF, so any later reader must move it
// back.
Rows RowsOf(pelta::Recordset& list) {
    Rows out;
    for (list.moveFirst(); !list.eof(); list.moveNext())
        out.emplace_back(list.value("Name").toString(), list.value("Value").toString());
    return out;
}

// The same kind of answer as in the scanner test, but without requestDate, and with an empty
// Header that the list must not show.
const char* const kPrefixedAnswer =
    "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Header/>"
    "<env:Body><ns2:checkVatResponse xmlns:ns2=\"urn:x\"><ns2:countryCode>BG</ns2:countryCode>"
    "<ns2:vatNumber>175074752</ns2:vatNumber><ns2:valid>true</ns2:valid>"
    "<ns2:name>ПРИМЕР - ЕООД</ns2:name><ns2:address>ул. Витоша 1</ns2:address>"
    "</ns2:checkVatResponse></env:Body></env:Envelope>";

TEST(VatList, ShowsTheTagsAsWrittenAndHandsThePartnerTheirLocalNames) {
    // The list leaves out the empty Header entry that the scanner reports.
    auto list = VatAnswerList(ScanVatAnswer(kPrefixedAnswer));
    EXPECT_EQ(RowsOf(*list), (Rows{{"ns2:countryCode", "BG"},
                                   {"ns2:vatNumber", "175074752"},
                                   {"ns2:valid", "true"},
                                   {"ns2:name", "ПРИМЕР - ЕООД"},
                                   {"ns2:address", "ул. Витоша 1"}}));
    // Must run before VatPartnerDataOf: afterwards the list's name reads as VatNameWithLegalForm
    // gives it, with the dash dropped.
    VatConfirmName(*list);
    auto data = VatPartnerDataOf(*list);
    EXPECT_EQ(data.Bulstat, "175074752");
    // TaxNo is the country code put in front of the number, BG + 175074752, while Bulstat is the
    // number alone.
    EXPECT_EQ(data.TaxNo, "BG175074752");
    EXPECT_EQ(data.Name, "ПРИМЕР ЕООД");
    EXPECT_EQ(data.Address, "ул. Витоша 1");
}

TEST(VatList, DataTheServiceDoesNotHaveIsLeftAlone) {
    auto dashes = VatAnswerList(
        ScanVatAnswer("<r><countryCode>DE</countryCode><vatNumber>123456789</vatNumber>"
                      "<name>---</name><address>-</address><name>late</name></r>"));
    // Values made only of dashes are left out. The second name is already gone in the scanner,
    // since the first tag wins.
    EXPECT_EQ(RowsOf(*dashes), (Rows{{"countryCode", "DE"}, {"vatNumber", "123456789"}}));
    VatConfirmName(*dashes);
    auto data = VatPartnerDataOf(*dashes);
    EXPECT_EQ(data.TaxNo, "DE123456789");
    // With no name row, Name stays unset rather than becoming an empty text.
    EXPECT_FALSE(data.Name.has_value());
    EXPECT_FALSE(data.Address.has_value());

    auto fault = VatAnswerList(ScanVatAnswer(
        "<soap:Envelope><soap:Body><soap:Fault><faultcode>soap:Server</faultcode>"
        "<faultstring>INVALID_INPUT</faultstring></soap:Fault></soap:Body></soap:Envelope>"));
    EXPECT_EQ(RowsOf(*fault),
              (Rows{{"faultcode", "soap:Server"}, {"faultstring", "INVALID_INPUT"}}));
    // A fault answer has neither country code nor number, so all four fields stay unset.
    auto none = VatPartnerDataOf(*fault);
    EXPECT_FALSE(none.Bulstat || none.TaxNo || none.Name || none.Address);

    // A value longer than the list holds keeps its first thousand characters.
    std::string longAddress;
    for (int i = 0; i < 1200; ++i)
        longAddress += "Ж";
    // Each Ж is two bytes in UTF-8, so keeping 1000 characters means 2000 bytes. The cut falls
    // between characters, not at byte 1000.
    auto cut = VatAnswerList(ScanVatAnswer("<address>" + longAddress + "</address>"));
    EXPECT_EQ(VatPartnerDataOf(*cut).Address, longAddress.substr(0, 2000));  // 2 bytes each
}

}  // namespace

namespace {

TEST(VatService, TheEnvironmentThenTheApplicationNameTheAddress) {
    ::unsetenv("PELTA_VAT_SERVICE_URL");
    frametest::HostInstall host;
    EXPECT_EQ(VatServiceUrl(),
              "https://ec.europa.eu/taxation_customs/vies/services/checkVatService");
    // The application's VatServiceUrl option overrides the built-in address.
    host->options["VatServiceUrl"] = pelta::Variant("http://vies.local/check");
    EXPECT_EQ(VatServiceUrl(), "http://vies.local/check");
    ::setenv("PELTA_VAT_SERVICE_URL", "http://127.0.0.1:9/checkVatService", 1);
    EXPECT_EQ(VatServiceUrl(), "http://127.0.0.1:9/checkVatService");
    ::unsetenv("PELTA_VAT_SERVICE_URL");
}

}  // namespace
