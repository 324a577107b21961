/*
 * Command line front end that either prints the summary of an existing file or writes a new demo
 * database. It turns the arguments into a DemoOptions, checks them as a whole and only then starts
 * writing. The exit status is 0 on success, 1 when an exception ends the work and 2 for a wrong
 * command line.
 */
#include "DemoDatabase.h"

#include <QString>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kl-demo-db OUT.sqlite [--today YYYY-MM-DD] "
                         "[--seed N] [--lists N --lots N --logs N [--one-list-type]]\n"
                         "       [--indexes full|minimal]\n"
                         "       kl-demo-db --summary FILE.sqlite\n");
    return 2;
}

bool positive(const char* text, int& value)
{
    // toInt gives 0 for text that is no number or does not fit an int, so value is overwritten
    // even when the result is false.
    bool ok = false;
    value = QString::fromUtf8(text).toInt(&ok);
    return ok && value > 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        // Tested before the check for a leading dash below, which would otherwise reject --summary
        // as a missing output path.
        if (argc == 3 && std::strcmp(argv[1], "--summary") == 0) {
            std::fputs(kl::demo::demoSummary(argv[2]).c_str(), stdout);
            return 0;
        }
        if (argc < 2 || argv[1][0] == '-')
            return usage();
        kl::demo::DemoOptions options;
        for (int i = 2; i < argc; i += 2) {
            const std::string option = argv[i];
            if (option == "--one-list-type") {
                options.oneListType = true;
                // This option has no value, so the step of 2 is cut to 1. With the flag at i = 2,
                // i drops to 1 and the loop goes on at 3.
                --i;
                continue;
            }
            if (i + 1 >= argc)
                return usage();
            const char* value = argv[i + 1];
            if (option == "--today") {
                options.today =
                    QDate::fromString(QString::fromUtf8(value), QStringLiteral("yyyy-MM-dd"));
                if (!options.today.isValid())
                    return usage();
            } else if (option == "--indexes") {
                const std::string kind = value;
                if (kind != "full" && kind != "minimal")
                    return usage();
                options.indexes = kind == "full" ? kl::demo::DemoOptions::Indexes::Full
                                                 : kl::demo::DemoOptions::Indexes::Minimal;
            } else if (option == "--seed") {
                bool ok = false;
                options.seed = QString::fromUtf8(value).toULongLong(&ok);
                if (!ok)
                    return usage();
            } else if (option == "--lists"  ? !positive(value, options.lists)
                       : option == "--lots" ? !positive(value, options.lotsPerList)
                       : option == "--logs" ? !positive(value, options.logsPerLot)
                                            : true) {
                // The conditions above store a valid number on the way and are true only for a bad
                // one. The last branch is true for an unknown option, so both cases end here.
                return usage();
            }
        }
        // The three sizes come together or not at all: --lists 5 alone is refused, and so is
        // --one-list-type without all three.
        const bool anySize = options.lists || options.lotsPerList || options.logsPerLot;
        if ((anySize || options.oneListType) &&
            !(options.lists && options.lotsPerList && options.logsPerLot))
            return usage();
        kl::demo::writeDemoDatabase(argv[1], options);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kl-demo-db: %s\n", e.what());
        return 1;
    }
}
