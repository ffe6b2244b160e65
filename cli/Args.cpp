/*
 * Turns the command line into operands, the flags --help/-h, --version and --json, and the value
 * options of kOptions, which may stand anywhere until a "--" makes every later argument an
 * operand. A value comes as --name=value or as the next argument. The first error, such as an
 * unknown or repeated option or a missing value, stops parsing and is returned in error. Each
 * row's bit records in given which options were seen, and OptionName and OptionValue look up a
 * bit's name and its value's placeholder.
 */
#include "cli/Args.h"

#include <cctype>

namespace n640::cli {

namespace {

struct OptionRow {
    OptionBit bit;
    const char* name;
    const char* value;
};
constexpr OptionRow kOptions[] = {
    {kOptDataDir, "--data-dir", "DIR"}, {kOptDevice, "--device", "DEVICE"}, {kOptMacros, "--macros", "FILE"},
    {kOptLang, "--lang", "en|sc"},      {kOptServer, "--server", "URL"},     {kOptDownload, "--download", "FILE"},
};

} // namespace

// A bit that no row has gives the empty string, and so does OptionValue.
const char* OptionName(OptionBit bit) {
    for (const OptionRow& o : kOptions) {
        if (o.bit == bit) return o.name;
    }
    return "";
}

const char* OptionValue(OptionBit bit) {
    for (const OptionRow& o : kOptions) {
        if (o.bit == bit) return o.value;
    }
    return "";
}

ParseResult ParseArgs(const std::vector<std::string>& argv) {
    ParseResult r;
    bool optionsEnded = false;
    for (size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        // A lone "-" and anything after "--" are operands too.
        if (optionsEnded || a.size() < 2 || a[0] != '-' || a == "-") {
            r.args.words.push_back(a);
            continue;
        }
        if (a == "--") { optionsEnded = true; continue; }
        if (a == "--help" || a == "-h") { r.args.help = true; continue; }
        if (a == "--version") { r.args.version = true; continue; }
        if (a == "--json") { r.args.json = true; continue; }

        std::string name = a;
        std::optional<std::string> value;
        // Only a long option splits, at its first '=', so "--lang=en" gives name --lang and value
        // en.
        if (const auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
        }
        std::optional<std::string>* target = nullptr;
        std::optional<std::string> device;
        unsigned bit = 0;
        for (const OptionRow& o : kOptions) {
            if (name == o.name) bit = o.bit;
        }
        if (name == "--data-dir") target = &r.args.dataDir;
        else if (name == "--macros") target = &r.args.macros;
        else if (name == "--lang") target = &r.args.lang;
        else if (name == "--server") target = &r.args.server;
        else if (name == "--download") target = &r.args.download;
        else if (name == "--device") target = &device;
        else {
            // Negative numbers are operands, not options.
            if (a.size() > 1 && (std::isdigit(static_cast<unsigned char>(a[1])) != 0)) {
                r.args.words.push_back(a);
                continue;
            }
            r.error = "unknown option " + a;
            return r;
        }
        if (!value) {
            if (i + 1 >= argv.size()) {
                r.error = "option " + name + " needs a value";
                return r;
            }
            // The next argument is taken whatever it looks like: "--data-dir --json" names a
            // folder called --json.
            value = argv[++i];
        }
        if (value->empty()) {
            r.error = "option " + name + " needs a value";
            return r;
        }
        // A second value would silently win over the first: refused, whichever the command.
        if ((r.args.given & bit) != 0) {
            r.error = "option " + name + " is given twice";
            return r;
        }
        r.args.given |= bit;
        *target = *value;
        // --device goes through a local, so args.device is set only when that option was given.
        if (device) r.args.device = *device;
    }
    // Checked after every argument is read, so an earlier option error is the one returned.
    if (r.args.lang && *r.args.lang != "en" && *r.args.lang != "sc") {
        r.error = "--lang takes en or sc";
    }
    return r;
}

} // namespace n640::cli
