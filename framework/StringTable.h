// Access to the string table by number.
#pragma once

#include <string>
#include <string_view>

#include "framework/AfxTypes.h"

// The text stored under nID, or an empty string when there is none.
std::string AfxLoadString(UINT nID);
bool AfxHasString(UINT nID);

// Replaces %1 (and %2) as the framework's message formatting does.
std::string AfxFormatString1(UINT nIDS, std::string_view s1);
std::string AfxFormatString2(UINT nIDS, std::string_view s1, std::string_view s2);
std::string AfxFormatText(std::string_view format, std::string_view s1, std::string_view s2 = {});

// The status prompt (before the first \n) and the tooltip (after it) of a command's string.
std::string AfxCommandPrompt(UINT nID);
std::string AfxCommandTip(UINT nID);
