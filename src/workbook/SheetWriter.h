#pragma once

#include "workbook/Interner.h"
#include "workbook/StylesWriter.h"
#include "workbook/WorksheetData.h"
#include "workbook/XmlOut.h"

namespace kl {

// The workbook's shared strings table, filled while the sheets are written.
class SharedStrings {
public:
    uint32_t index(const QString& text);
    // One more use of a text whose index the caller already has.
    void countAgain() { ++m_count; }
    std::string xml() const;
    size_t uniqueCount() const { return m_strings.size(); }

private:
    Interner<QString> m_strings;
    size_t m_count = 0;
};

// Streams one worksheet part into `sink`.
void writeSheet(const Worksheet::Data& sheet, bool active, StyleRegistry& styles,
                SharedStrings& strings, const ByteSink& sink);

} // namespace kl
