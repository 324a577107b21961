#pragma once

// Shared pieces of the fuzz harnesses. Each harness is a libFuzzer target
// built from the project's own sources with the sanitizers.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace kl::fuzz {

// A Qt application object, once per process, for the plugins and paths.
void startQt();

// A folder of this process for the harness's files.
QString scratchPath(const QString& name);

// The input as a package's parts: "name\n" then the content, parts divided by
// kPartDivider. Writes them unpacked into a zip file at path (so that the
// fuzzer's changes reach the parts, not just the zip's checksums). False when
// the input names no part. An input that begins like a zip file is written
// as it is.
inline constexpr char kPartDivider[] = "\n--KL-PART--\n";
bool writePackage(const uint8_t* data, size_t size, const QString& path);

// A saved workbook must be sound: every XML part well-formed, and the file
// readable again. Aborts (a finding) otherwise.
void checkSavedPackage(const QString& path);

// Ends the harness with a finding.
[[noreturn]] void finding(const QString& what);

} // namespace kl::fuzz
