// Debugger output: the platform's trace channel. Here it goes to standard error.
#pragma once

#include <string>

void OutputDebugString(const std::string& text);
