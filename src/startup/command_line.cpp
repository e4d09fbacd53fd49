/*
 * Turns the host's arguments into a program file path and a data file name, left in g_program_file
 * and g_paths. InterpretCommandLine converts and checks each argument, then branches on
 * g_paths.mode, so the mode and the application name must be set before it runs. Its failures are
 * not returned: they show a text and end the program. CompleteDataFileName reads what it stored
 * and belongs after it.
 */
#include "startup/command_line.h"

#include <unistd.h>

#include <climits>

#include "commands/file_utils.h"
#include "core/messages.h"
#include "core/notices.h"
#include "core/program_end.h"
#include "pc/cp437.h"
#include "pc/dos_file.h"
#include "pc/dos_path.h"
#include "sheet/settings_block.h"
#include "startup/program.h"
#include "startup/program_file.h"

namespace startup {

using core::EndProgram;
using core::kMessageCorrectSyntax;
using core::kMessageDataFileName;
using core::kMessageFileNotFound;
using core::kMessageProgramName;

namespace {

// "File not found: NAME", acknowledged, then the usage text.
[[noreturn]] void NotFound(std::string_view name) {
    core::ShowNamed(core::Message(kMessageFileNotFound) + ": ", name);
    ShowUsageAndEnd();
}

// Standalone: NAME.EXE by the file search, else the running program file.
std::string FindStandaloneProgram() {
    const std::string exe = g_paths.application_name + "." + kProgramExtension;
    // A file found by the search wins over the running one; the program ends here only when both
    // come back empty.
    std::string found = commands::SearchFile(exe);
    if (found.empty()) found = RunningProgramFile();
    if (found.empty()) NotFound(exe);
    return found;
}

}  // namespace

std::optional<std::string> DosArgument(std::string_view host_argument) {
    std::string out;
    while (!host_argument.empty()) {
        const pc::Utf8Step step = pc::DecodeUtf8(host_argument);
        // A step of zero length is refused too, because the loop would then never consume its
        // input.
        if (step.status != pc::Utf8Status::Ok || step.length <= 0) return std::nullopt;
        const char32_t c = step.code_point;
        const std::optional<uint8_t> byte = c < 0x80 ? std::optional<uint8_t>(static_cast<uint8_t>(c))
                                                     : pc::UnicodeToCp437(c);
        // One character without a code page byte rejects the whole argument; nothing is
        // substituted.
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
        host_argument.remove_prefix(static_cast<size_t>(step.length));
    }
    return pc::DosUpperName(out);
}

std::string UsageText() {
    std::string text = core::Message(kMessageCorrectSyntax);
    text += ": ";
    text += g_paths.application_name;
    text += ' ';
    if (g_paths.mode != 0) {
        text += core::Message(kMessageProgramName);
        text += ' ';
    }
    text += core::Message(kMessageDataFileName);
    return text;
}

void ShowUsageAndEnd() {
    core::ShowText(UsageText());
    EndProgram();
}

void InterpretCommandLine(const std::vector<std::string>& arguments) {
    std::vector<std::string> args;
    for (const std::string& a : arguments) {
        const std::optional<std::string> dos = DosArgument(a);
        std::string full;
        // Only the verdict counts here: the full path is dropped and the argument is kept as
        // typed, in upper case. Every argument passes this check before a global is changed.
        if (!dos || commands::CheckPath(*dos, full) != commands::PathStatus::kOk) ShowUsageAndEnd();
        args.push_back(*dos);
    }
    if (g_paths.mode == 0) {
        g_program_file.path = FindStandaloneProgram();
        g_paths.data_file = args.empty() ? commands::JoinPath(StartDirectory(), g_paths.application_name)
                                         : args[0];
        return;
    }
    if (args.empty()) ShowUsageAndEnd();
    // The extension goes on before the check, so the path is judged and looked up in its final
    // form.
    const std::string program = commands::AddDefaultExtension(args[0], kApplicationExtension);
    std::string full;
    if (commands::CheckPath(program, full) != commands::PathStatus::kOk || !commands::FileExists(full))
        NotFound(program);
    g_program_file.path = full;
    // An empty name is valid and makes CompleteDataFileName choose the default.
    g_paths.data_file = args.size() > 1 ? args[1] : std::string();
}

std::string RunningProgramFile() {
    char host[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", host, sizeof host - 1);
    if (n <= 0) return {};
    // readlink writes no terminating NUL, so the length must come from n.
    return ProgramFileInDos(std::string_view(host, static_cast<size_t>(n)));
}

std::string ProgramFileInDos(std::string_view host_path) {
    std::string dos;
    if (pc::DosPathFromHost(host_path, dos) == pc::DosError::None) return dos;
    // No drive reaches it within the path limit: give its folder a drive letter of its own.
    const size_t slash = host_path.rfind('/');
    if (slash == std::string_view::npos) return {};
    // For a file directly under the root the slash is at 0 and the substring would be empty, hence
    // "/".
    const std::string folder(slash == 0 ? "/" : host_path.substr(0, slash));
    // Runs from the highest letter down to C (index 2), so A and B are never taken; letters that
    // already have a root are skipped.
    for (int drive = pc::kDosDrives - 1; drive >= 2; --drive) {
        if (!pc::DosDriveRoot(drive).empty()) continue;
        const char letter = static_cast<char>('A' + drive);
        if (pc::DosMapDrive(letter, folder) != pc::DosError::None) return {};
        dos = std::string(1, letter) + ":\\" + pc::DosUpperName(pc::DosViewOfHost(host_path.substr(slash + 1)));
        return dos.size() <= commands::kMaxPathLength ? dos : std::string();
    }
    return {};
}

std::string CompleteDataFileName(std::string_view name) {
    const std::string_view extension = sheet::SettingsDataExtension();
    if (!name.empty()) return commands::AddDefaultExtension(name, extension);
    // In the generic form the program's own extension is removed first, since a default extension
    // is added only to a name without one: C:\\APP.OVR becomes C:\\APP plus the data extension.
    const std::string base = g_paths.mode == 0 ? g_paths.application_name
                                               : commands::RemoveExtension(g_program_file.path);
    return commands::AddDefaultExtension(base, extension);
}

}  // namespace startup
