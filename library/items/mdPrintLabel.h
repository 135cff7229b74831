// The message a label printer on a serial port receives for one product: the
// text blocks wrapped to their widths and cut or padded to their heights,
// the producer, importer and warranty parts, and the commands around them
// that recall the label form stored in the printer and print the copies.
#pragma once

#include <string>

namespace PeltaNom15 {

// The text wrapped to `Width` characters (broken after a separator: space,
// tab, CR, LF and "~#$^&*_+-=\|/"; a word longer than the width is cut),
// exactly `Height` lines (cut or padded), an empty line sent as one space,
// the lines joined and ended by "\n".
std::string LabelTextBlock(const std::string& Text, int Width, int Height);

struct LabelProducer {
    std::string ProducerCountry, ProducerCgName, ProducerAddress;
    std::string ImporterCgName, ImporterAddress, ImporterPhone;
    std::string WarrantyPeriod, WarrantyMeasure;
};
// "ПРОИЗВЕДЕНО В … ОТ …, …; ВНОСИТЕЛ: …, …, ТЕЛ. …; ГАРАНЦИЯ: … …"; a part
// whose data is all missing is left out.
std::string LabelProducerText(const LabelProducer& Producer);

// "\n" FR "<form>" "\n" "?" "\n" the three blocks, "P1,<copies>" "\n".
std::string LabelMessage(const std::string& Form, const std::string& NameBlock,
                         const std::string& ProducerBlock, const std::string& ContentsBlock,
                         int Copies);

}  // namespace PeltaNom15
