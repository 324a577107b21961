#include "office/OfficeProgram.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace kl {
namespace {

// The name LibreOffice 7.4 gave its pipe for this profile: the digest
// 8b7e7c90de383504b3ed2bf65419a143 has the bytes 0x05 and 0x04, each
// written as one digit.
TEST(OfficeProgram, PipeNamedAsLibreOfficeNamesIt)
{
    const QString expected = QStringLiteral("OSL_PIPE_%1_SingleOfficeIPC_"
                                            "8b7e7c90de38354b3ed2bf65419a143")
                                 .arg(::getuid());
    EXPECT_EQ(officePipePaths(QStringLiteral("/tmp/kl-pipe-2")),
              (QStringList{"/tmp/" + expected, "/var/tmp/" + expected}));
    // Without a small byte every byte has two digits.
    EXPECT_EQ(officePipeHash(QStringLiteral("file:///tmp/kl-pipe-0")).size(), 32);
}

} // namespace
} // namespace kl
