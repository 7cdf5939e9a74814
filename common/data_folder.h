// Where the programs find the show's files: the folder given with --data, else the working
// folder, else (on Windows) the program's folder, else the user's data folder
// (platform/user_folders.h), where the stand-in data is written on the first start that finds none.
#pragma once

#include <functional>
#include <string>

// The folder to play from. Empty after one line, headed by `program`, that says where it
// looked and what to do: given to `report`, else on standard error.
std::string findDataFolder(const std::string& program, const std::string& asked,
                           const std::function<void(const std::string& line)>& report = {});
