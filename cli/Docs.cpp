#include "cli/Docs.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/Help.h"
#include "cli/ProfileText.h"

namespace n640::cli {

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> Tokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::istringstream in{std::string(text)};
    for (std::string t; in >> t;) tokens.push_back(t);
    return tokens;
}

std::string Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The command's usage line without "usage: n640ctl ".
std::string UsageLine(std::string_view command) {
    const std::string help = CommandHelp(std::string(command));
    const std::string prefix = "usage: n640ctl ";
    if (help.rfind(prefix, 0) != 0) return {};
    return help.substr(prefix.size(), help.find('\n') - prefix.size());
}

// One entry of a help section: "  TERM   description", continued on lines indented further.
struct Entry {
    std::string term;
    std::string text;
};

// A paragraph of the main help: its title (the lines before its indented entries, without the
// closing ':') and its entries; a paragraph without entries is prose, kept whole in the title.
struct Section {
    std::string title;
    std::vector<Entry> entries;
};

std::vector<Section> MainHelpParagraphs() {
    std::vector<Section> sections;
    bool open = false;
    for (const std::string& line : Lines(MainHelp())) {
        if (line.empty()) {
            open = false;
            continue;
        }
        if (!open) sections.push_back({});
        open = true;
        Section& s = sections.back();
        if (line.rfind("  ", 0) != 0) {
            if (s.entries.empty()) s.title += (s.title.empty() ? "" : " ") + line;
            continue;
        }
        const size_t gap = line.find("  ", 2);
        const bool continued = line.find_first_not_of(' ') > 4 || gap == std::string::npos;
        if (continued && !s.entries.empty()) {
            std::string& text = s.entries.back().text;
            text += ' ';
            text += Trim(line);
        } else if (gap != std::string::npos) {
            s.entries.push_back({Trim(line.substr(0, gap)), Trim(line.substr(gap))});
        }
    }
    for (Section& s : sections) {
        if (!s.entries.empty() && !s.title.empty() && s.title.back() == ':') s.title.pop_back();
    }
    return sections;
}

std::string Capitalised(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

const Section* FindSection(const std::vector<Section>& sections, std::string_view firstWord) {
    for (const Section& s : sections) {
        if (!s.entries.empty() && s.title.rfind(firstWord, 0) == 0) return &s;
    }
    return nullptr;
}

// Text for roff: backslashes and dashes escaped, non-ASCII characters as \[uXXXX], and a line
// that would start with a control character made literal.
std::string Roff(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else if (c < 0x80) {
            if ((c == '.' || c == '\'') && (out.empty() || out.back() == '\n')) out += "\\&";
            out += static_cast<char>(c);
        } else {
            // Decode one UTF-8 sequence.
            const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            unsigned code = c & (0x3Fu >> extra);
            for (int k = 0; k < extra && i + 1 < text.size(); ++k) code = (code << 6) | (text[++i] & 0x3F);
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\[u%04X]", code);
            out += buf;
        }
    }
    return out;
}

bool IsPlaceholder(std::string_view word) {
    return std::any_of(word.begin(), word.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); }) &&
           std::none_of(word.begin(), word.end(), [](char c) { return std::islower(static_cast<unsigned char>(c)); });
}

// A usage term in roff: placeholders in italics, literal words in bold, brackets and bars plain.
std::string RoffTerm(std::string_view term) {
    std::string out;
    for (const std::string& token : Tokens(term)) {
        if (!out.empty()) out += ' ';
        size_t a = 0, b = token.size();
        while (a < b && (token[a] == '[' || token[a] == '|')) ++a;
        while (b > a && (token[b - 1] == ']' || token[b - 1] == ',' || token[b - 1] == '.')) --b;
        const std::string word = token.substr(a, b - a);
        out += Roff(token.substr(0, a));
        if (!word.empty()) {
            out += (IsPlaceholder(word) ? "\\fI" : "\\fB") + Roff(word) + "\\fR";
        }
        out += Roff(token.substr(b));
    }
    return out;
}

void EntriesAsRoff(std::ostringstream& m, const std::vector<Entry>& entries) {
    for (const Entry& e : entries) m << ".TP\n" << RoffTerm(e.term) << "\n" << Roff(e.text) << "\n";
}

// The words that complete the value of each option, by the option's placeholder.
std::string ValueCompletion(const std::string& option, const std::string& value) {
    if (option == "--device") return "COMPREPLY=($(compgen -W \"auto sim $(compgen -G '/dev/hidraw*')\" -- \"$cur\"))";
    if (value == "DIR") return "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- \"$cur\"))";
    if (value.find('|') != std::string::npos) {
        std::string words = value;
        std::replace(words.begin(), words.end(), '|', ' ');
        return "COMPREPLY=($(compgen -W \"" + words + "\" -- \"$cur\"))";
    }
    if (value.find("FILE") != std::string::npos) return "compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\"))";
    return "COMPREPLY=()";
}

std::string Join(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

} // namespace

