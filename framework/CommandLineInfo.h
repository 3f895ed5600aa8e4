// What the command line asks the program to do first, and the parser that fills it.
#pragma once

#include <string>
#include <vector>

class CCommandLineInfo {
public:
    enum ShellCommand {
        FileNew,       // no file, no switch: the first new document
        FileOpen,      // a file name and no switch that chose an action
        FilePrint,     // "p": print the file to the default printer
        FilePrintTo,   // "pt": print the file to the named printer
        FileDDE,       // "dde": hidden main window, nothing served
        AppUnregister, // "Unregister" or "Unregserver": remove the settings
        FileNothing = -1
    };

    // Handles one argument: bFlag when it was a switch (pszParam is then the switch's
    // name without its "-" or "/"), bLast on the final argument.
    virtual void ParseParam(const std::string& strParam, bool bFlag, bool bLast);
    virtual ~CCommandLineInfo() = default;

    ShellCommand m_nShellCommand = FileNew;
    bool m_bShowSplash = true;
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;
    std::string m_strFileName;
    std::string m_strPrinterName;
    std::string m_strDriverName;
    std::string m_strPortName;
    // Switches the program does not know, as they were written: ignored, and named
    // to the user so that a mistyped switch or a file name taken for one is noticed.
    std::vector<std::string> m_unknownSwitches;
    // The switch that asked for printing, as it was written.
    std::string m_strPrintSwitch;
    // The files named after the first where the command line opens files: each is
    // opened in a window of its own.
    std::vector<std::string> MoreFiles() const {
        return m_nShellCommand == FileOpen ? m_extraParams : std::vector<std::string>{};
    }

private:
    // False for a switch the program does not know.
    bool ParseParamFlag(const std::string& strFlag);
    void ParseParamNotFlag(const std::string& strParam);
    void ParseLast(bool bLast);

    // The parameters after the file name; with "pt" the first three name the printer.
    std::vector<std::string> m_extraParams;
};

// True when the argument is a switch: it begins with "-" or "/". An argument that
// begins with "/" and holds a further "/" is an absolute path, not a switch.
bool IsCommandLineSwitch(const std::string& strArg);

// Fills rCmdInfo from the arguments after the program's name, in order.
void ParseCommandLine(const std::vector<std::string>& args, CCommandLineInfo& rCmdInfo);
