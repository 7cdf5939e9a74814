// Where the programs find the show's files: the folder given with --data, else the working
// folder, else (on Windows) the program's folder, else the user's data folder
// (platform/user_folders.h), where the stand-in data is written on the first start that finds none.
#pragma once

#include <string>

// The folder to play from. Empty after one line on standard error, headed by `program`,
// that says where it looked and what to do.
std::string findDataFolder(const std::string& program, const std::string& asked);
