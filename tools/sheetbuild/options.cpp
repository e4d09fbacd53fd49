/*
 * Reads a command's arguments against its option table and prints usage and errors from that same
 * table. ParseArguments walks the arguments once, sorting them into options with their values and
 * a single operand, and stops at the first error or request for help. Errors go through
 * CommandLineError, which adds the usage that PrintCommandUsage builds with Synopsis.
 */
#include "sheetbuild/options.h"

namespace sheetbuild {
namespace {

// The match is on the whole argument, so a value joined on with "=" is not split off.
const Option* Find(const CommandSpec& spec, std::string_view name) {
    for (const Option& o : spec.options)
        if (name == o.name) return &o;
    return nullptr;
}

// For the "new" command this gives "sheetbuild new [-o FILE] NAME".
std::string Synopsis(const CommandSpec& spec) {
    std::string line = std::string("sheetbuild ") + spec.name;
    for (const Option& o : spec.options) {
        line += " [";
        line += o.name;
        if (o.value != nullptr) {
            line += ' ';
            line += o.value;
        }
        if (o.repeats) line += " ...";
        line += ']';
    }
    return line + " " + spec.operand;
}

}  // namespace

// `out` must come in empty, since options are appended to it and the repeat check looks through
// them. Its views point into the argument strings, which must outlive it. After an error it may be
// partly filled.
ParseStatus ParseArguments(const CommandSpec& spec, Arguments args, ParsedArguments& out) {
    bool have_expression = false;
    const auto take_expression = [&](std::string_view text) {
        if (have_expression) {
            CommandLineError(
                spec, std::string("one ") + spec.operand + " only, and \"" + std::string(text) +
                          "\" is a second one");
            return false;
        }
        out.expression = text;
        have_expression = true;
        return true;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (a == "-h" || a == "--help") {
            PrintCommandUsage(spec, stdout);
            return ParseStatus::kHelp;
        }
        // The next argument becomes the operand whatever it starts with, so "-- --x" gives "--x".
        if (a == "--") {
            if (i + 1 >= args.size()) {
                CommandLineError(spec, std::string("\"--\" must be followed by the ") + spec.operand);
                return ParseStatus::kError;
            }
            if (!take_expression(args[++i])) return ParseStatus::kError;
            continue;
        }
        // An expression may start with one "-" ("-1"), never with two; a short option of
        // the table ("-o") is an option.
        const Option* short_option = a.starts_with("-") ? Find(spec, a) : nullptr;
        if (a.starts_with("--") || short_option != nullptr) {
            const Option* o = short_option != nullptr ? short_option : Find(spec, a);
            if (o == nullptr) {
                CommandLineError(spec, "unknown option \"" + std::string(a) + "\"");
                return ParseStatus::kError;
            }
            if (!o->repeats) {
                for (const GivenOption& given : out.options) {
                    if (given.name == o->name) {
                        CommandLineError(spec, std::string(o->name) + " may be given once only");
                        return ParseStatus::kError;
                    }
                }
            }
            if (o->value == nullptr) {
                out.options.push_back({o->name, {}});
                continue;
            }
            if (i + 1 >= args.size()) {
                CommandLineError(spec, std::string(o->name) + " needs " + o->value);
                return ParseStatus::kError;
            }
            // The value is taken unread, so "-o -h" names a file "-h" and does not ask for help.
            out.options.push_back({o->name, args[++i]});
            continue;
        }
        if (!take_expression(a)) return ParseStatus::kError;
    }
    // Only checked after the loop, so "-h" works without an operand.
    if (!have_expression) {
        CommandLineError(spec, std::string("no ") + spec.operand);
        return ParseStatus::kError;
    }
    return ParseStatus::kOk;
}

void PrintCommandUsage(const CommandSpec& spec, std::FILE* to) {
    std::fprintf(to, "%s\n    %s\n", Synopsis(spec).c_str(), spec.summary);
    for (const Option& o : spec.options) {
        std::string left = o.name;
        if (o.value != nullptr) left += std::string(" ") + o.value;
        // A left part longer than 24 characters is not cut; it pushes its help text to the right.
        std::fprintf(to, "    %-24s %s\n", left.c_str(), o.help);
    }
}

int CommandLineError(const CommandSpec& spec, const std::string& problem) {
    std::fprintf(stderr, "sheetbuild %s: %s\nusage: ", spec.name, problem.c_str());
    PrintCommandUsage(spec, stderr);
    return 2;
}

}  // namespace sheetbuild
