// sheetbuild build SOURCE (-o FILE | --program FILE) [--separate] [--runtime PROGRAM]
// [--no-data]: reads the source and writes the application file, or the standalone program;
// with --separate the settings, menus and messages go into a file of their own beside it.
// The application's initial data file (the values of its cells, which the application file
// does not keep) goes beside it too, under the name the runtime looks for first, unless
// --no-data says not to.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/program_end.h"
#include "sheetbuild/application_image.h"
#include "sheetbuild/commands.h"
#include "sheetbuild/host_files.h"
#include "sheetbuild/program_image.h"
#include "sheetbuild/source_reader.h"
#include "sheet/settings_block.h"

namespace sheetbuild {
namespace {

const Option kBuildOptions[] = {
    {"-o", "FILE", false, "write the application file FILE"},
    {"--program", "FILE", false,
     "write the standalone program FILE: the runtime with the application appended"},
    {"--separate", nullptr, false,
     "put settings, menus and messages into NAME.CFG beside the output (NAME: the "
     "application's name)"},
    {"--runtime", "PROGRAM", false,
     "the runtime to copy for --program (default: the sheetrun beside sheetbuild)"},
    {"--no-data", nullptr, false, "do not write the initial data file"},
};

// The data file the runtime opens when none is named: for an application file its name
// with the data-file extension, for a standalone program the application's name with it
// (in the start directory, which is where the program is taken to be run from).
std::string DataFilePath(const std::string& target, bool standalone, const std::string& name) {
    const std::string extension(sheet::SettingsDataExtension());
    const std::string base = standalone ? name : std::filesystem::path(target).stem().string();
    return HostSibling(target, extension.empty() ? base : base + "." + extension);
}

bool SameHostName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The same file: one path for both, or two names of one file.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return SameHostName(a, b) || std::filesystem::equivalent(a, b, ec);
}

int Refused(const std::string& text) {
    std::fprintf(stderr, "sheetbuild build: %s\n", text.c_str());
    return 1;
}

}  // namespace

const CommandSpec kBuildSpec{"build",
                             "build an application from its source, with -o or --program, and "
                             "beside it its initial data file",
                             kBuildOptions, "SOURCE"};

int BuildCommand(Arguments args) {
    ParsedArguments parsed;
    if (const int code = ParseExitCode(ParseArguments(kBuildSpec, args, parsed)); code >= 0)
        return code;
    std::string output, program, runtime;
    bool separate = false, data = true;
    for (const GivenOption& o : parsed.options) {
        if (o.name == std::string_view("-o")) output = o.value;
        if (o.name == std::string_view("--program")) program = o.value;
        if (o.name == std::string_view("--runtime")) runtime = o.value;
        if (o.name == std::string_view("--separate")) separate = true;
        if (o.name == std::string_view("--no-data")) data = false;
    }
    if (output.empty() == program.empty())
        return CommandLineError(kBuildSpec, "give either -o FILE or --program FILE");
    if (!runtime.empty() && program.empty())
        return CommandLineError(kBuildSpec, "--runtime goes with --program");

    const std::string source(parsed.expression);
    Application app;
    Diagnostics diagnostics;
    bool ok = false;
    try {
        ok = ReadSource(source, app, diagnostics);
    } catch (const core::ProgramEnd&) {
        return Refused("the worksheet store stopped while reading " + source);
    }
    std::fputs(diagnostics.Text().c_str(), stderr);
    if (!ok) {
        std::fprintf(stderr, "%s: %d error%s; nothing written\n", source.c_str(),
                     diagnostics.Errors(), diagnostics.Errors() == 1 ? "" : "s");
        return 1;
    }

    ImageRequest request;
    const std::string target = program.empty() ? output : program;
    if (!program.empty()) {
        if (runtime.empty()) runtime = BesideThisProgram("sheetrun");
        std::string error;
        if (!ReadHostFile(runtime, request.program_image, error))
            return Refused("the runtime " + runtime + ": " + error);
        const PatchStatus p =
            PatchApplicationRecord(request.program_image, app.name, app.mode_digit);
        if (p != PatchStatus::kOk) return Refused(runtime + ": " + PatchStatusText(p));
    }
    if (separate) request.separate_name = app.name + ".CFG";
    // The values as the source made them, before the image is laid out.
    const std::vector<uint8_t> data_image = data ? InitialDataFile() : std::vector<uint8_t>{};
    BuiltImage image;
    const std::string error = BuildImage(RecordsOf(app), request, image);
    if (!error.empty()) return Refused(error);

    const std::string separate_path = separate ? HostSibling(target, request.separate_name) : "";
    const std::string data_path = data ? DataFilePath(target, !program.empty(), app.name) : "";
    // The runtime matches names without regard to case: a data file named like the
    // application's own file would take its place.
    for (const std::string& other : {target, separate_path})
        if (!data_path.empty() && !other.empty() && SameHostName(data_path, other))
            return Refused("the data file " + data_path + " would replace " + other +
                           ": give data_extension another value, or build with --no-data");
    // A slip of the command line must not cost the designer the source or the runtime.
    for (const std::string& out : {target, separate_path, data_path}) {
        if (out.empty()) continue;
        if (SameFile(out, source))
            return Refused(out + " is the source " + source + ": nothing written");
        if (!program.empty() && SameFile(out, runtime))
            return Refused(out + " is the runtime it copies: nothing written");
    }
    std::string write_error;
    if (!WriteHostFiles({{target, &image.main, !program.empty()},
                         {separate_path, &image.separate, false},
                         {data_path, &data_image, false}},
                        write_error))
        return Refused(write_error);
    // The runtime adds ".OVR" to a ProgramName without an extension.
    const std::string file_name = std::filesystem::path(target).filename().string();
    if (program.empty() && file_name.find('.') == std::string::npos)
        std::fprintf(stderr,
                     "sheetbuild build: warning: %s has no extension: sheetrun %s opens %s.OVR\n",
                     target.c_str(), file_name.c_str(), file_name.c_str());
    std::printf("%s: application %s, %zu bytes%s%s\n", target.c_str(), app.name.c_str(),
                image.main.size(),
                separate ? (", settings and menus in " + separate_path).c_str() : "",
                data ? (", its data in " + data_path).c_str() : "");
    return 0;
}

}  // namespace sheetbuild
