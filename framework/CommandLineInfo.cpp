/*
 * Turns the argument list into a shell command, a file name and printer names. Each argument is
 * classed as switch or parameter, then stored through ParseParam. Decisions that need the whole
 * list wait for the last argument, so an empty list leaves the command as it was.
 */
#include "framework/CommandLineInfo.h"

#include <algorithm>
#include <cctype>

namespace {

bool EqualsNoCase(const std::string& a, const char* b) {
    const std::string s(b);
    // The sizes are compared first, since std::equal reads as many characters of s as a has.
    return a.size() == s.size() && std::equal(a.begin(), a.end(), s.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

void CCommandLineInfo::ParseParam(const std::string& strParam, bool bFlag, bool bLast) {
    if (bFlag) {
        if (!ParseParamFlag(strParam))
            m_unknownSwitches.push_back(strParam);
    } else {
        ParseParamNotFlag(strParam);
    }
    ParseLast(bLast);
}

// The print and dde switches match by exact case, the others in any case: "P" is unknown,
// "embedding" is not.
bool CCommandLineInfo::ParseParamFlag(const std::string& strFlag) {
    if (strFlag == "pt") {
        m_nShellCommand = FilePrintTo;
    } else if (strFlag == "p") {
        m_nShellCommand = FilePrint;
    } else if (strFlag == "dde") {
        m_nShellCommand = FileDDE;
    } else if (EqualsNoCase(strFlag, "Unregister") || EqualsNoCase(strFlag, "Unregserver")) {
        m_nShellCommand = AppUnregister;
    } else if (EqualsNoCase(strFlag, "Embedding")) {
        m_bRunEmbedded = true;
        m_bShowSplash = false;
    } else if (EqualsNoCase(strFlag, "Automation")) {
        m_bRunAutomated = true;
        m_bShowSplash = false;
    } else {
        return false; // ignored
    }
    return true;
}

void CCommandLineInfo::ParseParamNotFlag(const std::string& strParam) {
    if (m_strFileName.empty())
        m_strFileName = strParam;
    else
        m_extraParams.push_back(strParam);
}

// For "-pt a.lobu X Y" the file is a.lobu, the printer X, the driver Y, and the port name stays
// untouched.
void CCommandLineInfo::ParseLast(bool bLast) {
    if (!bLast)
        return;
    // "pt" may come before or after its parameters; they are only known at the end.
    if (m_nShellCommand == FilePrintTo) {
        std::string* targets[] = {&m_strPrinterName, &m_strDriverName, &m_strPortName};
        for (std::size_t i = 0; i < std::size(targets) && i < m_extraParams.size(); ++i)
            *targets[i] = m_extraParams[i];
    }
    // A file name changes just the FileNew command; printing keeps its own.
    if (m_nShellCommand == FileNew && !m_strFileName.empty())
        m_nShellCommand = FileOpen;
}

bool IsCommandLineSwitch(const std::string& strArg) {
    if (strArg.empty())
        return false;
    if (strArg[0] == '-')
        return true;
    // A second slash marks a path: "/p" is a switch, "/tmp/a" a file.
    return strArg[0] == '/' && strArg.find('/', 1) == std::string::npos;
}

void ParseCommandLine(const std::vector<std::string>& args, CCommandLineInfo& rCmdInfo) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool bFlag = IsCommandLineSwitch(arg);
        // The count before the call shows whether this argument was added as unknown.
        const std::size_t nUnknown = rCmdInfo.m_unknownSwitches.size();
        rCmdInfo.ParseParam(bFlag ? arg.substr(1) : arg, bFlag, i + 1 == args.size());
        // Named to the user as typed, with its "-" or "/".
        if (rCmdInfo.m_unknownSwitches.size() > nUnknown)
            rCmdInfo.m_unknownSwitches.back() = arg;
        if (bFlag && (arg.substr(1) == "p" || arg.substr(1) == "pt"))
            rCmdInfo.m_strPrintSwitch = arg;
    }
}
