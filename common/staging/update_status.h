// What support staff need to see of an installation's update state, read without changing
// anything: the installed version where each reader finds it, whether the staging record is
// trusted, what each recorded version still has to place or retire, and the launcher's resumes.
#pragma once

#include <string>

namespace qo {

// Lines ending in '\n', for the console (UTF-8 names as the record holds them).
std::string UpdateStatusText();

}  // namespace qo