std::vector<std::string> SubcommandsOf(std::string_view command) {
    std::vector<std::string> subs;
    if (const CommandRow* row = FindCommand(command)) {
        for (const SubRow& sub : row->subs) subs.emplace_back(sub.name);
    }
    return subs;
}

std::vector<std::string> OptionsOf(std::string_view command) {
    std::vector<std::string> options;
    const CommandRow* row = FindCommand(command);
    if (row == nullptr) return options;
    for (const OptionBit bit : kOptionBits) {
        if (bit == kOptDataDir || bit == kOptDevice || (row->options & bit) != 0) options.emplace_back(OptionName(bit));
    }
    return options;
}

std::string ManPage(std::string_view version, std::string_view date) {
    const std::vector<Section> sections = MainHelpParagraphs();
    std::ostringstream m;
    m << ".\\\" Written from the command table of n640ctl; do not edit.\n"
      << ".TH N640CTL 1 \"" << date << "\" \"n640ctl " << version << "\" \"User Commands\"\n"
      << ".nh\n.ad l\n"
      << ".SH NAME\nn640ctl \\- configure the N640 gaming mouse from the command line\n"
      << ".SH SYNOPSIS\n.B n640ctl\n[\\fIOPTIONS\\fR] \\fICOMMAND\\fR [\\fIARGS\\fR...]\n"
      << ".SH DESCRIPTION\n";
    // The main help's prose, without its usage line.
    bool first = true;
    for (const Section& p : sections) {
        if (!p.entries.empty() || p.title.rfind("usage:", 0) == 0) continue;
        m << (first ? "" : ".PP\n") << Roff(p.title) << "\n";
        first = false;
    }
    m << ".PP\nThe five profiles, the active one and the macro library live in the data directory. "
         "A new or empty data directory is filled with the default files of the installation.\n";

    m << ".SH COMMANDS\n";
    for (const CommandRow& c : CommandTable()) {
        const std::vector<std::string> lines = Lines(c.usage);
        m << ".TP\n" << RoffTerm(UsageLine(c.name)) << "\n";
        bool literal = false;
        for (size_t i = 1; i < lines.size(); ++i) {
            const bool indented = lines[i].rfind("  ", 0) == 0;
            if (indented != literal) {
                m << (indented ? ".nf\n" : ".fi\n");
                literal = indented;
            }
            m << Roff(lines[i]) << "\n";
        }
        if (literal) m << ".fi\n";
    }
    if (const Section* s = FindSection(sections, "options")) {
        m << ".SH OPTIONS\n";
        // The title's remark in brackets leads the section: "options (anywhere on the line)".
        const size_t open = s->title.find('('), close = s->title.rfind(')');
        if (open != std::string::npos && close != std::string::npos && close > open) {
            m << Roff(Capitalised(s->title.substr(open + 1, close - open - 1))) << ".\n";
        }
        EntriesAsRoff(m, s->entries);
    }
    m << ".SH ENVIRONMENT\n"
         ".TP\n\\fBXDG_DATA_HOME\\fR, \\fBHOME\\fR\n"
         "The default data directory is \\fI$XDG_DATA_HOME/zentu\\-n640\\fR, else \\fI~/.local/share/zentu\\-n640\\fR.\n"
         ".TP\n\\fBN640_INSTALL_DIR\\fR\n"
         "The folder that holds the default data files, tried before the installed ones.\n";
    if (const Section* s = FindSection(sections, "the simulated mouse")) {
        m << ".PP\n" << Roff(Capitalised(s->title)) << ":\n";
        EntriesAsRoff(m, s->entries);
    }
    m << ".SH FILES\n"
         ".TP\n\\fI/usr/share/zentu\\-n640\\fR\n"
         "The default data files and the language files.\n"
         ".TP\n\\fI~/.local/share/zentu\\-n640\\fR\n"
         "The data directory: \\fIProfile/Profile1.cfg\\fR..\\fIProfile5.cfg\\fR, \\fIProfile/ConfigInfo.cfg\\fR "
         "(the active profile and each profile's macro assignments), \\fIMacro.cfg\\fR (the macro library) "
         "and \\fISimulatedMouse.bin\\fR (the memory of the simulated mouse).\n"
         ".TP\n\\fI/usr/lib/udev/rules.d/70\\-n640.rules\\fR\n"
         "Gives the user at the seat access to the mouse's hidraw nodes and to the mouse in firmware-loader "
         "mode, so that n640ctl needs no root.\n";
    m << ".SH JSON OUTPUT\n"
         "With \\fB\\-\\-json\\fR the commands that only read write one JSON document on one line to standard "
         "output, in UTF\\-8 (a byte sequence of a file name that is not UTF\\-8 is written as U+FFFD). "
         "The fields below are kept from release to release; new fields may be added. "
         "A command that fails writes no document, only its message on standard error, "
         "and a command that changes something refuses \\fB\\-\\-json\\fR as a usage error. "
         "Macro ids are strings \\fI\"0x15000042\"\\fR, colours \\fI\"#RRGGBB\"\\fR.\n";
    for (const CommandRow& c : CommandTable()) {
        if (!c.json.empty()) m << ".TP\n\\fB" << Roff(c.name) << "\\fR\n" << Roff(c.json) << "\n";
        for (const SubRow& sub : c.subs) {
            if (sub.json.empty()) continue;
            m << ".TP\n\\fB" << Roff(std::string(c.name) + " " + std::string(sub.name)) << "\\fR\n" << Roff(sub.json) << "\n";
        }
    }
    if (const Section* s = FindSection(sections, "exit status")) {
        m << ".SH EXIT STATUS\n";
        EntriesAsRoff(m, s->entries);
    }
    m << ".SH SEE ALSO\n.BR udev (7),\n.BR hidraw (4)\n";
    return m.str();
}

