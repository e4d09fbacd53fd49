// sheetbuild dump [--source] FILE: what an application file or a standalone program holds,
// as a listing or as an application source that rebuilds it.
#include <cstdio>
#include <string>

#include "sheetbuild/application_image.h"
#include "sheetbuild/commands.h"
#include "sheetbuild/listing.h"
#include "sheetbuild/loaded_application.h"
#include "sheetbuild/source_writer.h"

namespace sheetbuild {
namespace {

// DumpCommand takes the presence of an option to mean --source, without looking at its name; a
// second entry here needs a test by name there.
const Option kDumpOptions[] = {
    {"--source", nullptr, false, "print an application source that rebuilds the file"},
};

void Header(const LoadedFile& f) {
    std::printf("%s: %s, %zu bytes; block at %u, trailer length %u\n", f.path.c_str(),
                f.standalone ? "a standalone program" : "an application file", f.bytes.size(),
                f.block_start, f.trailer_length);
    const files::AppFileHeader& h = f.header;
    struct Row {
        const char* name;
        uint32_t offset;
    };
    const Row rows[] = {{"settings", h.settings_offset},
                        {"menu", h.menu_offset},
                        {"menu access", h.menu_access_offset},
                        {"code", h.code_offset},
                        {"title", h.title_offset},
                        {"state", h.state_offset},
                        {"functions", h.function_offset}};
    std::printf("header\n");
    // Names are padded to twelve characters so that the offsets line up; "menu access", the
    // longest, has eleven.
    for (const Row& r : rows) std::printf("  %-12s 0x%08X\n", r.name, r.offset);
    if (!f.separate_path.empty())
        std::printf("  settings, menus and messages in %s, %zu bytes\n", f.separate_path.c_str(),
                    f.separate_bytes.size());
}

// The first byte where two files differ, or -1.
long FirstDifferentByte(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    // With no difference in the common part, the shorter file's length is the first differing
    // position: 10 bytes against 12 that begin alike give 10. Only equal lengths give -1.
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

// Builds the written source's state the way the file was built and compares the bytes.
void CompareRebuilt(const LoadedFile& f, const ApplicationRecords& records,
                    std::vector<std::string>& warnings) {
    // The request repeats how the file was made, standalone or not and with or without a separate
    // file, so that a difference in the bytes comes from the records and not from another kind of
    // build.
    ImageRequest request;
    // In a standalone program the bytes before the block are the program itself. They are copied
    // from the file, so the rebuilt image starts with the same bytes and its positions can be
    // compared with the original's.
    if (f.standalone)
        request.program_image.assign(f.bytes.begin(), f.bytes.begin() + f.block_start);
    request.separate_name = f.separate_name;
    BuiltImage image;
    // An empty string means success. After a failure there is no finished image to compare, so the
    // reason becomes a warning and the comparison is dropped.
    if (const std::string error = BuildImage(records, request, image); !error.empty()) {
        warnings.push_back("the written source does not build: " + error);
        return;
    }
    // Tested with >= 0 because 0 is a real answer, a difference in the very first byte.
    if (const long at = FirstDifferentByte(f.bytes, image.main); at >= 0)
        warnings.push_back("the rebuilt file differs from " + f.path + " from byte " +
                           std::to_string(at));
    if (!f.separate_path.empty())
        if (const long at = FirstDifferentByte(f.separate_bytes, image.separate); at >= 0)
            warnings.push_back("the rebuilt separate file differs from " + f.separate_path +
                               " from byte " + std::to_string(at));
}

}  // namespace

const CommandSpec kDumpSpec{"dump",
                            "list what an application file or standalone program holds, or "
                            "write its source",
                            kDumpOptions, "FILE"};

int DumpCommand(Arguments args) {
    ParsedArguments parsed;
    if (const int code = ParseExitCode(ParseArguments(kDumpSpec, args, parsed)); code >= 0)
        return code;
    // --source is the one option in kDumpOptions, so a list that is not empty means it was given.
    const bool source = !parsed.options.empty();
    const std::string path(parsed.expression);
    LoadedFile file;
    if (const std::string error = LoadApplicationFile(path, file); !error.empty()) {
        std::fprintf(stderr, "sheetbuild dump: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    // A copy, because the source branch adds to it: first what the writer could not carry over
    // cleanly, then what the comparison found.
    std::vector<std::string> warnings = file.warnings;
    if (source) {
        const WrittenSource written = WriteSource(file.records, path);
        std::fputs(written.text.c_str(), stdout);
        warnings.insert(warnings.end(), written.warnings.begin(), written.warnings.end());
        // Compares using the records that belong to the written source, not those loaded from the
        // file; rebuilding the loaded ones would say nothing about the text just printed.
        CompareRebuilt(file, written.rebuilt, warnings);
    } else {
        Header(file);
        std::fputs(ApplicationListing(file.records).c_str(), stdout);
    }
    // Warnings go to stderr after the output, so a source redirected to a file holds none of them.
    // They do not change the exit code, which stays 0 even when the rebuilt bytes differ.
    for (const std::string& w : warnings)
        std::fprintf(stderr, "%s: warning: %s\n", path.c_str(), w.c_str());
    return 0;
}

}  // namespace sheetbuild
