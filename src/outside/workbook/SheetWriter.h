#pragma once

#include "outside/workbook/StylesWriter.h"
#include "outside/workbook/WorksheetData.h"
#include "outside/workbook/XmlOut.h"

#include <QHash>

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
    std::vector<QString> m_strings;
    QHash<QString, uint32_t> m_index;
    size_t m_count = 0;
};

// Streams one worksheet part into `sink`.
void writeSheet(const Worksheet::Data& sheet, bool active, StyleRegistry& styles,
                SharedStrings& strings, const ByteSink& sink);

} // namespace kl
