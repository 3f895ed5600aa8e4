// The command-line parser against a plain reading of its rules, for random
// argument vectors: the input's bytes split at every NUL into arguments, as a
// program's argv can hold any bytes but NUL.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/CommandLineInfo.h"
#include "tests/fuzz/FuzzReport.h"

namespace {

using SC = CCommandLineInfo::ShellCommand;

// The cast to unsigned char matters: tolower is undefined for negative values other than EOF, and
// fuzzed bytes from 128 up are negative where char is signed.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Expected {
    SC command = SC::FileNew;
    std::string file, printer, driver, port;
    bool embedded = false, automated = false;
};

// Reads the arguments in one pass, where a later command switch replaces an earlier one: "/p /dde"
// gives FileDDE. What depends on the final command waits until after the loop.
Expected Model(const std::vector<std::string>& args) {
    Expected e;
    std::vector<std::string> plain;
    bool bFile = false;
    for (const std::string& a : args) {
        // A leading dash is enough for a switch, but a slash counts only when no second one
        // follows: "/p" is a switch, "/tmp/a" a file.
        const bool bSwitch =
            !a.empty() && (a[0] == '-' || (a[0] == '/' && a.find('/', 1) == std::string::npos));
        if (!bSwitch) {
            // An empty argument before the file name leaves the name still to come.
            if (!bFile && !a.empty())
                bFile = true, e.file = a;
            else if (bFile)
                plain.push_back(a);
            continue;
        }
        // The names pt, p and dde must match in case, the others need not: "/P" is ignored,
        // "/UNREGISTER" is not.
        const std::string name = a.substr(1);
        if (name == "pt")
            e.command = SC::FilePrintTo;
        else if (name == "p")
            e.command = SC::FilePrint;
        else if (name == "dde")
            e.command = SC::FileDDE;
        else if (Lower(name) == "unregister" || Lower(name) == "unregserver")
            e.command = SC::AppUnregister;
        else if (Lower(name) == "embedding")
            e.embedded = true;
        else if (Lower(name) == "automation")
            e.automated = true;
    }
    // Decided here because /pt may come last: "a.dat lp /pt" gives file a.dat and printer lp.
    // Missing targets stay empty and a fourth is dropped.
    if (e.command == SC::FilePrintTo) {
        std::string* targets[] = {&e.printer, &e.driver, &e.port};
        for (std::size_t i = 0; i < 3 && i < plain.size(); ++i)
            *targets[i] = plain[i];
    }
    // FileNew still standing means that no command switch came, so "/dde a.dat" stays FileDDE.
    if (e.command == SC::FileNew && !e.file.empty())
        e.command = SC::FileOpen;
    return e;
}

// Aborting is how a mismatch reaches the fuzzing engine, which then reports the input.
[[noreturn]] void Fail(const char* what, const std::vector<std::string>& args) {
    std::fprintf(stderr, "%s for arguments:", what);
    for (const std::string& a : args) {
        std::fputc(' ', stderr);
        PrintQuoted(a);
    }
    std::fprintf(stderr, "\n");
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    if (size > 0) {
        std::string cur;
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == 0) {
                args.push_back(cur);
                cur.clear();
            } else {
                cur += static_cast<char>(data[i]);
            }
        }
        // The piece after the last NUL counts even when empty, so a single NUL byte gives two
        // empty arguments, while empty input gives none.
        args.push_back(cur);
    }

    CCommandLineInfo info;
    ParseCommandLine(args, info);
    const Expected e = Model(args);
    if (info.m_nShellCommand != e.command)
        Fail("shell command differs", args);
    if (info.m_strFileName != e.file)
        Fail("file name differs", args);
    if (info.m_strPrinterName != e.printer || info.m_strDriverName != e.driver ||
        info.m_strPortName != e.port)
        Fail("printer differs", args);
    if (info.m_bRunEmbedded != e.embedded || info.m_bRunAutomated != e.automated)
        Fail("embedding or automation differs", args);
    if (info.m_bShowSplash != !(e.embedded || e.automated))
        Fail("splash differs", args);
    // An action that needs a file never comes without one, except the hidden start.
    if ((info.m_nShellCommand == SC::FileOpen) && info.m_strFileName.empty())
        Fail("open without a file", args);
    return 0;
}
