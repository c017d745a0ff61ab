#pragma once
// Reading a password without it ever reaching the command line or a file.

#include <string>

// The first line of standard input (without its line end). False when
// nothing could be read.
[[nodiscard]] bool ReadPasswordLine(std::string& password);
// Prompts on the terminal with echo off. False when there is no terminal.
[[nodiscard]] bool PromptPassword(const std::string& file, std::string& password);
// Overwrites the password's bytes before it is dropped.
void WipePassword(std::string& password);