std::string BashCompletion() {
    const std::vector<Section> sections = MainHelpParagraphs();
    // Every option with a value, and that value's placeholder.
    std::map<std::string, std::string> valued;
    std::vector<std::string> globalOptions;
    if (const Section* s = FindSection(sections, "options")) {
        for (const Entry& e : s->entries) {
            const std::vector<std::string> words = Tokens(e.term);
            for (const std::string& w : words) {
                const std::string option = w.back() == ',' ? w.substr(0, w.size() - 1) : w;
                if (option.rfind("--", 0) == 0) globalOptions.push_back(option);
            }
        }
    }
    for (const OptionBit bit : kOptionBits) valued.emplace(OptionName(bit), OptionValue(bit));
    std::vector<std::string> commands;
    for (const CommandRow& c : CommandTable()) commands.emplace_back(c.name);

    std::ostringstream b;
    b << "# bash completion for n640ctl                              -*- shell-script -*-\n"
         "# Written from the command table of n640ctl; do not edit.\n"
         "_n640ctl() {\n"
         "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "    COMPREPLY=()\n"
         "    case $prev in\n";
    for (const auto& [option, value] : valued) {
        b << "        " << option << ") " << ValueCompletion(option, value) << "; return ;;\n";
    }
    b << "    esac\n"
         "    # The command and how many words of it stand before the one being completed.\n"
         "    local i cmd= pos=0\n"
         "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "        case ${COMP_WORDS[i]} in\n";
    std::string valuedPattern;
    for (const auto& [option, value] : valued) valuedPattern += (valuedPattern.empty() ? "" : "|") + option;
    b << "            " << valuedPattern << ") ((i++)) ;;\n"
         "            -*) ;;\n"
         "            *) [ -n \"$cmd\" ] || cmd=${COMP_WORDS[i]}; ((pos++)) ;;\n"
         "        esac\n"
         "    done\n"
         "    if [[ $cur == -* ]]; then\n"
         "        case $cmd in\n";
    for (const CommandRow& c : CommandTable()) {
        // --data-dir and --device go with every command; the others with those whose rows take them.
        std::vector<std::string> options = OptionsOf(c.name);
        options.push_back("--help");
        b << "            " << c.name << ") COMPREPLY=($(compgen -W \"" << Join(options) << "\" -- \"$cur\")) ;;\n";
    }
    b << "            *) COMPREPLY=($(compgen -W \"" << Join(globalOptions) << "\" -- \"$cur\")) ;;\n"
         "        esac\n"
         "        return\n"
         "    fi\n"
         "    if [ -z \"$cmd\" ]; then\n"
         "        COMPREPLY=($(compgen -W \"" << Join(commands) << "\" -- \"$cur\"))\n"
         "        return\n"
         "    fi\n"
         "    case $cmd/$pos in\n";
    for (const CommandRow& c : CommandTable()) {
        const std::vector<std::string> subs = SubcommandsOf(c.name);
        if (!subs.empty()) b << "        " << c.name << "/1) COMPREPLY=($(compgen -W \"" << Join(subs) << "\" -- \"$cur\")) ;;\n";
    }
    b << "        set/2) COMPREPLY=($(compgen -W \"" << Join(SettingNames()) << "\" -- \"$cur\")) ;;\n"
         "        set/3) case $prev in\n";
    for (const std::string& setting : SettingNames()) {
        const std::string words = SettingValueWords(setting);
        if (!words.empty()) b << "            " << setting << ") COMPREPLY=($(compgen -W \"" << words << "\" -- \"$cur\")) ;;\n";
    }
    b << "            esac ;;\n"
         "        set/4) [ \"${COMP_WORDS[COMP_CWORD-2]}\" = button ] || return\n"
         "            COMPREPLY=($(compgen -W \"" << Join(FunctionWords()) << "\" -- \"$cur\")) ;;\n"
         "        set/*) ;;\n"
         "        *) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"
         "    esac\n"
         "}\n"
         "complete -F _n640ctl n640ctl\n";
    return b.str();
}

} // namespace n640::cli
